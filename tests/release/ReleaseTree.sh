# shellcheck shell=bash
# The tree that a release test releases from: make release refuses a work tree with changes or
# untracked files, and the tests check the tree as it is, changes and all. Sourced by the tests,
# not run.
# committed_copy SOURCE COPY: copies the files of the tree SOURCE as git sees them (tracked and new
# ones, none that .gitignore names; in an unpacked source tarball, all but dist/ and the build
# trees) to COPY, and commits them there, in a repository of its own,
# at the time of SOURCE's last commit (the time the packages were built with), so that COPY's
# HEAD is the tree tested; COPY's dist/ and build-cache/ are SOURCE's.
committed_copy() {
    local time
    mkdir -p "$2"
    if git -C "$1" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
        (cd "$1" && git ls-files -z --cached --others --exclude-standard --deduplicate |
            tar --null --files-from=- --ignore-failed-read -cf -) | tar -xf - -C "$2"
    else
        tar -C "$1" --exclude=./dist --exclude='./build*' -cf - . | tar -xf - -C "$2"
    fi
    time=$(git -C "$1" log -1 --format=%ct 2>/dev/null || date +%s)
    git -C "$2" init -q
    git -C "$2" add -A
    GIT_AUTHOR_DATE="@$time" GIT_COMMITTER_DATE="@$time" git -C "$2" -c user.name=primecheck \
        -c user.email=test@example.invalid commit -q -m "the tree tested"
    # The links, which .gitignore's folders /dist/ and /build*/ are not, are no files of the tree.
    printf '/dist\n/build-cache\n' >> "$2/.git/info/exclude"
    ln -s "$1/dist" "$2/dist"
    [ ! -d "$1/build-cache" ] || ln -s "$1/build-cache" "$2/build-cache"
}
