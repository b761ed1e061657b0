#!/usr/bin/env bash
# Builds the TGA reader's libFuzzer target with clang and runs it for a while:
#   fuzz/run.sh [seconds]      (default 600)
# New inputs go to fuzz/findings/ (not committed); a crash is written to fuzz/crashes/, where
# every test run replays it once it has been fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages build fuzz

seconds=${1:-600}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTREL_TESTS=OFF -DOSTREL_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$build" --target tga_fuzz
mkdir -p fuzz/findings
"$build/fuzz/tga_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix=fuzz/crashes/ -print_final_stats=1 fuzz/findings fuzz/corpus
