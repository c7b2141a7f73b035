#!/bin/sh
# How much of one core the program takes while it idles on its start screen:
# starts it on the demo data with the dummy drivers, lets it settle, then reads
# its CPU time and its threads' context switches (wake-ups) from /proc over a
# measuring window, and its resident memory at the end: the whole, and of it
# the anonymous memory (heap, surfaces, resource data, stacks), the mapped
# files (the program and its libraries) and the shared memory, as the status
# file counts them where the kernel has those lines. Ends the program with
# SIGTERM, as Ctrl+C would, and returns once it has ended.
#
#   tools/idle-cpu.sh [program] [demo folder] [seconds]
#
# Defaults: build/program/vesharn, build/demo (built with build/program/vesharn-demo
# when missing), 10 seconds.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/program/vesharn}")
demo=${2:-$here/build/demo}
seconds=${3:-10}
settle=3

[ -d "$demo" ] || "$here/build/program/vesharn-demo" "$demo" >/dev/null
hz=$(getconf CLK_TCK)

# utime + stime of the process, in clock ticks (fields 14 and 15 of stat,
# counted after the command name, which may hold blanks).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# Voluntary and involuntary context switches of every thread.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }

cd "$demo"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
pid=$!
# Ends the program and waits for it to be gone, so that a run straight after
# finds its single-instance lock free (SIGKILL when it has not ended in 10 s).
stop() {
    kill -TERM "$pid" 2>/dev/null || return 0
    ( sleep 10; kill -KILL "$pid" 2>/dev/null ) >/dev/null 2>&1 &
    watchdog=$!
    wait "$pid" 2>/dev/null || true
    kill "$watchdog" 2>/dev/null || true
}
trap stop EXIT
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "the program ended before it was measured" >&2; exit 1; }

t0=$(cpu_ticks "$pid"); s0=$(switches "$pid"); w0=$(date +%s.%N)
sleep "$seconds"
t1=$(cpu_ticks "$pid"); s1=$(switches "$pid"); w1=$(date +%s.%N)
# Resident kB: the whole and its anonymous, file and shared parts (the parts
# empty on a kernel without those lines).
status=$(cat "/proc/$pid/status")
field() { printf '%s\n' "$status" | awk -v name="$1:" '$1 == name { print $2 }'; }
rss=$(field VmRSS)
anon=$(field RssAnon)
files=$(field RssFile)
shmem=$(field RssShmem)
threads=$(ls "/proc/$pid/task" | wc -l)

awk -v t="$((t1 - t0))" -v hz="$hz" -v s="$((s1 - s0))" -v w0="$w0" -v w1="$w1" -v rss="$rss" -v anon="$anon" \
    -v files="$files" -v shmem="$shmem" -v th="$threads" 'BEGIN {
    wall = w1 - w0
    printf "cpu %.2f %% of one core over %.1f s, %.0f wake-ups/s, %d threads, resident %.1f MiB",
           100 * t / hz / wall, wall, s / wall, th, rss / 1024
    if (anon != "" && files != "" && shmem != "")
        printf " (anonymous %.1f MiB, files %.1f MiB, shared %.1f MiB)", anon / 1024, files / 1024, shmem / 1024
    printf "\n"
}'
