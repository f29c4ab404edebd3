#!/usr/bin/env python3
"""The performance goals, read from one run of every benchmark.

Each benchmark writes its results as JSON (--benchmark_out); this prints, for
each goal, every case with its figure beside its bound, and how many goals the
run met. Ratios are medians of whole processes run in pairs with their limit.

    bench/goals.py RESULTS_FOLDER
"""
import json
import operator
import os
import pathlib
import re
import sys

# (goal, benchmark program, name pattern, figure of a result, comparison, bound,
# unit)
GOALS = [
    ("viv extract into a new folder", "viv_bench", r"^BM_VivExtractBesideCopy/entries:(\d+)",
     lambda r: r.get("to_limit"), "<=", 1.2, "x cp -r + sync -f"),
    ("viv pack", "viv_bench", r"^BM_VivPackBesideCat/entries:(\d+)",
     lambda r: r.get("to_limit"), "<=", 1.15, "x cat + sync"),
    ("viv pack, peak memory", "memory_bench", r"^BM_VivPackMemory/MiB:(\d+)",
     lambda r: r.get("max_resident_MiB"), "<", 32, "MiB"),
    ("viv replace, add, rm of a 4 MiB entry in 64 MiB, peak memory", "memory_bench",
     r"^BM_Viv(Replace|Add|Remove)Memory", lambda r: r.get("max_resident_MiB"), "<", 32, "MiB"),
    ("fedata commands on a 1 GiB archive, peak memory", "memory_bench",
     r"^BM_Fedata(\w+)OfSparseGiB", lambda r: r.get("max_resident_MiB"), "<", 32, "MiB"),
    ("start-up", "startup_bench", r"^BM_(\w+)BesideTrue",
     lambda r: r.get("to_limit"), "<=", 1.5, "x /bin/true"),
    ("fce create and pack of 500k vertices, peak memory", "model_bench",
     r"^BM_Fce(Create|Pack)500k(?:/|$)",
     # A pack's against its model.obj alone, the stricter reading.
     lambda r: r.get("peak_per_model_obj", r.get("peak_per_obj")), "<=", 1.2, "x the OBJ text"),
    ("RefPack size after a one-pixel change", "refpack_bench",
     r"^BM_Encode/([A-Za-z0-9]+)",
     lambda r: r.get("to_reference"), "<=", 1.0, "x the reference encoder"),
    ("RefPack speed on one core", "refpack_bench",
     r"^BM_Encode/([A-Za-z0-9]+)",
     lambda r: r["bytes_per_second"] / 1e6 if "bytes_per_second" in r else None, ">=", 40,
     "MB/s"),
]

COMPARE = {"<=": operator.le, "<": operator.lt, ">=": operator.ge}


def results(folder):
    """Every benchmark's results by the program that ran them: the median of
    a benchmark run in repetitions, or its one run."""
    found = {}
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        every = json.loads(path.read_text()).get("benchmarks", [])
        medians = {r["run_name"] for r in every if r.get("aggregate_name") == "median"}
        found[path.stem] = [
            r for r in every
            if r.get("aggregate_name") == "median"
            or (r.get("run_type", "iteration") == "iteration" and r.get("run_name") not in medians)
        ]
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    every = results(sys.argv[1])
    load = os.getloadavg()[0]
    print(f"\ngoals on {os.cpu_count()} cores, load {load:.1f}:")
    met_goals = 0
    for goal, program, pattern, figure, comparison, bound, unit in GOALS:
        cases = []
        for result in every.get(program, []):
            match = re.search(pattern, result["name"])
            if not match:
                continue
            value = None if result.get("error_occurred") else figure(result)
            cases.append((match.group(1) if match.groups() else result["name"], value))
        met = bool(cases) and all(
            value is not None and COMPARE[comparison](value, bound) for _, value in cases)
        met_goals += met
        print(f"  {'met' if met else 'NOT MET':7}  {goal} ({comparison} {bound} {unit})")
        if not cases:
            print("           not measured")
        for case, value in cases:
            shown = "failed" if value is None else f"{value:.4g}"
            print(f"           {case}: {shown}")
    print(f"{met_goals} of {len(GOALS)} goals met")


if __name__ == "__main__":
    main()
