#!/usr/bin/python3
"""Times our sheet reader next to openpyxl's read-only mode (and xlrd for .xls, when installed) on the same
files in one run: each reader runs as its own process, five times, and the median is reported with the
CPU time and the peak memory of that run.

    /usr/bin/python3 bench/compare_readers.py [BUILD_DIR]     (default: build)

The 100,000 x 20 .xlsx, the CSV and the 65,000 x 20 .xls (the format's row limit is 65,536; written with xlwt)
are made by sheet_bench --make.
"""
import os, resource, statistics, subprocess, sys, time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
bench = os.path.join(build, "bench", "sheet_bench")
folder = os.environ.get("OA_SHEET_BENCH_DIR", "/tmp/oa-sheet-bench")
os.environ["OA_SHEET_BENCH_DIR"] = folder
xlsx, csv, xls = subprocess.run([bench, "--make"], check=True, capture_output=True, text=True).stdout.split()

OPENPYXL = """
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
n = 0
for row in wb.worksheets[0].iter_rows(values_only=True):
    for v in row:
        if v is not None: n += 1
print(n)
"""
XLRD = """
import sys, xlrd
sh = xlrd.open_workbook(sys.argv[1], on_demand=True).sheet_by_index(0)
n = sum(1 for r in range(sh.nrows) for v in sh.row_values(r) if v != "")
print(n)
"""


def run(cmd):
    """Wall seconds, CPU seconds and peak MB of one child process."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, _, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def median_of_5(cmd):
    runs = [run(cmd) for _ in range(5)]
    runs.sort(key=lambda r: r[0])
    return runs[2]


def have(module):
    return subprocess.run(["/usr/bin/python3", "-c", "import " + module], capture_output=True).returncode == 0


rows = []
for label, path, others in [("xlsx 100,000 x 20", xlsx, [("openpyxl read-only", OPENPYXL, "openpyxl")]),
                            ("xls 65,000 x 20", xls, [("xlrd", XLRD, "xlrd")]),
                            ("csv 100,000 x 20", csv, [])]:
    ours = median_of_5([bench, "--visit", path])  # every cell's text visited, as openpyxl's loop visits every value
    rows.append((label, "ours", ours, None))
    for name, script, module in others:
        if not have(module):
            rows.append((label, name + " (not installed)", None, None))
            continue
        theirs = median_of_5(["/usr/bin/python3", "-c", script, path])
        rows.append((label, name, theirs, theirs[0] / ours[0]))

print(f"{'file':<20} {'reader':<28} {'wall s':>8} {'cpu s':>8} {'peak MB':>8} {'ours faster':>12}")
for label, name, r, ratio in rows:
    if r is None:
        print(f"{label:<20} {name:<28} {'-':>8} {'-':>8} {'-':>8} {'-':>12}")
        continue
    print(f"{label:<20} {name:<28} {r[0]:8.2f} {r[1]:8.2f} {r[2]:8.0f} {('%.1f x' % ratio) if ratio else '':>12}")
