#!/usr/bin/env python3
"""Runs the same benchmarks of two build trees interleaved, on one core and on all, and prints the
ratio new/old of the median times with their spread and each side's peak memory.

    bench/compare_builds.py OLD_BUILD NEW_BUILD [--rounds N] [--core N] BENCH[:FILTER] ... [-- ARG ...]

BENCH is a program in <build>/bench, FILTER a --benchmark_filter, ARGs go to every run (the pictures
of dxt_encode_bench, say); --core is the one core (default 0). A benchmark that reports a
device_ms counter (device_draw_bench) is compared on it, the others on their real time. Run the
device benchmark under xvfb-run. Both sides alternate which goes first in each round.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def run_once(binary, bench_filter, core, extra):
    out = tempfile.NamedTemporaryFile(suffix=".json")
    command = [binary, "--benchmark_out_format=json", "--benchmark_out=" + out.name, "--benchmark_min_time=0.2"]
    if bench_filter:
        command.append("--benchmark_filter=" + bench_filter)
    command += extra
    if core is not None:
        command = ["taskset", "-c", str(core)] + command
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{' '.join(command)} failed with status {status}")
    times = {}
    for entry in json.load(out)["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue
        times[entry["name"]] = entry["device_ms"] if "device_ms" in entry else entry["real_time"]
    return times, usage.ru_maxrss / 1024  # MiB


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("benches", nargs="+")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--core", type=int, default=0)
    argv = sys.argv[1:]
    extra = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_args(argv[:argv.index("--")] if "--" in argv else argv)
    print(f"load average before: {' '.join(f'{x:.1f}' for x in os.getloadavg())}, {os.cpu_count()} cores")
    print(f"{'benchmark':44} {'cores':>5} {'old':>9} {'new':>9} {'new/old':>8} {'spread':>13} {'peak MiB old/new':>17}")
    for entry in args.benches:
        bench, _, bench_filter = entry.partition(":")
        for core in (args.core, None):
            samples = {"old": {}, "new": {}}
            peaks = {"old": 0.0, "new": 0.0}
            for round_number in range(args.rounds):
                order = ("old", "new") if round_number % 2 == 0 else ("new", "old")
                for side in order:
                    build = args.old if side == "old" else args.new
                    times, peak = run_once(os.path.join(build, "bench", bench), bench_filter, core, extra)
                    peaks[side] = max(peaks[side], peak)
                    for name, value in times.items():
                        samples[side].setdefault(name, []).append(value)
            for name in samples["old"]:
                if name not in samples["new"]:
                    continue
                old, new = samples["old"][name], samples["new"][name]
                ratios = [n / o for o, n in zip(old, new)]
                print(f"{name:44} {'1' if core is not None else 'all':>5} {statistics.median(old):9.3f} "
                      f"{statistics.median(new):9.3f} {statistics.median(new) / statistics.median(old):8.3f} "
                      f"{min(ratios):6.3f}-{max(ratios):<6.3f} {peaks['old']:8.0f}/{peaks['new']:<8.0f}")
    print(f"load average after: {' '.join(f'{x:.1f}' for x in os.getloadavg())}; times in ms")


if __name__ == "__main__":
    main()
