# What the test scripts share; sourced by them, not run.

# A work folder, and the processes the script starts (it adds them to pids): on exit the processes
# are ended and the folder removed.
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Ends the script with a failure, naming fail_context where the script sets one.
fail() {
    echo "FAIL${fail_context:+ ($fail_context)}: $*" >&2
    exit 1
}

# Runs a command every poll_interval seconds (0.1 unless set) until it succeeds, for up to a
# minute: a busy machine can be slow, and every wait ends as soon as it can.
wait_until() {
    local deadline=$((SECONDS + 60))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep "${poll_interval:-0.1}"
    done
}
