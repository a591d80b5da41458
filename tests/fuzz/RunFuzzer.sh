#!/bin/sh
# Fuzzes the input file reader for SECONDS, starting from the seed corpus and with the dictionary
# beside this script. What it learns is kept in corpus/ beside the fuzzer for the next run; an
# input that breaks the reader is saved in findings/ there, and the run fails.
#   RunFuzzer.sh FUZZER SECONDS
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$(realpath "$1")
seconds=$2
work=$(dirname "$fuzzer")
mkdir -p "$work/corpus" "$work/findings"
# The fuzzer works in a directory of its own, so every path it is given is absolute. Inputs may
# grow past the reader's 16 KiB buffer, so that tokens cross it.
exec "$fuzzer" -max_total_time="$seconds" -max_len=20000 -timeout=10 -print_final_stats=1 \
    -error_exitcode=1 -dict="$here/number_file.dict" -artifact_prefix="$work/findings/" \
    "$work/corpus" "$here/corpus"
