# shellcheck shell=sh
# Sourced by the start-up benchmarks (bench/startup.sh, scripts/windows/bench-startup.sh): their
# figures, from a results file of one line per run,
#   NAME mapped_ms painted_ms VmHWM_kB maxrss_kB ROUND [more columns]
# named by $results.

# middle: the median of the numbers on standard input, one a line
middle() {
    sort -n | awk '
        { v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# median NAME COLUMN: the median of NAME's runs in that column
median() {
    awk -v p="$1" '$1 == p { print $'"$2"' }' "${results:?the results file}" | middle
}

# pair_ratio NAME BASE COLUMN: the median over the rounds of NAME's figure over BASE's. Other work
# on a shared machine slows whole stretches of runs; a ratio taken within each round cancels most
# of that, so its median is the figure to compare.
pair_ratio() {
    awk -v a="$1" -v b="$2" -v c="$3" '$1 == a { t[$6] = $c } $1 == b { o[$6] = $c }
        END { for (r in t) if (r in o) print t[r] / o[r] }' "${results:?the results file}" | middle
}
