#!/usr/bin/env bash
# Builds and runs every benchmark and prints one table, also written to build-bench/results.md.
# The contenders run side by side, interleaved round by round: texture loading against a plain
# fread and against stb_image, the program's start-up and frame rate against a freeglut program
# that only clears and swaps and against a plain freeglut program that draws the same scene, and
# a second start against one question to the X server, the frame loop again on two cores, the
# Windows build under wine against the Linux build; and on weston, the Wayland toolkit against
# the X11 build and the plain program through Xwayland; and on the console's display of a virtual
# machine (DRM/KMS), the program against a plain EGL-on-GBM program of the same scene. The machine is shared, so every figure
# comes with its spread over the rounds, every ratio is taken within each round and given with
# its spread, and the table says what load it was measured under. A first table gathers the
# ratios the program is judged by.
set -euo pipefail
. "$(dirname "$0")/../scripts/usage.sh" bench/run.sh
caller=$PWD
cd "$(dirname "$0")/.."

usage() {
    cat <<'EOF'
Usage: bench/run.sh [rounds]

Builds the benchmarks (Release, in build-bench/) and runs them all, interleaved round by round,
printing one table that is also written to build-bench/results.md. Every figure is a median over
the rounds with its spread (lowest to highest), every ratio is taken within each round, and the
table gives the machine's load average while it ran.

  rounds      rounds of every measurement, from 3 to 99 (default 9: eight to ten minutes)
  -h, --help  this text

BENCH_PROGRAM=path measures another build of the program (one with the images beside it) in
its place, and BENCH_WINDOWS_PROGRAM=path another Windows build (an ostrel.exe with the images
beside it); a relative path is taken from the folder you run the command in. Usage errors exit
with 2, a failing benchmark with 1.
EOF
}

rounds=9
case $# in
    0) ;;
    1)
        case "$1" in
            -h|--help) usage; exit 0 ;;
            -[!0-9]*) usage_error "unknown option: $1" ;;
        esac
        [[ "$1" =~ ^[1-9][0-9]?$ ]] && [ "$1" -ge 3 ] ||
            usage_error "rounds must be a whole number from 3 to 99 (a spread needs three), not: $1"
        rounds=$1 ;;
    *) usage_error "bench/run.sh takes one argument at most, the number of rounds, not: $*" ;;
