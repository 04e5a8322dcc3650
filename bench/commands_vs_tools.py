#!/usr/bin/python3
"""Whole kvrtk commands against the outside tools that do the same work.

Each command runs as a user runs it (its own process, input and output in
files or a pipe) beside its reference in the same run, repetitions
alternating between the two, and the ratios of the median times are printed
(ours / the reference's; below 1 is faster): of the processes' CPU time
(user + system, which a busy shared machine disturbs little) and of the wall
time.

  convert          1M lines "lat lon h"        cs2cs EPSG:4326 EPSG:32650 (-f %.6f)
  export geodetic  the job's 1M grid points     cs2cs EPSG:32650 EPSG:4326 (-w5) on the same points
  list             to a pipe                    sqlite3 selecting the five printed columns
  import           a 1M-line list name,code,N,E,H   sqlite3 .import into a 5-column table
  export kml       peak memory of the process (target below 100 MB at 1M points)
  info             sqlite3 counting the point rows

Every case is also run on a 10k-point job, and the time per point at 1M is
compared with the time per point at 10k (a ratio near or below 1 is linear).

  bench/commands_vs_tools.py --kvrtk build/pkg/tools/kvrtk/kvrtk [--points N] [--small N] [--reps R]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGETS = {  # case: (ratio target, what it is compared with)
    "convert": (1.0, "cs2cs EPSG:4326 EPSG:32650"),
    "export geodetic": (1.0, "cs2cs EPSG:32650 EPSG:4326"),
    "list": (1.5, "sqlite3 five columns"),
    "import": (2.5, "sqlite3 .import, 5 columns"),
    "info": (None, "sqlite3 count(*)"),
    "export kml": (None, "(memory only)"),
}
KML_MEMORY_TARGET_MB = 100.0
LINEAR_TARGET = 1.5


def run(argv, stdin=None, stdout=None, env=None, pipe_to_cat=False):
    """Runs one process; returns (wall seconds, CPU seconds, peak RSS in MiB)
    of the process itself. With pipe_to_cat its output goes through a pipe
    to cat (whose time is not counted)."""
    fin = open(stdin, "rb") if stdin else subprocess.DEVNULL
    fout = open(stdout, "wb") if stdout else subprocess.DEVNULL
    try:
        t0 = time.perf_counter()
        if pipe_to_cat:
            p = subprocess.Popen(argv, stdin=fin, stdout=subprocess.PIPE, env=env)
            cat = subprocess.Popen(["cat"], stdin=p.stdout, stdout=fout)
            p.stdout.close()
            _, status, usage = os.wait4(p.pid, 0)
            cat.wait()
        else:
            p = subprocess.Popen(argv, stdin=fin, stdout=fout, env=env)
            _, status, usage = os.wait4(p.pid, 0)
        seconds = time.perf_counter() - t0
        p.returncode = os.waitstatus_to_exitcode(status)
    finally:
        if stdin:
            fin.close()
        if stdout:
            fout.close()
    if p.returncode != 0:
        sys.exit(f"failed ({p.returncode}): {' '.join(argv)}")
    return seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def load():
    return " ".join(f"{x:.2f}" for x in os.getloadavg())


class Size:
    """The files of one job size: the convert input, the import list and
    the grid points for cs2cs, and the job made by importing the list."""

    def __init__(self, folder, points, kvrtk, env):
        self.folder, self.points, self.kvrtk, self.env = folder, points, kvrtk, env
        os.makedirs(folder, exist_ok=True)
        rng = random.Random(points)
        self.lines = os.path.join(folder, "wgs84.txt")
        self.list = os.path.join(folder, "points.csv")
        self.grid = os.path.join(folder, "grid.txt")
        with open(self.lines, "w") as lines, open(self.list, "w") as lst, open(self.grid, "w") as grid:
            for i in range(points):
                lat, lon, h = rng.uniform(20, 45), rng.uniform(114.2, 119.8), rng.uniform(-20, 3000)
                lines.write(f"{lat:.9f} {lon:.9f} {h:.3f}\n")
                n, e, hh = rng.uniform(2.3e6, 4.9e6), rng.uniform(250000, 750000), rng.uniform(-20, 3000)
                lst.write(f"P{i},C{i % 7},{n:.4f},{e:.4f},{hh:.4f}\n")
                grid.write(f"{e:.4f} {n:.4f} {hh:.4f}\n")
        self.job = self.new_job("job")
        self.import_into(self.job)
        self.db = self.job[:-4] + ".db"
        self.count = 0

    def new_job(self, name):
        job = os.path.join(self.folder, name + ".rpb")
        for ext in (".rpb", ".db"):
            if os.path.exists(job[:-4] + ext):
                os.remove(job[:-4] + ext)
        run([self.kvrtk, "new", job, "--epsg", "32650"], env=self.env)
        return job

    def import_into(self, job):
        return run([self.kvrtk, "import", job, self.list, "--format", "1"], env=self.env)

    def out(self, name):
        return os.path.join(self.folder, name)

    def cases(self):
        """case: (ours, reference), each a function giving run()'s triple."""
        k, env, sqlite = self.kvrtk, self.env, "sqlite3"
        columns = "Db_GpsPt_strName, Db_GpsPt_strCode, Db_GpsPt_dX, Db_GpsPt_dY, Db_GpsPt_dH"

        def ours_import():
            self.count += 1
            return self.import_into(self.new_job(f"import{self.count % 2}"))

        def ref_import():
            db = self.out("ref.db")
            if os.path.exists(db):
                os.remove(db)
            subprocess.run([sqlite, db, "create table t(name text, code text, x real, y real, h real)"], check=True)
            return run([sqlite, db, f".import --csv {self.list} t"])

        return {
            "convert": (lambda: run([k, "convert", self.job], stdin=self.lines, stdout=self.out("ours.txt"), env=env),
                        lambda: run(["cs2cs", "-f", "%.6f", "EPSG:4326", "EPSG:32650"], stdin=self.lines,
                                    stdout=self.out("ref.txt"))),
            "export geodetic": (lambda: run([k, "export", self.job, "geodetic", self.out("geodetic.dat")], env=env),
                                lambda: run(["cs2cs", "-w5", "EPSG:32650", "EPSG:4326"], stdin=self.grid,
                                            stdout=self.out("ref_geodetic.txt"))),
            "list": (lambda: run([k, "list", self.job], env=env, pipe_to_cat=True),
                     lambda: run([sqlite, self.db, f"select {columns} from Table_GpsPtArray_Point_Array"],
                                 pipe_to_cat=True)),
            "import": (ours_import, ref_import),
            "info": (lambda: run([k, "info", self.job], env=env),
                     lambda: run([sqlite, self.db, "select count(*) from Table_GpsPtArray_Point_Array"])),
            "export kml": (lambda: run([k, "export", self.job, "kml", self.out("job.kml")], env=env), None),
        }


