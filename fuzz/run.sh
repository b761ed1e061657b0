#!/usr/bin/env bash
# Builds the TGA reader's libFuzzer target with clang and runs it for a while. New inputs go to
# fuzz/findings/ (not committed); a crash is written to fuzz/crashes/, where every test run
# replays it once it has been fixed.
set -euo pipefail
. "$(dirname "$0")/../scripts/usage.sh" fuzz/run.sh
cd "$(dirname "$0")/.."

usage() {
    cat <<'EOT'
Usage: fuzz/run.sh [seconds]

Builds the TGA reader's libFuzzer target with clang and AddressSanitizer (in build-fuzz/) and
runs it on fuzz/corpus/ and fuzz/findings/ for that long.

  seconds     how long the fuzzer runs, a whole number from 1 to 999999 (default 600)
  -h, --help  this text

New inputs go to fuzz/findings/, a crash to fuzz/crashes/ (which the tests replay). Usage errors
exit with 2.
EOT
}

seconds=600
case $# in
    0) ;;
    1)
        case "$1" in
            -h|--help) usage; exit 0 ;;
            -[!0-9]*) usage_error "unknown option: $1" ;;
        esac
        # libFuzzer reads anything else as no limit at all.
        [[ "$1" =~ ^[1-9][0-9]{0,5}$ ]] ||
            usage_error "seconds must be a whole number from 1 to 999999, not: $1"
        seconds=$1 ;;
    *) usage_error "fuzz/run.sh takes one argument at most, the seconds to run, not: $*" ;;
esac

. scripts/deps.sh
need_packages build fuzz

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTREL_TESTS=OFF -DOSTREL_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$build" --target tga_fuzz
mkdir -p fuzz/findings
"$build/fuzz/tga_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix=fuzz/crashes/ -print_final_stats=1 fuzz/findings fuzz/corpus
