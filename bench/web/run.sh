#!/usr/bin/env bash
# The web build against a plain Emscripten program of the same scene (bench/web/plain.c, on
# Emscripten's own GLUT and fixed-function emulation), measured side by side in one run: the
# bytes the page loads (page, script, WebAssembly; the images apart), plain and gzip -9, and those
# of the rest of the program's page (its service worker, manifest and icons); the time
# from navigation to the first frame in headless Chromium at 240 x 320; and the frame time at
# 1024 x 768 with Chromium drawing as fast as it can; and what a second start costs while the
# program runs, beside the two ways a page can ask for a running copy. Prints the tables, also
# written to build-web-bench/results.md.
#   bench/web/run.sh [rounds]      (default 9)
set -euo pipefail
. "$(dirname "$0")/../../scripts/usage.sh" bench/web/run.sh
cd "$(dirname "$0")/../.."
usage() {
    echo "Usage: bench/web/run.sh [rounds]"
    sed -n '2,10s/^# \{0,1\}//p' "$0"
}
case "${1:-}" in
    -h|--help) usage; exit 0 ;;
    -*) usage_error "unknown option: $1" ;;
esac
[ $# -le 1 ] || usage_error "bench/web/run.sh takes one argument at most, the number of rounds, not: $*"
[[ "${1:-9}" =~ ^[0-9]{1,2}$ ]] && [ "${1:-9}" -ge 3 ] ||
    usage_error "rounds must be a whole number from 3 to 99 (a spread needs three), not: $1"
rounds=${1:-9}
. scripts/deps.sh
need_packages web web_run

build=build-web-bench
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # where Emscripten's optimiser finds its modules
echo "== building $build (Release): the program and the plain program"
cmake -S . -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
site=$build/site
rm -rf "$site"
mkdir -p "$site/ostrel" "$site/plain"
cp "$build"/index.html "$build"/ostrel.js "$build"/ostrel.wasm data/vurn.tga data/rockchecker.tga "$site/ostrel/"
cp data/vurn.tga data/rockchecker.tga bench/web/plain.html "$site/plain/"
(cd "$site/plain" && emcc -O2 "$OLDPWD/bench/web/plain.c" -o plain.js -sLEGACY_GL_EMULATION=1 -sGL_FFP_ONLY=1 \
     -sEXIT_RUNTIME=1 -lglut -lGL --preload-file vurn.tga --preload-file rockchecker.tga)

driver=build-web-run/driver
if ! cmp -s tests/support/web/package-lock.json "$driver/package-lock.json" || [ ! -d "$driver/node_modules" ]; then
    echo "== installing the driver (puppeteer-core) from npm"
    mkdir -p "$driver"
    cp tests/support/web/package.json tests/support/web/package-lock.json "$driver/"
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$driver" --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null
fi

log=$(mktemp)
server=""
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi; rm -f "$log"' EXIT
python3 -u -m http.server --bind 127.0.0.1 -d "$site" 0 >"$log" 2>&1 &
server=$!
tries=0
until grep -q "Serving HTTP on" "$log"; do
    kill -0 "$server" 2>/dev/null || { cat "$log" >&2; echo "The web server did not start." >&2; exit 1; }
    tries=$((tries + 1)); [ "$tries" -lt 200 ] || { echo "The web server did not say it was serving." >&2; exit 1; }
    sleep 0.05
done
origin="http://127.0.0.1:$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$log" | head -1)"

median() { tr ' ' '\n' | sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
spread() { tr ' ' '\n' | sort -g | awk '{v[NR]=$1} END {printf "%s-%s", v[1], v[NR]}'; }
bytes() { cat "$@" | wc -c; }
gzipped() { cat "$@" | gzip -9 -c | wc -c; }

echo "== $rounds interleaved rounds in headless Chromium"
measured=$(node bench/web/bench.mjs --driver "$driver" --origin "$origin" --rounds "$rounds")
value() { echo "$measured" | sed -n "s/^$1 $2=//p"; }

ours=("$site/ostrel/index.html" "$site/ostrel/ostrel.js" "$site/ostrel/ostrel.wasm")
rest=("$build/service-worker.js" "$build/manifest.webmanifest" "$build"/icon-{48,128,192,512}.png)
plain=("$site/plain/plain.html" "$site/plain/plain.js" "$site/plain/plain.wasm")
results=$build/results.md
{
    echo "| web build | program | plain program | program / plain |"
    echo "|---|---|---|---|"
    for kind in bytes gzipped; do
        a=$($kind "${ours[@]}"); b=$($kind "${plain[@]}")
        printf "| page, script and WebAssembly, %s | %d | %d | %.2f |\n" \
            "$([ $kind = bytes ] && echo "bytes" || echo "bytes gzip -9")" "$a" "$b" "$(echo "$a $b" | awk '{print $1/$2}')"
    done
    printf "| service worker, manifest and icons, bytes (gzip -9) | %d (%d) | none | |\n" "$(bytes "${rest[@]}")" "$(gzipped "${rest[@]}")"
    for measure in first frame; do
        a=$(value program $measure | median); b=$(value plain $measure | median)
        printf "| %s, ms median (spread) | %.2f (%s) | %.2f (%s) | %.2f |\n" \
            "$([ $measure = first ] && echo "navigation to first frame, 240 x 320" || echo "frame time, 1024 x 768")" \
            "$a" "$(value program $measure | spread)" "$b" "$(value plain $measure | spread)" "$(echo "$a $b" | awk '{print $1/$2}')"
    done
    echo
    echo "| one running copy, in the browser | ms median (spread) |"
    echo "|---|---|"
    printf "| a second start while the program runs: navigation to its end, exit 0 | %.2f (%s) |\n" "$(value second ms | median)" "$(value second ms | spread)"
    printf "| one Web Locks query (what the check asks) | %.2f (%s) |\n" "$(value locks ms | median)" "$(value locks ms | spread)"
    printf "| a BroadcastChannel question answered by the running page | %.2f (%s) |\n" "$(value channel ms | median)" "$(value channel ms | spread)"
} >"$results"
cat "$results"
echo "== written to $results"
