#!/usr/bin/python3
"""Table benchmarks against pandas on the same files, in one run.

Runs bench_table_bench (text import, CSV export and sorted copy of a million rows), then the
same three steps in pandas (read_csv, DataFrame.to_csv, sort_values(kind="stable")), and
prints each time and the ratio Quandor / pandas with its limit.

    /usr/bin/python3 bench/table_peer.py [path/to/bench_table_bench] [--rows N]

Without a path the program is looked for in build*/bench/ next to this script.
"""

import argparse
import glob
import json
import os
import subprocess
import sys
import tempfile

import peer_timing


def ensure_pandas():
    try:
        import pandas  # noqa: F401
        return
    except ImportError:
        pass
    print("pandas is missing: installing python3-pandas", flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    status = subprocess.call(["apt-get", "install", "-y", "python3-pandas"], env=env)
    if status != 0:
        sys.exit("could not install python3-pandas (apt-get status %d)" % status)


def find_bench(given):
    if given:
        return given
    here = os.path.dirname(os.path.abspath(__file__))
    found = sorted(glob.glob(os.path.join(here, "..", "build*", "bench", "bench_table_bench")),
                   key=os.path.getmtime)
    if not found:
        sys.exit("bench_table_bench not found; build the project or pass its path")
    return found[-1]


def run_bench(program, env, folder):
    # The results go to a file: the table code prints its own lines on standard output.
    report = os.path.join(folder, "bench.json")
    subprocess.run([program, "--benchmark_filter=^BM_(ImportText|ExportCSV|CloneSorted)/",
                    "--benchmark_out=" + report, "--benchmark_out_format=json"], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    with open(report) as f:
        runs = json.load(f)["benchmarks"]
    best = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        name = run["run_name"].split("/")[0]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
        seconds = run["real_time"] * scale
        best[name] = min(best.get(name, seconds), seconds)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="?")
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()

    ensure_pandas()
    import pandas as pd

    program = find_bench(args.program)
    with tempfile.TemporaryDirectory(prefix="quandor-table-peer-") as folder:
        env = dict(os.environ,
                   QUANDOR_TABLE_CSV=os.path.join(folder, "import.csv"),
                   QUANDOR_TABLE_SORT_CSV=os.path.join(folder, "sort.csv"),
                   QUANDOR_TABLE_OUT_CSV=os.path.join(folder, "quandor_out.csv"),
                   QUANDOR_TABLE_ROWS=str(args.rows))
        # The program writes both data files before its first run; pandas reads the same ones.
        ours = run_bench(program, env, folder)

        frame = pd.read_csv(env["QUANDOR_TABLE_CSV"])
        out = os.path.join(folder, "pandas_out.csv")
        wide = pd.read_csv(env["QUANDOR_TABLE_SORT_CSV"])
        theirs = {
            "BM_ImportText": peer_timing.best(lambda: pd.read_csv(env["QUANDOR_TABLE_CSV"]), args.repeats),
            "BM_ExportCSV": peer_timing.best(lambda: frame.to_csv(out, index=False), args.repeats),
            "BM_CloneSorted": peer_timing.best(lambda: wide.sort_values(
                ["LineNumber", "PointNumber"], kind="stable").reset_index(drop=True), args.repeats),
        }
        size = os.path.getsize(env["QUANDOR_TABLE_CSV"]) / 1e6

    print("rows %d, import file %.1f MB, pandas %s" % (args.rows, size, pd.__version__))
    print("%-16s %10s %10s %8s %8s" % ("step", "quandor s", "pandas s", "ratio", "limit"))
    limits = {"BM_ImportText": 3.0, "BM_ExportCSV": 1.0, "BM_CloneSorted": 5.0}
    failed = False
    for name in ("BM_ImportText", "BM_ExportCSV", "BM_CloneSorted"):
        ratio = ours[name] / theirs[name]
        ok = ratio <= limits[name]
        failed = failed or not ok
        print("%-16s %10.3f %10.3f %8.2f %8.1f %s" % (name, ours[name], theirs[name], ratio,
                                                      limits[name], "" if ok else "OVER"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
