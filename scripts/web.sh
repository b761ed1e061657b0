#!/usr/bin/env bash
# The web build: the same program files built with Emscripten into a page. Installs what it
# needs first.
set -euo pipefail
. "$(dirname "$0")/usage.sh" scripts/web.sh
caller=$PWD
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/web.sh build
       scripts/web.sh serve [--port N] [--page DIR]
       scripts/web.sh run [--headless] [--size WxH] [--out DIR] [--port N] [--page DIR] [--driver DIR]

build  makes build-web/: the page (index.html), its script and WebAssembly (ostrel.js,
       ostrel.wasm), the two images, the web app manifest and its icons, ready to copy to any
       static web server. The page fetches the images beside it each time it starts.
serve  builds it and serves build-web/ on http://127.0.0.1:PORT/ until interrupted (Ctrl+C), for
       any browser of this machine to open: a page opened from a file cannot load its program.
run    builds it, serves build-web/ on http://127.0.0.1:PORT/ and opens it in a browser when
       there is a display, until you close the browser. Without one (or with --headless) it loads
       the page in headless Chromium at the device's size, records a still picture (ostrel.png)
       and an animation of the last ten frames, one step apart (ostrel.webp), quits with the Up
       key and reports the exit code; a start that fails has its boxes reported.

Options of serve: --port and --page, as for run.

Options of run:
  --headless   record in headless Chromium even when a display is there
  --size WxH   the viewport for the recording (default 240x320, the device's portrait screen)
  --out DIR    where the pictures go (default build-web-run/pictures)
  --port N     the port to serve on (default: a free one)
  --page DIR   serve this already built page folder instead of building build-web/
  --driver DIR where the recording's driver (puppeteer-core) is, installed there from
               tests/support/web/package-lock.json when it is not (default build-web-run/driver)
  -h, --help   this text
Usage errors exit with 2; a program that fails with its own exit code.
USAGE
}

build=build-web
served=$build

build() {
    . scripts/deps.sh
    need_packages web
    # Two commands started at once in one checkout take turns at the build folder.
    hold_build_folder "$build"
    echo "== building $build/"
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # where Emscripten's optimiser finds its modules
    # Quiet when it works; what the build said when it does not.
    local log
    log=$(mktemp)
    if ! { cmake -S . -B "$build" -G Ninja \
                 -DCMAKE_TOOLCHAIN_FILE="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake" \
                 -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF &&
           cmake --build "$build"; } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        rm -f "$log"
        echo "The web build failed; the lines above are the end of what it said." >&2
        exit 1
    fi
    rm -f "$log"
    release_build_folder
    echo "== built $build/: $page_files"
}

# The page's files, as the build makes them.
page_files="index.html ostrel.js ostrel.wasm service-worker.js vurn.tga rockchecker.tga manifest.webmanifest icon-48.png icon-128.png icon-192.png icon-512.png"

server_pid=""
server_log=""
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=""
    fi
    [ -z "$server_log" ] || rm -f "$server_log"
    server_log=""
}

# What a run leaves nothing of, however it ends: its browser's driver, its server, its frames.
driver_pid=""
frames=""
clean_up() {
    if [ -n "$driver_pid" ]; then
        kill "$driver_pid" 2>/dev/null || true
        wait "$driver_pid" 2>/dev/null || true
        driver_pid=""
    fi
    stop_server
    [ -z "$frames" ] || rm -rf "$frames"
}

# Serves build-web/ on 127.0.0.1; sets url.
serve() {
    local port=$1 log
    log=$(mktemp)
    server_log=$log
    python3 -u -m http.server --bind 127.0.0.1 -d "$served" "$port" >"$log" 2>&1 &
    server_pid=$!
    local tries=0
    until grep -q "Serving HTTP on" "$log" 2>/dev/null; do
        if ! kill -0 "$server_pid" 2>/dev/null; then
            # Python's own last word (a busy port: "[Errno 98] Address already in use"), without
            # its traceback.
            local said
            said=$(grep -v '^ \|^Traceback' "$log" | tail -n 1 | sed 's/^[A-Za-z]*Error: //')
            echo "The web server did not start on 127.0.0.1, port $port${said:+: $said}." >&2
            [ "$port" = 0 ] || echo "Choose another --port, or leave it out for a free one." >&2
            exit 1
        fi
        tries=$((tries + 1))
        [ "$tries" -lt 200 ] || { echo "The web server did not say it was serving." >&2; exit 1; }
        sleep 0.05
    done
    port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$log" | head -1)
    url="http://127.0.0.1:$port/index.html"
    echo "== serving $served on http://127.0.0.1:$port/"
}

# A driver script of the browser tests' support (record.mjs, show.mjs), run in the background so
# that an interrupted run ends it too; sets code to its exit code.
drive() {
    node "$@" &
    driver_pid=$!
    code=0
    wait "$driver_pid" || code=$?
    driver_pid=""
}

