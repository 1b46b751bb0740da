#!/usr/bin/env python3
"""The benchmarks' figures, computed in one place.

Start-up (bench/startup.sh) writes one line per run,
    NAME mapped_ms painted_ms VmHWM_kB maxrss_kB ROUND [resident_before_kB resident_after_kB]
and this prints its medians and ratios:
    figures.py table RESULTS [--read-in] NAME...
    figures.py ratios RESULTS [--digits N] [--of-medians] A/B...
The query latency (bench/query_latency) prints a heading and then one line per key, the key's
label and its click-to-painted times in nanoseconds, the first query's first:
    query_latency --runs N | figures.py latency

A figure is written as awk's print writes a number (a whole number as such, any other with six
significant digits), and a median of an odd count is the sample as it was read: the tables
then read as they always have, and the ratios are taken of exactly those medians.
"""

import argparse
import sys

# The columns of a start-up run, counted from 1 as awk counts them.
PROGRAM, MAPPED, PAINTED, VMHWM, MAXRSS, ROUND, RESIDENT_BEFORE, RESIDENT_AFTER = range(1, 9)


def number_text(value):
    """A number as awk's print writes it."""
    if value == int(value) and abs(value) < 2**63:
        return str(int(value))
    return "%.6g" % value


def median(samples):
    """The median of the samples (texts or numbers), as text."""
    texts = [s if isinstance(s, str) else number_text(s) for s in samples]
    if not texts:
        raise ValueError("no samples to take the median of")
    ordered = sorted(texts, key=lambda t: (float(t), t))
    n = len(ordered)
    if n % 2:
        return ordered[n // 2]
    return number_text((float(ordered[n // 2 - 1]) + float(ordered[n // 2])) / 2)


def read_runs(path):
    """The runs of a results file, each a list of its fields."""
    with open(path, encoding="utf-8") as f:
        return [line.split() for line in f if line.strip()]


def column(runs, name, col):
    return [r[col - 1] for r in runs if r[0] == name]


def paired_ratio(runs, name, base, col):
    """The median over the rounds of NAME's figure over BASE's in the same round. Other work on
    a shared machine slows whole stretches of runs; a ratio taken within each round cancels most
    of that, so its median is the figure to compare."""
    ours = {r[ROUND - 1]: r[col - 1] for r in runs if r[0] == name}
    theirs = {r[ROUND - 1]: r[col - 1] for r in runs if r[0] == base}
    rounds = [k for k in ours if k in theirs]
    if not rounds:
        raise ValueError("%s and %s share no round" % (name, base))
    return median([float(ours[k]) / float(theirs[k]) for k in rounds])


def read_in(runs, name):
    """The median kB a cold start read into the page cache, or - where that was not seen."""
    rows = [r for r in runs if r[0] == name]
    if any(r[RESIDENT_BEFORE - 1] == "-" or r[RESIDENT_AFTER - 1] == "-" for r in rows):
        return "-"
    return median(
        [float(r[RESIDENT_AFTER - 1]) - float(r[RESIDENT_BEFORE - 1]) for r in rows])


def table(runs, names, with_read_in=False):
    lines = []
    head = "%-16s %10s %12s %12s %12s" % (
        "program", "mapped_ms", "painted_ms", "VmHWM_kB", "maxrss_kB")
    if with_read_in:
        head += " %12s" % "read_in_kB"
    lines.append(head)
    for name in names:
        row = "%-16s %10s %12s %12s %12s" % (
            (name,) + tuple(median(column(runs, name, c)) for c in (MAPPED, PAINTED, VMHWM, MAXRSS)))
        if with_read_in:
            row += " %12s" % read_in(runs, name)
        lines.append(row)
    return lines


def ratios(runs, pairs, digits, of_medians=False):
    lines = []
    for name, base in pairs:
        pair = "%s/%s" % (name, base)
        if of_medians:
            paint = float(median(column(runs, name, PAINTED))) / float(
                median(column(runs, base, PAINTED)))
            memory = float(median(column(runs, name, VMHWM))) / float(
                median(column(runs, base, VMHWM)))
            lines.append("%s, ratio of medians:        first paint %.*f, peak memory %.*f" % (
                pair, digits, paint, digits, memory))
        paint = float(paired_ratio(runs, name, base, PAINTED))
        memory = float(paired_ratio(runs, name, base, VMHWM))
        lines.append("%s, median of paired ratios: first paint %.*f, peak memory %.*f" % (
            pair, digits, paint, digits, memory))
    return lines


def percentile(samples, p):
    """The p-quantile, interpolated between the two nearest samples."""
    v = sorted(samples)
    at = p * (len(v) - 1)
    lo = int(at)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (at - lo)


def latency(lines):
    """The query latency's table, from its heading and one line of nanoseconds per key."""
    out = [lines[0].rstrip("\n")]
    out.append("%-18s %8s %8s %8s %8s" % ("key (lines)", "first", "median", "p90", "max"))
    for line in lines[1:]:
        if not line.strip():
            continue
        label, first, *rest = line.split()
        times = [int(t) / 1e6 for t in rest]
        out.append("%-18s %8.2f %8.2f %8.2f %8.2f" % (
            label, int(first) / 1e6, percentile(times, 0.5), percentile(times, 0.9), max(times)))
    return out


def pair_of(text):
    name, sep, base = text.partition("/")
    if not sep or not name or not base:
        raise argparse.ArgumentTypeError("not NAME/BASE: %r" % text)
    return name, base


def main(argv):
    parser = argparse.ArgumentParser(prog="figures.py", description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    t = commands.add_parser("table", help="the start-up medians, one line per program")
    t.add_argument("results")
    t.add_argument("--read-in", action="store_true", help="with the kB a cold start read in")
    t.add_argument("names", nargs="+")
    r = commands.add_parser("ratios", help="the start-up ratios of each NAME to its BASE")
    r.add_argument("results")
    r.add_argument("--digits", type=int, default=2)
    r.add_argument("--of-medians", action="store_true", help="the ratio of the medians too")
    r.add_argument("pairs", nargs="+", type=pair_of, metavar="NAME/BASE")
    commands.add_parser("latency", help="the query latency's table, from its output on stdin")
    args = parser.parse_args(argv)
    try:
        if args.command == "table":
            out = table(read_runs(args.results), args.names, args.read_in)
        elif args.command == "ratios":
            out = ratios(read_runs(args.results), args.pairs, args.digits, args.of_medians)
        else:
            lines = sys.stdin.readlines()
            if not lines:
                raise ValueError("no query latency output on stdin")
            out = latency(lines)
    except (ValueError, OSError, ZeroDivisionError) as e:
        print("figures: %s" % e, file=sys.stderr)
        return 1
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
