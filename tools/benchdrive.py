"""What the benchmark tools share: the timing by build/bench_driver (a C
program that starts the programs itself, in alternating runs) and the
figures drawn from its paired runs."""
import os
import statistics
import subprocess
import sys


def program(label, argv, cwd=None, env=(), unset=(), keys=None, before=None):
    """One program of a driver run."""
    spec = [label]
    if cwd:
        spec += ["--cwd", cwd]
    for e in env:
        spec += ["--env", e]
    for u in unset:
        spec += ["--unset", u]
    if keys is not None:
        spec += ["--keys", keys]
    if before is not None:
        spec += ["--before", before]
    return spec + ["--"] + list(argv) + [";"]


def run(build, args, show=True, indent="    "):
    """Runs the driver; prints its report (unless show is off) and returns
    {label: {"frame" or "run" or "keys": [ms of each round]}} and
    {label: {"frame" or "keys": bytes}}."""
    out = subprocess.run([os.path.join(build, "bench_driver"), "--raw"] + args,
                         capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("bench_driver: %s" % out.stderr.strip())
    times, sizes = {}, {}
    for line in out.stdout.splitlines():
        words = line.split()
        if words and words[0] == "raw":
            times.setdefault(words[1], {})[words[2]] = [float(w) for w in words[3:]]
            continue
        if show:
            print(indent + line)
        if len(words) > 2 and words[-1] == "bytes":
            sizes.setdefault(words[0], {})[words[1]] = int(words[-2])
    if show:
        sys.stdout.flush()
    return times, sizes


def spread(values):
    """(median, low quartile, high quartile)."""
    if len(values) < 4:
        m = statistics.median(values)
        return (m, min(values), max(values))
    q = statistics.quantiles(values, n=4)
    return (statistics.median(values), q[0], q[2])


def differences(a, b):
    """The paired differences a - b, round by round."""
    return [x - y for x, y in zip(a, b)]


def crosses_zero(values):
    _, low, high = spread(values)
    return low <= 0 <= high


def ratio_text(numerator, denominator):
    """The ratio of the medians of two sets of paired differences, or
    "within noise" when either one's quartiles cross zero (a figure below the
    noise is no figure to divide by)."""
    if crosses_zero(denominator) or crosses_zero(numerator):
        return "within noise"
    return "%.2f x" % (statistics.median(numerator) / statistics.median(denominator))
