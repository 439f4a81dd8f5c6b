#!/usr/bin/env bash
# Times TSPLIB instances with the build of an earlier revision and with this tree's, one after
# the other on one core, and prints them side by side: processor seconds of every pass, nodes and
# the ratio to the reference time (of the last pass), and the geometric mean of the ratios of
# every pass of each build. The machine's noise shows as the spread between passes; nothing else
# should run meanwhile.
#
#   bench/compare.sh REV [PASSES] -- [TsplibBench arguments]
#   bench/compare.sh HEAD~1 2 -- --limit 60 --cpu-limit 60 pr76 kroB150 ftv170
#
# The earlier revision is built in a temporary worktree, removed again at the end. CORE picks the
# processor (default 0); the instances are read from TSPLIB_DIR, else from ../shared/data/tsplib
# beside this tree.
set -euo pipefail

if [[ $# -lt 1 || $1 == --help ]]; then
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
rev=$1
shift
passes=1
if [[ $# -gt 0 && $1 != -- ]]; then
    passes=$1
    shift
fi
[[ $# -gt 0 && $1 == -- ]] && shift
core=${CORE:-0}

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=$(mktemp -d)
cleanup() {
    git -C "$root" worktree remove --force "$work/old" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
# The earlier build looks for the data beside its own temporary folder; both read this tree's.
if [[ -z ${TSPLIB_DIR:-} && -d $root/../shared/data/tsplib ]]; then
    export TSPLIB_DIR=$root/../shared/data/tsplib
fi

git -C "$root" worktree add --detach "$work/old" "$rev" >/dev/null
for tree in "$work/old" "$root"; do
    (cd "$tree" && cmake --preset default >/dev/null && cmake --build build -j2 --target TsplibBench >/dev/null)
done

outputs=()
for ((pass = 1; pass <= passes; ++pass)); do
    for side in old new; do
        tree=$root
        [[ $side == old ]] && tree=$work/old
        taskset -c "$core" "$tree/build/bin/TsplibBench" "$@" >"$work/$side.$pass"
        outputs+=("$work/$side.$pass")
    done
done

# Columns of TsplibBench: instance n optimum ours first seconds cpu ratio nodes ...
awk -v passes="$passes" '
    FNR == 1 { side = FILENAME ~ /\/old\.[0-9]+$/ ? "old" : "new" }
    /^geometric mean/ { mean[side] = mean[side] (mean[side] == "" ? "" : " ") $NF; over = $0 }
    $1 == "instance" || NF < 9 || $2 !~ /^[0-9]+$/ { next }
    {
        if (!($1 in n)) { order[++count] = $1; n[$1] = $2 }
        cpu[side, $1] = cpu[side, $1] (cpu[side, $1] == "" ? "" : " ") $7
        nodes[side, $1] = $9
        ratio[side, $1] = $8
        if (ours[side, $1] == "") ours[side, $1] = $4
    }
    END {
        printf "%-12s %5s  %-*s  %-*s  %13s  %11s\n", "instance", "n", 6 * passes, "before s",
               6 * passes, "after s", "nodes", "ratio"
        for (i = 1; i <= count; ++i) {
            k = order[i]
            note = ours["old", k] == ours["new", k] ? "" : "  total " ours["old", k] " -> " ours["new", k]
            printf "%-12s %5s  %-*s  %-*s  %6s->%-6s  %5s->%-5s%s\n", k, n[k], 6 * passes,
                   cpu["old", k], 6 * passes, cpu["new", k], nodes["old", k], nodes["new", k],
                   ratio["old", k], ratio["new", k], note
        }
        if (over != "") {
            sub(/: [^:]*$/, "", over)
            printf "%s, each pass: before %s, after %s\n", over, mean["old"], mean["new"]
        }
    }
' "${outputs[@]}"