def measure(size, reps, only=None):
    """Median wall and CPU seconds of ours and of the reference, and our
    largest peak memory."""
    results = {}
    for name, (ours, ref) in size.cases().items():
        if only and name not in only:
            continue
        times = {"ours": ([], []), "ref": ([], [])}
        peak = 0.0
        for rep in range(reps):
            order = [("ours", ours), ("ref", ref)]
            if rep % 2:
                order.reverse()
            for who, fn in order:
                if fn is None:
                    continue
                wall, cpu, mib = fn()
                times[who][0].append(wall)
                times[who][1].append(cpu)
                if who == "ours":
                    peak = max(peak, mib)
        med = {who: (statistics.median(w), statistics.median(c)) if w else (None, None)
               for who, (w, c) in times.items()}
        results[name] = (med["ours"], med["ref"], peak)
        print(f"  {size.points} points, {name}: done (load {load()})", file=sys.stderr, flush=True)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kvrtk", required=True)
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--small", type=int, default=10_000)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--keep", help="work in this folder and keep it")
    parser.add_argument("--only", action="append", choices=list(TARGETS), help="run only this case (repeatable)")
    args = parser.parse_args()
    for tool in ("cs2cs", "sqlite3", "cat"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed (scripts/bootstrap installs it)")
    kvrtk = os.path.abspath(args.kvrtk)
    folder = args.keep or tempfile.mkdtemp(prefix="kvrtk-commands-")
    env = dict(os.environ, KVRTK_HOME=folder)
    try:
        print(f"kvrtk: {kvrtk}\nmachine: {os.cpu_count()} cores, load at start {load()}")
        sizes = {}
        for points in (args.small, args.points):
            print(f"  making the {points}-point files and job", file=sys.stderr, flush=True)
            size = Size(os.path.join(folder, str(points)), points, kvrtk, env)
            sizes[points] = measure(size, args.reps, args.only)
        big, small = sizes[args.points], sizes[args.small]
        print(f"\n{args.points} points, median of {args.reps} alternating runs (load at end {load()}):")
        print(f"{'command':<17}{'ours cpu':>9}{'ref cpu':>9}{'ratio':>7}{'target':>7}{'ours wall':>10}{'ref wall':>9}"
              f"{'ratio':>7}{'peak MiB':>9}{'per pt 1M/10k':>14}  reference")

        def cell(value, width, digits=3):
            return f"{value:{width}.{digits}f}" if value is not None else f"{'-':>{width}}"

        for name, (target, reference) in TARGETS.items():
            if name not in big:
                continue
            (ours_wall, ours_cpu), (ref_wall, ref_cpu), peak = big[name]
            small_cpu = small[name][0][1]
            linear = (ours_cpu / args.points) / (small_cpu / args.small) if small_cpu else float("nan")
            print(f"{name:<17}{cell(ours_cpu, 9)}{cell(ref_cpu, 9)}"
                  f"{cell(ours_cpu / ref_cpu if ref_cpu else None, 7, 2)}{cell(target, 7, 2)}"
                  f"{cell(ours_wall, 10)}{cell(ref_wall, 9)}{cell(ours_wall / ref_wall if ref_wall else None, 7, 2)}"
                  f"{peak:9.1f}{linear:14.2f}  {reference}")
        if "export kml" in big:
            print(f"\nKML export peak memory at {args.points} points: {big['export kml'][2]:.1f} MiB "
                  f"(target below {KML_MEMORY_TARGET_MB:.0f} MB)")
        print(f"CPU time per point at {args.points} over that at "
              f"{args.small}: target <= {LINEAR_TARGET}")
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
