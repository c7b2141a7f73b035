#!/usr/bin/env bash
# What `make test` costs on a fresh clone: clones this repository's committed
# HEAD into a temporary folder, runs `make test` there and prints its wall
# time and processor time (user and system), the build's and the run's share
# of each, and the number of tests run.
#
#   tools/test-cost.sh [--ccache] [--keep] [make arguments, e.g. JOBS=2]
#
# By default ccache is switched off (CCACHE_DISABLE=1), so the figure is a
# fresh machine's; --ccache lets the build use the cache as it is. --keep
# leaves the temporary folder (it is kept anyway when make test fails). The
# machine's load is printed beside the figures: processor time is the figure
# that stays comparable on a busy machine, wall time is not.
set -euo pipefail

use_ccache=0
keep=0
make_args=()
for arg in "$@"; do
    case "$arg" in
    --ccache) use_ccache=1 ;;
    --keep) keep=1 ;;
    -h | --help)
        sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) make_args+=("$arg") ;;
    esac
done

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
work=$(mktemp -d "${TMPDIR:-/tmp}/test-cost.XXXXXX")
git clone --quiet "$repo" "$work/src"
commit=$(git -C "$work/src" log -1 --format='%h %s')

if [ "$use_ccache" = 0 ]; then
    export CCACHE_DISABLE=1
fi

# Every recipe line of `make test` goes through this shell, which appends
# the line's wall and processor seconds to the cost log. The recipe lines
# that run ctest are the run; the others (packages, configure, build) are
# the build.
cat >"$work/timed-sh" <<'EOF'
#!/usr/bin/env bash
start=$(date +%s.%N)
/bin/sh "$@"
rc=$?
end=$(date +%s.%N)
# times must run in this shell (not in a subshell) to see its children.
times >"$COST_LOG.times"
read -r cu cs < <(tail -1 "$COST_LOG.times" | tr -d 's' | sed 's/\([0-9]*\)m\([0-9.]*\)/\1 \2/g' |
    awk '{ printf "%.3f %.3f\n", $1 * 60 + $2, $3 * 60 + $4 }')
line=$(printf '%s' "$2" | tr '\n' ' ')
awk -v s="$start" -v e="$end" -v u="$cu" -v y="$cs" -v l="$line" 'BEGIN { printf "%.3f %s %s %s\n", e - s, u, y, l }' >>"$COST_LOG"
exit $rc
EOF
chmod +x "$work/timed-sh"
export COST_LOG="$work/cost.log"
: >"$COST_LOG"

# Each GoogleTest program writes its report here (a second report of the same
# program gets a new name), so that the tests that ran can be counted
# whichever way ctest runs the programs.
export GTEST_OUTPUT="xml:$work/reports/"

# Processor time of this script's finished children so far (user, system).
children_times() {
    times >"$work/times"
    tail -1 "$work/times" | tr -d 's' | sed 's/\([0-9]*\)m\([0-9.]*\)/\1 \2/g' |
        awk '{ printf "%.3f %.3f\n", $1 * 60 + $2, $3 * 60 + $4 }'
}

load_before=$(uptime)
echo "Fresh clone of $commit in $work; ccache $([ "$use_ccache" = 1 ] && echo on || echo off)"
echo "Running make test (output in $work/make-test.log) ..."
children_times >"$work/before"
read -r user_before sys_before <"$work/before"
start=$(date +%s.%N)
set +e
(cd "$work/src" && make test SHELL="$work/timed-sh" "${make_args[@]}") >"$work/make-test.log" 2>&1
rc=$?
set -e
end=$(date +%s.%N)
load_after=$(uptime)
children_times >"$work/after"
read -r user_after sys_after <"$work/after"
total_user=$(awk -v a="$user_after" -v b="$user_before" 'BEGIN { print a - b }')
total_sys=$(awk -v a="$sys_after" -v b="$sys_before" 'BEGIN { print a - b }')
total_wall=$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')

awk -v tw="$total_wall" -v tu="$total_user" -v ts="$total_sys" '
    { if ($0 ~ / ctest /) { rw += $1; ru += $2; rs += $3 } else { bw += $1; bu += $2; bs += $3 } }
    END {
        printf "%-6s %10s %10s %10s %10s\n", "", "wall s", "user s", "system s", "cpu min"
        printf "%-6s %10.0f %10.0f %10.0f %10.1f\n", "build", bw, bu, bs, (bu + bs) / 60
        printf "%-6s %10.0f %10.0f %10.0f %10.1f\n", "run", rw, ru, rs, (ru + rs) / 60
        printf "%-6s %10.0f %10.0f %10.0f %10.1f\n", "total", tw, tu, ts, (tu + ts) / 60
    }' "$COST_LOG"

ctest_line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$work/make-test.log" | tail -1 || true)
gtest_run=0
gtest_skipped=0
if [ -d "$work/reports" ]; then
    # A listing report (from test discovery) has no status; a report of a run has.
    gtest_run=$(cat "$work"/reports/*.xml | grep -c '<testcase .*status="run"' || true)
    gtest_skipped=$(cat "$work"/reports/*.xml | grep -c '<testcase .*result="skipped"' || true)
fi
echo "ctest: ${ctest_line:-no summary line}"
echo "GoogleTest tests run: $gtest_run (of which skipped: $gtest_skipped)"
echo "load before: $load_before"
echo "load after:  $load_after"
echo "make test exit code: $rc"

if [ "$rc" != 0 ]; then
    echo "make test failed; its output is in $work/make-test.log" >&2
    exit "$rc"
fi
if [ "$keep" = 1 ]; then
    echo "kept: $work"
else
    rm -rf "$work"
fi