run() {
    local headless=0 size=240x320 out="" port=0 page="" driver=$PWD/build-web-run/driver
    absolute() { case "$1" in /*) echo "$1" ;; *) echo "$caller/$1" ;; esac; }
    while [ $# -gt 0 ]; do
        case "$1" in
            --headless) headless=1; shift ;;
            --size|--out|--port|--page|--driver)
                [ $# -ge 2 ] || usage_error "$1 needs a value"
                case "$1" in
                    --size) size=$2 ;;
                    --out) out=$(absolute "$2") ;;
                    --port) port=$2 ;;
                    --page) page=$(absolute "$2") ;;
                    --driver) driver=$(absolute "$2") ;;
                esac
                shift 2 ;;
            *) usage_error "unknown option of run: $1" ;;
        esac
    done
    check_size "$size"
    [[ "$port" =~ ^[0-9]{1,5}$ ]] && [ "$port" -le 65535 ] || usage_error "--port must be a port number from 0 to 65535"
    [ -n "$out" ] || out=$PWD/build-web-run/pictures
    if [ -n "$page" ]; then
        [ -f "$page/index.html" ] && [ -f "$page/ostrel.js" ] && [ -f "$page/ostrel.wasm" ] ||
            usage_error "--page: no built page (index.html, ostrel.js, ostrel.wasm) in $page"
        served=$page
    fi
    trap clean_up EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    # Everything the run may need, asked for at once; the display's check among it.
    . scripts/deps.sh
    local groups="web_run"
    [ -n "$page" ] || groups="web $groups"
    [ "$headless" = 1 ] || [ -z "${DISPLAY:-}" ] || groups="$groups x11"
    need_packages $groups
    if [ "$headless" = 0 ] && [ -n "${DISPLAY:-}" ] && ! xdpyinfo >/dev/null 2>&1; then
        echo "Cannot reach the display $DISPLAY; recording in headless Chromium instead." >&2
        headless=1
    fi
    if [ "$headless" = 1 ] || [ -z "${DISPLAY:-}" ]; then
        headless=1
        # Headless Chromium looks at a display it is given, and an unreachable one costs it WebGL.
        unset DISPLAY
        # Checked before anything is built.
        mkdir -p "$out" 2>/dev/null && [ -d "$out" ] && [ -w "$out" ] ||
            usage_error "--out: cannot write pictures into $out"
    fi
    [ -n "$page" ] || build

    # The browser's driver, from the same lock file as the tests'.
    if ! cmp -s tests/support/web/package-lock.json "$driver/package-lock.json" || [ ! -d "$driver/node_modules" ]; then
        echo "== installing the browser's driver (puppeteer-core) from npm"
        mkdir -p "$driver"
        cp tests/support/web/package.json tests/support/web/package-lock.json "$driver/"
        PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$driver" --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null
    fi
    serve "$port"
    local code
    if [ "$headless" = 0 ]; then
        echo "== opening $url in a Chromium of its own on $DISPLAY; it ends when the program does or the browser is closed"
        drive tests/support/web/show.mjs --driver "$driver" --url "$url"
        stop_server
        if [ "$code" = 0 ]; then
            echo "== the program exited with 0"
        else
            echo "The program failed with exit code $code." >&2
        fi
        exit "$code"
    fi

    frames=$(mktemp -d)
    echo "== recording $url in headless Chromium at $size"
    drive tests/support/web/record.mjs --driver "$driver" --url "$url" --size "$size" --out "$frames"
    stop_server
    if [ "$code" = 0 ] && [ -f "$frames/frame-9.png" ]; then
        need_packages record
        cp "$frames/frame-9.png" "$out/ostrel.png"
        echo "== encoding the animation, ten frames of $size$( [ "$((${size%x*} * ${size#*x}))" -le 4000000 ] || echo ': at this size it takes minutes')"
        img2webp -loop 0 -lossless -d 100 "$frames"/frame-{0,1,2,3,4,5,6,7,8,9}.png -o "$out/ostrel.webp" >/dev/null 2>&1 || {
            echo "img2webp could not make the animation." >&2
            exit 1
        }
        echo "still:     $out/ostrel.png"
        echo "animation: $out/ostrel.webp"
    fi
    if [ "$code" = 0 ]; then
        echo "== the program exited with 0"
    else
        echo "The program failed with exit code $code." >&2
    fi
    exit "$code"
}

# Serves the page until interrupted.
serve_only() {
    local port=0 page=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --port|--page)
                [ $# -ge 2 ] || usage_error "$1 needs a value"
                case "$1" in
                    --port) port=$2 ;;
                    --page) case "$2" in /*) page=$2 ;; *) page=$caller/$2 ;; esac ;;
                esac
                shift 2 ;;
            *) usage_error "unknown option of serve: $1" ;;
        esac
    done
    [[ "$port" =~ ^[0-9]{1,5}$ ]] && [ "$port" -le 65535 ] || usage_error "--port must be a port number from 0 to 65535"
    if [ -n "$page" ]; then
        [ -f "$page/index.html" ] && [ -f "$page/ostrel.js" ] && [ -f "$page/ostrel.wasm" ] ||
            usage_error "--page: no built page (index.html, ostrel.js, ostrel.wasm) in $page"
        served=$page
    fi
    trap clean_up EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    . scripts/deps.sh
    need_packages web_serve
    [ -n "$page" ] || build
    serve "$port"
    echo "== open $url in a browser of this machine; Ctrl+C stops the server"
    local code=0
    wait "$server_pid" || code=$?
    server_pid=""
    echo "The web server stopped with exit code $code." >&2
    exit 1
}

case "${1:-}" in
    build) [ $# = 1 ] || usage_error "build takes no options"; build ;;
    serve) shift; serve_only "$@" ;;
    run) shift; run "$@" ;;
    -h|--help) usage ;;
    "") usage_error "scripts/web.sh needs a command, build, serve or run" ;;
    *) usage_error "unknown command: $1" ;;
esac
