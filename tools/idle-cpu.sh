#!/bin/sh
# How much of one core the program takes while it idles: starts it on the demo
# data, lets it settle, then reads its CPU time and its threads' context
# switches (wake-ups) from /proc over a measuring window, and its resident
# memory at the end: the whole, and of it the anonymous memory (heap,
# surfaces, resource data, stacks), the mapped files (the program and its
# libraries) and the shared memory, as the status file counts them where the
# kernel has those lines. Ends the program with SIGTERM, as Ctrl+C would, and
# returns once it has ended.
#
#   tools/idle-cpu.sh [program] [demo folder] [seconds] [X display]
#
# Without a display the program runs on SDL's dummy drivers and sits on its
# start menu. Given a display (":15"; xdotool drives it), the program shows
# its window there, the colour-depth question is answered yes, and it is
# measured on the start menu, then in the world screen of the demo's saved
# game (Load Game, the first row's Load) and on the options screen (Esc),
# each left at rest, with the pointer in the middle of the window. Sound goes
# to SDL's dummy audio driver unless SDL_AUDIODRIVER says otherwise.
#
# Defaults: build/program/vesharn, build/demo (built with build/program/vesharn-demo
# when missing), 10 seconds.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/program/vesharn}")
demo=${2:-$here/build/demo}
seconds=${3:-10}
display=${4:-}
settle=3

[ -d "$demo" ] || "$here/build/program/vesharn-demo" "$demo" >/dev/null
hz=$(getconf CLK_TCK)

# utime + stime of the process, in clock ticks (fields 14 and 15 of stat,
# counted after the command name, which may hold blanks).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# Voluntary and involuntary context switches of every thread.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }

cd "$demo"
if [ -n "$display" ]; then
    command -v xdotool >/dev/null || { echo "xdotool is needed to drive the program on $display" >&2; exit 1; }
    DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$program" >/dev/null 2>&1 &
else
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
fi
pid=$!
# Ends the program and waits for it to be gone, so that a run straight after
# finds its single-instance lock free (SIGKILL when it has not ended in 10 s).
# In a window the first SIGTERM asks the quit question; a second one, while it
# is up, ends the program at once.
stop() {
    kill -TERM "$pid" 2>/dev/null || return 0
    if [ -n "$display" ]; then
        sleep 1
        kill -TERM "$pid" 2>/dev/null || return 0
    fi
    ( sleep 10; kill -KILL "$pid" 2>/dev/null ) >/dev/null 2>&1 &
    watchdog=$!
    wait "$pid" 2>/dev/null || true
    kill "$watchdog" 2>/dev/null || true
}
trap stop EXIT
alive() { kill -0 "$pid" 2>/dev/null || { echo "the program ended before it was measured ($1)" >&2; exit 1; }; }

# Measures the program where it stands and prints one line headed by what.
measure() {
    alive "$1"
    t0=$(cpu_ticks "$pid"); s0=$(switches "$pid"); w0=$(date +%s.%N)
    sleep "$seconds"
    t1=$(cpu_ticks "$pid"); s1=$(switches "$pid"); w1=$(date +%s.%N)
    # Resident kB: the whole and its anonymous, file and shared parts (the
    # parts empty on a kernel without those lines).
    status=$(cat "/proc/$pid/status")
    field() { printf '%s\n' "$status" | awk -v name="$1:" '$1 == name { print $2 }'; }
    rss=$(field VmRSS)
    anon=$(field RssAnon)
    files=$(field RssFile)
    shmem=$(field RssShmem)
    threads=$(ls "/proc/$pid/task" | wc -l)
    awk -v what="$1" -v t="$((t1 - t0))" -v hz="$hz" -v s="$((s1 - s0))" -v w0="$w0" -v w1="$w1" -v rss="$rss" \
        -v anon="$anon" -v files="$files" -v shmem="$shmem" -v th="$threads" 'BEGIN {
        wall = w1 - w0
        printf "%s: cpu %.2f %% of one core over %.1f s, %.0f wake-ups/s, %d threads, resident %.1f MiB",
               what, 100 * t / hz / wall, wall, s / wall, th, rss / 1024
        if (anon != "" && files != "" && shmem != "")
            printf " (anonymous %.1f MiB, files %.1f MiB, shared %.1f MiB)", anon / 1024, files / 1024, shmem / 1024
        printf "\n"
    }'
}

if [ -z "$display" ]; then
    sleep "$settle"
    measure "start menu"
    exit 0
fi

# The program's own window (the depth question, shown first, belongs to a
# process of its own).
export DISPLAY="$display"
window=""
for _ in $(seq 1 100); do
    alive "starting"
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    # The question: Return answers its default button, yes. Every other
    # window shown may be the box (its process has no name on its window).
    for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
        xdotool windowfocus "$id" 2>/dev/null || true
        xdotool key --window "$id" Return 2>/dev/null || true
    done
    sleep 0.5
done
[ -n "$window" ] || { echo "the program's window did not show on $display" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
sleep "$settle"
measure "start menu"

# Load Game, then the first row's Load (the load screen's rows: 1280 x 800
# layout, the first Load button at 880,120, 140 x 36), then the pointer back
# in the middle. The world screen has then loaded its area and settled.
# A slow machine (a software OpenGL drawing every frame) needs the waits.
xdotool key --window "$window" r
sleep 4
xdotool mousemove --window "$window" $((950 * WIDTH / 1280)) $((138 * HEIGHT / 800)) click 1
sleep 4
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
sleep "$((settle + 5))"
measure "world screen"

xdotool key --window "$window" Escape
sleep "$settle"
measure "options screen"