esac
# A relative path is taken from the folder the command is run in.
if [ -n "${BENCH_PROGRAM:-}" ]; then
    case "$BENCH_PROGRAM" in /*) ;; *) BENCH_PROGRAM=$caller/$BENCH_PROGRAM ;; esac
    [ -e "$BENCH_PROGRAM" ] || usage_error "BENCH_PROGRAM: no program at $BENCH_PROGRAM"
    [ -f "$BENCH_PROGRAM" ] && [ -x "$BENCH_PROGRAM" ] ||
        usage_error "BENCH_PROGRAM: $BENCH_PROGRAM is not an executable file"
fi
if [ -n "${BENCH_WINDOWS_PROGRAM:-}" ]; then
    case "$BENCH_WINDOWS_PROGRAM" in /*) ;; *) BENCH_WINDOWS_PROGRAM=$caller/$BENCH_WINDOWS_PROGRAM ;; esac
    [ -f "$BENCH_WINDOWS_PROGRAM" ] ||
        usage_error "BENCH_WINDOWS_PROGRAM: no Windows program at $BENCH_WINDOWS_PROGRAM"
fi

. scripts/deps.sh
need_packages build run bench

# The root of the machine the console's display is measured in, the console tests' own, made once
# per machine (scripts/vm-root.sh); without it that section is left out.
echo "== the test machine's root"
vm_root=$(scripts/vm-root.sh amd64 | tail -n 1) || {
    vm_root=""
    echo "   without it the console's display (KMS) is left out"
}

build=build-bench
echo "== building $build (Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF -DOSTREL_BENCH=ON \
      -DOSTREL_VM_ROOT="$vm_root" >/dev/null
cmake --build "$build" >/dev/null
# The Windows build, which brings mingw-w64 and wine with it.
if [ -z "${BENCH_WINDOWS_PROGRAM:-}" ]; then
    echo "== building build-windows (Release, mingw-w64)"
    scripts/windows.sh build >/dev/null
fi
windows_program=${BENCH_WINDOWS_PROGRAM:-$PWD/build-windows/ostrel.exe}
bin=$PWD/$build/bench
program=$PWD/$build/ostrel
[ -z "${BENCH_PROGRAM:-}" ] || program=$BENCH_PROGRAM
plain=$PWD/$build/plain
probe=$bin/libframe_probe.so
work=$(mktemp -d)
server=""
compositor=""
wine_session=""
# wine's server for the bench's own prefix, and the compositor, end before the X server they show
# their windows on.
trap 'if [ -n "$wine_session" ]; then WINEPREFIX=$wine_session wineserver -k 2>/dev/null || true; fi
      if [ -n "$compositor" ]; then kill "$compositor" 2>/dev/null || true; fi
      if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
results=$PWD/$build/results.md
# Each frame-loop launch draws this long.
frame_seconds=2

# --- Figures and their spreads -------------------------------------------------------------------
# Numbers, one a line, become "median (lowest-highest)", printed with the format given.
summary() {
    sort -g | awk -v f="$1" '{v[NR] = $1}
        END {
            if (NR == 0) {print "none"; exit}
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf f " (" f "-" f ")", m, v[1], v[NR]
        }'
}
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Two files of one number a line, the same rounds in the same order: their ratio in each round.
ratios() {
    [ "$(wc -l <"$1")" = "$(wc -l <"$2")" ] || {
        echo "bench/run.sh: $1 and $2 do not hold the same rounds" >&2
        exit 1
    }
    paste "$1" "$2" | awk '{print $1 / $2}'
}
# The probe's key=value lines: the value of an expression of their fields, one a line.
phase() {  # file, "a - b + c ...": fields added and subtracted
    awk -v expr="$2" '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
        n = split(expr, t, " "); value = v[t[1]]
        for (k = 2; k < n; k += 2) value += (t[k] == "+" ? 1 : -1) * v[t[k + 1]]
        print value}' "$1"
}
# The 1-minute load average, noted at every round of every section: for the section named and
# for the whole run.
note_load() { cut -d' ' -f1 /proc/loadavg | tee -a "$work/load" >>"$work/load-$1"; }
load_line() { printf "\nLoad average (1 minute) over these rounds: %s.\n" "$(summary %.1f <"$work/load-$1")"; }

# --- 1. Texture loading -----------------------------------------------------------------------
# One process a round runs every benchmark once, in an order shuffled afresh, so that the three
# readers of a file are measured within seconds of each other.
echo "== texture loading: $rounds rounds, loadTGA, fread and stb_image interleaved"
for round in $(seq "$rounds"); do
    note_load textures
    "$bin/texture_bench" --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
        --benchmark_format=csv 2>/dev/null >>"$work/textures.csv"
    for bits in 24 32; do
        "$bin/peak_memory" "$bits" >>"$work/peak-$bits"
    done
done
# name,iterations,real_time,cpu_time,time_unit,bytes_per_second,...: MB/s, one a round.
rate() { grep "^\"$1/$2/$3\"," "$work/textures.csv" | cut -d, -f6 | awk '{print $1 / 1e6}' >"$work/rate-$1"; }
{
    echo "| texture loading | MB/s loadTGA | MB/s floor | MB/s stb | loadTGA / floor | loadTGA / stb |"
    echo "|---|---|---|---|---|---|"
    for bits in 24 32; do
        for side in 256 2048 4096; do
            rate loadTga $bits $side
            rate freadFloor $bits $side
            rate stbLoad $bits $side
            [ "$(wc -l <"$work/rate-loadTga")" = "$rounds" ] || {
                echo "bench/run.sh: texture_bench did not measure $bits-bit $side x $side in every round" >&2
                exit 1
            }
            printf "| %d-bit %d x %d | %s | %s | %s | %s | %s |\n" "$bits" "$side" "$side" \
                "$(summary %.0f <"$work/rate-loadTga")" "$(summary %.0f <"$work/rate-freadFloor")" \
                "$(summary %.0f <"$work/rate-stbLoad")" \
                "$(ratios "$work/rate-loadTga" "$work/rate-freadFloor" | summary %.2f)" \
                "$(ratios "$work/rate-loadTga" "$work/rate-stbLoad" | summary %.2f)"
        done
    done
    for bits in 24 32; do
        printf "\nPeak memory of one %d-bit 4096 x 4096 load: %s MiB for %s MiB of pixels.\n" "$bits" \
            "$(phase "$work/peak-$bits" peak_growth_mib | summary %.2f)" "$(phase "$work/peak-$bits" pixels_mib | median)"
    done
    load_line textures
} >"$work/table-textures.md"

# --- A virtual screen, as the run command makes one ---------------------------------------------
start_screen() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    # The server picks a free number itself and writes it once it is ready for clients.
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 200); do
        if [ -s "$work/display" ] && grep -q '^[0-9][0-9]*$' "$work/display"; then
            export DISPLAY=":$(cat "$work/display")"
            return 0
        fi
        kill -0 "$server" 2>/dev/null || break
        sleep 0.05
    done
    echo "bench/run.sh: Xvfb did not start a $1 screen" >&2
    exit 1
}

# Runs one launch with the probe: until its first frame, or for $2 seconds of frames; then Up.
# An out of "-" measures nothing (a warm-up). launch_command takes the command after the cache,
# so that the launch may go through taskset or wine; launch is the program on its own.
launch() {
    launch_command "$2" "$3" "$4" "$1"
}
launch_command() {
    local seconds=$1 out=$2 cache=$3 marker="$work/first-frame"
    shift 3
    local command="$*"
    rm -f "$marker"
    [ "$out" != - ] || out=/dev/null
    MESA_SHADER_CACHE_DIR="$cache" PROBE_OUT="$out" PROBE_FIRST_FRAME="$marker" \
        PROBE_T0="$EPOCHREALTIME" LD_PRELOAD="$probe" "$@" >>"$work/launch.log" 2>&1 &
    local pid=$!
    for _ in $(seq 3000); do
        [ -e "$marker" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    if [ ! -e "$marker" ]; then
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "bench/run.sh: $command drew no frame within 30 s; what it said:" >&2
        sed 's/^/  /' "$work/launch.log" >&2
        exit 1
    fi
    if [ "$seconds" != 0 ]; then sleep "$seconds"; fi
    xdotool key Up
    # A launch that does not end on Up within 10 s is ended, so that one lost key stalls nothing.
    for _ in $(seq 1000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" || true
    sleep 0.3
}

# The contenders of a round, each round starting with the next, so that none always goes first.
in_turn() {  # round, contenders...
    local round=$1
    shift
    local names=("$@") i
    for i in $(seq 0 $(($# - 1))); do echo "${names[$(((i + round) % $#))]}"; done
}

# --- 2. Start-up ----------------------------------------------------------------------------------
echo "== start-up at 240 x 320: $rounds rounds, program, floor and plain program interleaved"
start_screen 240x320
mkdir -p "$work/warm"
# One unmeasured launch of each first fills the warm shader cache.
launch "$program" 0 - "$work/warm"
launch "$plain" 0 - "$work/warm"
launch "$bin/floor" 0 - "$work/warm"
for round in $(seq "$rounds"); do
    note_load start
    for contender in $(in_turn "$round" program floor plain cold); do
        case $contender in
            program) launch "$program" 0 "$work/start-program" "$work/warm" ;;
            floor) launch "$bin/floor" 0 "$work/start-floor" "$work/warm" ;;
            plain) launch "$plain" 0 "$work/start-plain" "$work/warm" ;;
            cold)
                rm -rf "$work/cold"
                mkdir -p "$work/cold"
                launch "$program" 0 "$work/start-cold" "$work/cold" ;;
        esac
    done
done
# The single-instance check with a handful of other windows on the screen (stopped floor programs).
others=()
for _ in 1 2 3 4 5; do
    "$bin/floor" >/dev/null 2>&1 &
    others+=($!)
done
sleep 1
kill -STOP "${others[@]}"
for _ in $(seq "$rounds"); do note_load start; launch "$program" 0 "$work/start-crowded" "$work/warm"; done
kill -9 "${others[@]}" 2>/dev/null || true
wait "${others[@]}" 2>/dev/null || true

# A second start while the program runs, against xprop asking the server for one property, and
# against /bin/true for what starting any process from this shell costs; then one more of each
# under the probe, and one first start, to count the shared objects they map.
start_running() {
    local marker="$work/first-frame"
    rm -f "$marker"
    MESA_SHADER_CACHE_DIR="$work/warm" PROBE_FIRST_FRAME="$marker" LD_PRELOAD="$probe" \
        "$program" >>"$work/launch.log" 2>&1 &
    running=$!
    for _ in $(seq 3000); do [ -e "$marker" ] && return 0; sleep 0.01; done
    echo "bench/run.sh: $program drew no frame within 30 s" >&2
    exit 1
}
timed() {  # file, command...: appends the wall time of one run in microseconds
    local out=$1 begin end
    shift
    begin=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    echo "$begin $end" | awk '{printf "%.1f\n", ($2 - $1) * 1e6}' >>"$out"
}
echo "== second start: $((rounds * 20)) rounds, program, xprop and true interleaved"
start_running
for round in $(seq $((rounds * 20))); do
    [ $((round % 20)) != 1 ] || note_load second
    for contender in $(in_turn "$round" program xprop true); do
        case $contender in
            program) timed "$work/second-program" "$program" ;;
            xprop) timed "$work/second-xprop" xprop -root _NET_ACTIVE_WINDOW ;;
            true) timed "$work/second-true" /bin/true ;;
        esac
    done
done
PROBE_OUT="$work/objects-second" LD_PRELOAD="$probe" "$program" >>"$work/launch.log" 2>&1 || true
xdotool key Up
wait "$running" || true
PROBE_OBJECTS=1 launch "$program" 0 "$work/objects-program" "$work/warm"
PROBE_OBJECTS=1 launch "$plain" 0 "$work/objects-plain" "$work/warm"

for contender in program floor plain cold crowded; do
    [ "$(wc -l <"$work/start-$contender")" = "$rounds" ] || {
        echo "bench/run.sh: the $contender start-up left no measurement in some rounds" >&2
        exit 1
    }
done
ms() { awk '{printf "%.3f\n", $1 / 1000}'; }
row() { printf "| %s | %s |\n" "$1" "$(phase "$work/start-$2" "$3" | ms | summary %.2f)"; }
{
    echo "| start-up, 240 x 320 | ms |"
    echo "|---|---|"
    row "floor: launch to first frame" floor "first_swap"
    row "plain program: launch to first frame (warm shader cache)" plain "first_swap"
    row "program: launch to first frame (warm shader cache)" program "first_swap"
    row "program: launch to first frame (cold shader cache)" cold "first_swap"
    row "exec and libraries, to the first instruction" program "loaded"
    row "single-instance check and arguments" program "init_start - loaded"
    row "single-instance check, 5 other windows open" crowded "init_start - loaded"
    row "toolkit initialisation (freeglut)" program "init_end - init_start"
    row "window and context (freeglut)" program "create_end - create_start"
    row "loading and uploading the two images" program "upload_end - create_end"
    row "of which the upload inside GL" program "upload_time"
    row "first frame (warm cache)" program "first_swap - upload_end"
    row "first frame (cold cache)" cold "first_swap - upload_end"
    row "the program's and platform layer's own work" program "init_start - loaded + upload_end - create_end - upload_time + create_start - init_end"
    for contender in program floor plain; do phase "$work/start-$contender" first_swap >"$work/first-$contender"; done
    printf "\nStart-up, launch to first frame, within each round: program / floor %s, program / plain program %s\n" \
        "$(ratios "$work/first-program" "$work/first-floor" | summary %.2f)" \
        "$(ratios "$work/first-program" "$work/first-plain" | summary %.2f)"
    load_line start
    echo
    echo "| second start, the program running | ms |"
    echo "|---|---|"
    for contender in "program:program" "xprop:xprop -root _NET_ACTIVE_WINDOW" "true:/bin/true (starting any process)"; do
        printf "| %s | %s |\n" "${contender#*:}" "$(ms <"$work/second-${contender%%:*}" | summary %.2f)"
    done
    printf "\nSecond start, within each round: program / xprop %s\n" \
        "$(ratios "$work/second-program" "$work/second-xprop" | summary %.2f)"
    load_line second
    printf "\nShared objects mapped: %s by the program at its first frame, %s by the plain program at its first frame, %s by a second start.\n" \
        "$(phase "$work/objects-program" objects_first_frame)" "$(phase "$work/objects-plain" objects_first_frame)" \
        "$(phase "$work/objects-second" objects_exit)"
} >"$work/table-start.md"

# --- 3. The frame loop ------------------------------------------------------------------------------
fps() { awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
    print (v["swaps"] - 1) / ((v["last_swap"] - v["first_swap"]) / 1e6)}' "$1"; }
# CPU time between the first and the last swap, per frame: the frames' own work, every thread.
cpu_per_frame() { awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
    print (v["cpu_last_swap"] - v["cpu_first_swap"]) / (v["swaps"] - 1)}' "$1"; }
executable_of() {
    case $1 in
        program) echo "$program" ;;
        floor) echo "$bin/floor" ;;
        plain) echo "$plain" ;;
    esac
}
# The frame loop at the three sizes, for one section: the contenders interleaved round by round,
# each launch on the cores given (taskset), or on all of them. Leaves frames a second and CPU per
# frame, one a round, in fps-SECTION-CONTENDER-SIZE and cpu-SECTION-CONTENDER-SIZE.
frame_loop() {  # section, cores ("" for all), contenders...
    local section=$1 cores=$2
    shift 2
    local contenders=("$@") pin=() size round contender
    [ -z "$cores" ] || pin=(taskset -c "$cores")
    for size in 240x320 480x640 1024x768; do
        start_screen "$size"
        for round in $(seq "$rounds"); do
            note_load "$section"
            for contender in $(in_turn "$round" "${contenders[@]}"); do
                launch_command "$frame_seconds" "$work/$section-$contender-$size" "$work/warm" \
                    "${pin[@]}" "$(executable_of "$contender")"
            done
        done
        for contender in "${contenders[@]}"; do
            [ "$(wc -l <"$work/$section-$contender-$size")" = "$rounds" ] || {
                echo "bench/run.sh: the $contender frame loop at $size ($section) left no measurement in some rounds" >&2
                exit 1
            }
            fps "$work/$section-$contender-$size" >"$work/fps-$section-$contender-$size"
            cpu_per_frame "$work/$section-$contender-$size" >"$work/cpu-$section-$contender-$size"
        done
    done
}
# One figure of a section, and the ratio of two contenders' figures within each round.
figure() { summary %.0f <"$work/$1-$2-$3-$4"; }                              # fps|cpu, section, contender, size
ratio() { ratios "$work/$1-$2-$3-$5" "$work/$1-$2-$4-$5" | summary %.2f; }  # fps|cpu, section, a, b, size

echo "== frame loop: 3 sizes, $rounds rounds of $frame_seconds s each, program, floor and plain program interleaved"
frame_loop frames "" program floor plain
{
    echo "| frame loop | frames/s program | frames/s plain | frames/s floor | program / plain, frames/s | program / floor, frames/s | CPU us/frame program | CPU us/frame plain | program / plain, CPU us/frame |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for size in 240x320 480x640 1024x768; do
        printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n" "${size/x/ x }" \
            "$(figure fps frames program "$size")" "$(figure fps frames plain "$size")" \
            "$(figure fps frames floor "$size")" \
            "$(ratio fps frames program plain "$size")" "$(ratio fps frames program floor "$size")" \
            "$(figure cpu frames program "$size")" "$(figure cpu frames plain "$size")" \
            "$(ratio cpu frames program plain "$size")"
    done
    load_line frames
} >"$work/table-frames.md"

# The same on two cores, as a handheld has them: Mesa's rasteriser sizes itself by the cores.
echo "== frame loop on 2 cores: 3 sizes, $rounds rounds of $frame_seconds s each, program and plain program interleaved"
frame_loop frames2 0,1 program plain
{
    echo "| frame loop, 2 cores | frames/s program | frames/s plain | program / plain, frames/s | CPU us/frame program | CPU us/frame plain | program / plain, CPU us/frame |"
    echo "|---|---|---|---|---|---|---|"
    for size in 240x320 480x640 1024x768; do
        printf "| %s | %s | %s | %s | %s | %s | %s |\n" "${size/x/ x }" \
            "$(figure fps frames2 program "$size")" "$(figure fps frames2 plain "$size")" \
            "$(ratio fps frames2 program plain "$size")" \
            "$(figure cpu frames2 program "$size")" "$(figure cpu frames2 plain "$size")" \
            "$(ratio cpu frames2 program plain "$size")"
    done
    load_line frames2
} >"$work/table-frames2.md"

# --- 4. The Windows build under wine --------------------------------------------------------------
# The Windows build draws through wine's WGL on the same Mesa and the same X server as the Linux
# build, so what it adds is wine's: its message pump, SwapBuffers and pixel format. wine's X driver
# reaches glXSwapBuffers through a handle of its own, past the probe, so both builds' frames are
# counted as Mesa presents them (the probe's presents); the probe sits in every process of the
# wine session, and only the one that drew writes its line. The bench keeps a wine prefix of its
# own, made once, and one wine server for the section. Both builds choose how many threads Mesa's
# rasteriser draws with, by the same rule; the Windows build runs a second time with the Linux
# build's number in LP_NUM_THREADS, which it leaves to Mesa, to show what wine itself adds to a
# frame.
echo "== Windows build under wine: 240 x 320, $rounds rounds of $frame_seconds s each, against the Linux build"
present_fps() { awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
    print (v["presents"] - 1) / ((v["last_present"] - v["first_present"]) / 1e6)}' "$1"; }
present_cpu() { awk '{for (i = 1; i <= NF; ++i) {split($i, kv, "="); v[kv[1]] = kv[2]}
    print (v["cpu_last_present"] - v["cpu_first_present"]) / (v["presents"] - 1)}' "$1"; }
start_screen 240x320
prefix=$PWD/$build/wine-prefix
wine_env=(env WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
if [ ! -e "$prefix/system.reg" ]; then
    echo "== making the wine prefix $prefix (once)"
    "${wine_env[@]}" wineboot -i >>"$work/launch.log" 2>&1
fi
wine_session=$prefix
# A server still ending from the last wine command first, then one that stays for the section.
"${wine_env[@]}" wineserver -w
"${wine_env[@]}" wineserver -p
launch_command 0 - "$work/warm" "${wine_env[@]}" PROBE_DRAWN_ONLY=1 wine "$windows_program"
launch "$program" 0 "$work/wine-threads" "$work/warm"
linux_threads=$(phase "$work/wine-threads" rasteriser_threads)
[ "$linux_threads" -ge 0 ] 2>/dev/null || linux_threads=0
for round in $(seq "$rounds"); do
    note_load wine
    for contender in $(in_turn "$round" windows linux same); do
        case $contender in
            windows) launch_command "$frame_seconds" "$work/wine-windows" "$work/warm" "${wine_env[@]}" \
                         PROBE_DRAWN_ONLY=1 wine "$windows_program" ;;
            linux) launch "$program" "$frame_seconds" "$work/wine-linux" "$work/warm" ;;
            same) launch_command "$frame_seconds" "$work/wine-same" "$work/warm" "${wine_env[@]}" \
                      PROBE_DRAWN_ONLY=1 LP_NUM_THREADS="$linux_threads" wine "$windows_program" ;;
        esac
    done
done
"${wine_env[@]}" wineserver -k || true
"${wine_env[@]}" wineserver -w || true
wine_session=""
# The server's folder for the prefix, which wine leaves in /tmp (named by the prefix's device and
# inode, in a folder of its own), and that folder once it is empty.
wine_server=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
for folder in /tmp/wine-* /tmp/.wine-*; do
    [ -d "$folder/$wine_server" ] || continue
    rm -rf "${folder:?}/$wine_server"
    rmdir "$folder" 2>/dev/null || true
done
for contender in windows linux same; do
    [ "$(wc -l <"$work/wine-$contender")" = "$rounds" ] || {
        echo "bench/run.sh: the $contender build under wine's section left no measurement in some rounds" >&2
        exit 1
    }
    present_fps "$work/wine-$contender" >"$work/fps-wine-$contender-240x320"
    present_cpu "$work/wine-$contender" >"$work/cpu-wine-$contender-240x320"
done
{
    echo "| Windows build under wine, 240 x 320 | rasteriser threads | frames/s Windows | frames/s Linux | Windows / Linux, frames/s | CPU us/frame Windows | CPU us/frame Linux | Windows / Linux, CPU us/frame |"
    echo "|---|---|---|---|---|---|---|---|"
    for contender in windows:"as each chooses" same:"both the Linux build's"; do
        printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n" "$(basename "$windows_program") under wine" \
            "${contender#*:} ($(phase "$work/wine-${contender%%:*}" rasteriser_threads | median) and $linux_threads)" \
            "$(figure fps wine "${contender%%:*}" 240x320)" "$(figure fps wine linux 240x320)" \
            "$(ratio fps wine "${contender%%:*}" linux 240x320)" \
            "$(figure cpu wine "${contender%%:*}" 240x320)" "$(figure cpu wine linux 240x320)" \
            "$(ratio cpu wine "${contender%%:*}" linux 240x320)"
    done
    load_line wine
} >"$work/table-wine.md"

# --- The ratios the program is judged by, each within one round, and what they should be ----------
{
    echo "| measure | within each round | goal |"
    echo "|---|---|---|"
    printf "| second start, program / xprop -root _NET_ACTIVE_WINDOW | %s | at most 1.5 |\n" \
        "$(ratios "$work/second-program" "$work/second-xprop" | summary %.2f)"
    printf "| launch to first frame, program / plain program (warm shader cache) | %s | at most 0.85 |\n" \
        "$(ratios "$work/first-program" "$work/first-plain" | summary %.2f)"
    printf "| frames a second, program / plain program, 240 x 320 | %s | at least 1.05 |\n" \
        "$(ratio fps frames program plain 240x320)"
    printf "| CPU per frame, program / plain program, 240 x 320 | %s | at most 0.75, at the same or a higher frame rate |\n" \
        "$(ratio cpu frames program plain 240x320)"
    # On two cores the rasteriser keeps a thread a core: these say the choice costs nothing there.
    printf "| the same two on 2 cores | %s frames a second, %s CPU per frame | no worse than 1 |\n" \
        "$(ratio fps frames2 program plain 240x320)" "$(ratio cpu frames2 program plain 240x320)"
    printf "| frames a second, Windows build under wine / Linux build, 240 x 320 | %s | at least 0.95 |\n" \
        "$(ratio fps wine windows linux 240x320)"
    printf "| the same, both with the Linux build's rasteriser threads | %s | |\n" \
        "$(ratio fps wine same linux 240x320)"
} >"$work/table-summary.md"

# --- 4. On a Wayland compositor ---------------------------------------------------------------------
# weston with its Xwayland, nested in a virtual screen whose keyboard quits each launch: the
# program as a Wayland client of its own toolkit, the same program as an X client of the Xwayland
# (freeglut), and the plain freeglut program there too; first frame and frame loop, interleaved.
echo "== on weston: $rounds rounds, the Wayland toolkit, the X11 build through Xwayland and the plain program interleaved"
wayland_size=240x320
start_screen "$((${wayland_size%x*} + 16))x${wayland_size#*x}"
mkdir -p "$work/weston"
chmod 700 "$work/weston"
XDG_RUNTIME_DIR="$work/weston" weston --backend=x11-backend.so --use-pixman --width="${wayland_size%x*}" \
    --height="${wayland_size#*x}" --xwayland --socket=ostrel-bench --idle-time=0 >"$work/weston.log" 2>&1 &
compositor=$!
xwayland=""
for _ in $(seq 200); do
    xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
    [ -n "$xwayland" ] && [ -S "$work/weston/ostrel-bench" ] && break
    kill -0 "$compositor" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$xwayland" ]; then
    echo "bench/run.sh: weston did not start; it said:" >&2
    sed 's/^/  /' "$work/weston.log" >&2
    exit 1
fi
# weston sees the pointer once it has come into its window, and then gives it the keys.
xdotool mousemove "$((${wayland_size%x*} + 8))" 8 sleep 0.1 mousemove 10 10
# As launch, on weston: the Wayland client with no DISPLAY, an X client on its Xwayland.
launch_on_weston() {  # contender, seconds, out
    local contender=$1 executable=$program
    local environment=(XDG_RUNTIME_DIR="$work/weston" WAYLAND_DISPLAY= DISPLAY="$xwayland")
    case $contender in
        wayland) environment=(-u DISPLAY XDG_RUNTIME_DIR="$work/weston" WAYLAND_DISPLAY=ostrel-bench) ;;
        plain) executable=$plain ;;
    esac
    launch_command "$2" "$3" "$work/warm" env "${environment[@]}" "$executable"
}
for contender in wayland x11 plain; do launch_on_weston "$contender" 0 -; done
for round in $(seq "$rounds"); do
    note_load wayland
    for contender in $(in_turn "$round" wayland x11 plain); do
        launch_on_weston "$contender" 0 "$work/weston-start-$contender"
        launch_on_weston "$contender" "$frame_seconds" "$work/weston-frames-$contender"
    done
done
kill "$compositor" 2>/dev/null || true
wait "$compositor" 2>/dev/null || true
compositor=""
for contender in wayland x11 plain; do
    for kind in start frames; do
        [ "$(wc -l <"$work/weston-$kind-$contender")" = "$rounds" ] || {
            echo "bench/run.sh: the $contender $kind on weston left no measurement in some rounds" >&2
            exit 1
        }
    done
    phase "$work/weston-start-$contender" first_swap | ms >"$work/weston-first-$contender"
    fps "$work/weston-frames-$contender" >"$work/weston-fps-$contender"
done
{
    echo "| on weston ($wayland_size) | Wayland toolkit | X11 build via Xwayland | plain freeglut via Xwayland | Wayland / X11 | Wayland / plain |"
    echo "|---|---|---|---|---|---|"
    printf "| first frame, ms | %s | %s | %s | %s | %s |\n" \
        "$(summary %.1f <"$work/weston-first-wayland")" "$(summary %.1f <"$work/weston-first-x11")" \
        "$(summary %.1f <"$work/weston-first-plain")" \
        "$(ratios "$work/weston-first-wayland" "$work/weston-first-x11" | summary %.2f)" \
        "$(ratios "$work/weston-first-wayland" "$work/weston-first-plain" | summary %.2f)"
    printf "| frame loop, frames/s | %s | %s | %s | %s | %s |\n" \
        "$(summary %.0f <"$work/weston-fps-wayland")" "$(summary %.0f <"$work/weston-fps-x11")" \
        "$(summary %.0f <"$work/weston-fps-plain")" \
        "$(ratios "$work/weston-fps-wayland" "$work/weston-fps-x11" | summary %.2f)" \
        "$(ratios "$work/weston-fps-wayland" "$work/weston-fps-plain" | summary %.2f)"
    load_line wayland
} >"$work/table-wayland.md"

# --- 5. arm64 under qemu ------------------------------------------------------------------------
# The arm64 build (scripts/cross.sh) under qemu's user-mode emulator beside this machine's own
# build, interleaved round by round at 240 x 320: its frame rate and its first frame. Emulated: a
# ratio to watch from one change to the next, not a device's figure.
echo "== arm64 under qemu: $rounds rounds of $frame_seconds s at 240 x 320, this machine's build and arm64 interleaved"
scripts/cross.sh build arm64 >"$work/cross.log" 2>&1 || {
    echo "bench/run.sh: the arm64 build failed; what it said:" >&2
    tail -n 20 "$work/cross.log" >&2
    exit 1
}
cross=$PWD/build-cross-arm64
emulator=$(sed -n 's/^OSTREL_CROSS_RUNS_UNDER:[A-Z]*=//p' "$cross/CMakeCache.txt" | tr ';' ' ')
# launch preloads the probe it is given; the arm64 one reaches the program through qemu, which
# hands its environment on (the shell in between cannot load it and says so in the log).
printf '#!/bin/sh\nexec %s %s "$@"\n' "$emulator" "$cross/ostrel" >"$work/arm64-ostrel"
chmod +x "$work/arm64-ostrel"
arm64_probe=$cross/bench/libframe_probe.so
start_screen 240x320
mkdir -p "$work/warm-arm64"
probe=$arm64_probe launch "$work/arm64-ostrel" 0 - "$work/warm-arm64"
for round in $(seq "$rounds"); do
    note_load arm64
    for contender in $(in_turn "$round" amd64 arm64); do
        case $contender in
            amd64) launch "$program" "$frame_seconds" "$work/arm64-vs-amd64" "$work/warm" ;;
            arm64) probe=$arm64_probe launch "$work/arm64-ostrel" "$frame_seconds" "$work/arm64-vs-arm64" "$work/warm-arm64" ;;
        esac
    done
done
for contender in amd64 arm64; do
    [ "$(wc -l <"$work/arm64-vs-$contender")" = "$rounds" ] || {
        echo "bench/run.sh: the $contender program under qemu's comparison left no measurement in some rounds" >&2
        exit 1
    }
    fps "$work/arm64-vs-$contender" >"$work/arm64-fps-$contender"
    phase "$work/arm64-vs-$contender" first_swap | ms >"$work/arm64-first-$contender"
done
{
    echo "| arm64 under qemu, 240 x 320 | this machine's build ($(uname -m)) | arm64 under ${emulator##*/} | arm64 / $(uname -m) |"
    echo "|---|---|---|---|"
    printf "| frames/s | %s | %s | %s |\n" "$(summary %.0f <"$work/arm64-fps-amd64")" \
        "$(summary %.0f <"$work/arm64-fps-arm64")" "$(ratios "$work/arm64-fps-arm64" "$work/arm64-fps-amd64" | summary %.3f)"
    printf "| launch to first frame, ms (warm shader cache) | %s | %s | %s |\n" "$(summary %.1f <"$work/arm64-first-amd64")" \
        "$(summary %.1f <"$work/arm64-first-arm64")" "$(ratios "$work/arm64-first-arm64" "$work/arm64-first-amd64" | summary %.1f)"
    echo
    echo "Emulated: qemu translates every arm64 instruction, Mesa's llvmpipe included; a ratio to watch, not a device's figure."
    load_line arm64
} >"$work/table-arm64.md"

# --- 6. On the console's display (DRM/KMS) -------------------------------------------------------
# The program straight on the display of a whole machine (qemu's TCG, Debian's kernel, a virtio
# GPU, Mesa's llvmpipe through GBM, the console tests' machine) against a plain program that draws
# the same scene with EGL on GBM and page flips at the same mode (bench/plain_kms.cpp): both in the
# same machine, booted once, interleaved round by round (bench/kms_bench.cpp). The machine's
# processor is emulated and its screen refreshes at its own pace, so only the ratios are given.
if [ -n "$vm_root" ]; then
    echo "== on the console's display: one machine, $rounds rounds of $frame_seconds s, program and plain EGL-on-GBM program interleaved"
    mkdir -p "$work/kms"
    # The machine is given this tree's build (the harness places it), also under BENCH_PROGRAM.
    "$bin/kms_bench" "$rounds" "$frame_seconds" "$work/kms" "$probe" "$PWD/$build/vurn.tga" \
        "$PWD/$build/rockchecker.tga" 2>"$work/kms.log" || {
        echo "bench/run.sh: the console's display benchmark failed; what it said:" >&2
        tail -n 40 "$work/kms.log" >&2
        exit 1
    }
    cat "$work/kms/load-kms" | tee -a "$work/load" >"$work/load-kms"
    for contender in program plain; do
        [ "$(wc -l <"$work/kms/kms-$contender")" = "$rounds" ] || {
            echo "bench/run.sh: the $contender on the console's display left no measurement in some rounds" >&2
            exit 1
        }
        phase "$work/kms/kms-$contender" first_swap >"$work/kms-first-$contender"
        phase "$work/kms/kms-$contender" context_ready >"$work/kms-context-$contender"
        phase "$work/kms/kms-$contender" "upload_end - context_ready" >"$work/kms-images-$contender"
        phase "$work/kms/kms-$contender" "first_swap - upload_end" >"$work/kms-draw-$contender"
        fps "$work/kms/kms-$contender" >"$work/kms-fps-$contender"
    done
    # The program's input before its first frame: the keymap and the seat's devices, of that frame.
    phase "$work/kms/kms-program" "keymap_time + seat_time" >"$work/kms-input"
    ratios "$work/kms-input" "$work/kms-first-program" | awk '{print 100 * $1}' >"$work/kms-input-share"
    {
        echo "| on the console's display (KMS, 640 x 480, in qemu) | program / plain EGL-on-GBM program |"
        echo "|---|---|"
        printf "| launch to first frame (warm shader cache) | %s |\n" \
            "$(ratios "$work/kms-first-program" "$work/kms-first-plain" | summary %.2f)"
        printf "| of which: launch to EGL's context made current (the program: its toolkit's module loaded first) | %s |\n" \
            "$(ratios "$work/kms-context-program" "$work/kms-context-plain" | summary %.2f)"
        printf "| of which: context to the images uploaded (the program: its keymap and input devices first) | %s |\n" \
            "$(ratios "$work/kms-images-program" "$work/kms-images-plain" | summary %.2f)"
        printf "| of which: images uploaded to the first frame drawn | %s |\n" \
            "$(ratios "$work/kms-draw-program" "$work/kms-draw-plain" | summary %.2f)"
        printf "| frames a second, page flips | %s |\n" \
            "$(ratios "$work/kms-fps-program" "$work/kms-fps-plain" | summary %.2f)"
        echo
        echo "The program's keymap (xkbcommon) and input devices (libinput on udev's seat), which the plain"
        echo "program does without, took $(summary %.0f <"$work/kms-input-share") per cent of its first frame."
        echo "The plain program drew through $(cat "$work/kms/api-plain"), chosen as the program chooses."
        echo "Both in one emulated machine, booted once: ratios only, no absolute figure."
        load_line kms
    } >"$work/table-kms.md"
else
    echo "On the console's display (KMS): left out, no machine's root (scripts/vm-root.sh failed)." >"$work/table-kms.md"
fi

{
    echo "# Benchmarks ($(date -u +%Y-%m-%d), $rounds rounds)"
    echo
    echo "Each figure: the median over the rounds (lowest-highest). Each ratio is taken within each"
    echo "round, of contenders run one after the other, and given the same way."
    echo
    printf "Measured on %s cores under a load average (1 minute) of %s, noted at every round;\n" \
        "$(nproc)" "$(summary %.1f <"$work/load")"
    echo "each section gives its own."
    echo
    cat "$work/table-summary.md"
    echo
    cat "$work/table-textures.md"
    echo
    cat "$work/table-start.md"
    echo
    cat "$work/table-frames.md"
    echo
    cat "$work/table-frames2.md"
    echo
    cat "$work/table-wine.md"
    echo
    cat "$work/table-wayland.md"
    echo
    cat "$work/table-arm64.md"
    echo
    cat "$work/table-kms.md"
} >"$results"
cat "$results"
echo
echo "written to $results"
