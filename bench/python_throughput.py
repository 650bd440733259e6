#!/usr/bin/python3
"""Throughput of the Python module's cut_many against `veldra segment` at
the same number of threads, on the raw text of an annotated corpus.

    bench/python_throughput.py [--runs 3] [--build build/release] CORPUS

The corpus ("id/m  word/tag ...", GBK) loses its line ids, tags, brackets
and spaces, as bench/throughput.sh --strip-tags makes it, and is written
as UTF-8, one line per corpus line. Then, per thread count (1 and 2), each
command runs --runs times as a process of its own, start to end (loading
the data included):
  veldra segment --encoding utf-8 --jobs N  <text >/dev/null
  python3: Segmenter(), the text read and split into lines, cut_many over
           N equal shares of the lines on N threads.
Printed: the medians of wall time and CPU time (user + system), characters
per second, and the ratio python / command line (above 1: Python is
faster). Timing on a shared machine is noisy: compare the ratios.
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

PYTHON_RUN = r"""
import sys, threading, veldra
seg = veldra.Segmenter(data=sys.argv[2])
with open(sys.argv[1], encoding="utf-8") as f:
    lines = f.read().split("\n")
jobs = int(sys.argv[3])
share = (len(lines) + jobs - 1) // jobs
words = [0] * jobs
def work(k):
    words[k] = sum(map(len, seg.cut_many(lines[k * share:(k + 1) * share])))
threads = [threading.Thread(target=work, args=(k,)) for k in range(jobs)]
for t in threads: t.start()
for t in threads: t.join()
print(sum(words))
"""


def strip_tags(corpus):
    with open(corpus, "rb") as f:
        raw = f.read().replace(b"\r", b"")
    out = []
    for line in raw.split(b"\n"):
        line = re.sub(rb"^[0-9]{8}-[0-9-]+/m +", b"", line)
        line = re.sub(rb"/[A-Za-z]+", b"", line)
        line = re.sub(rb"\]\w*|\[| +", b"", line)
        if line:
            out.append(line.decode("gbk", "replace"))
    return "\n".join(out) + "\n"


def timed(command, stdin=None):
    """Wall and CPU seconds of one run of `command`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL,
                   check=True)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("corpus")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--data", default="data")
    args = parser.parse_args()
    veldra = os.path.join(args.build, "app", "veldra")
    env_path = os.path.join(args.build, "python")
    os.environ["PYTHONPATH"] = env_path
    text = strip_tags(args.corpus)
    chars = len(text) - text.count("\n")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "text.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print("text: %d lines, %d characters, %d bytes UTF-8" % (
            text.count("\n"), chars, os.path.getsize(path)))
        for jobs in (1, 2):
            cli, py = [], []
            for _ in range(args.runs):
                with open(path, "rb") as stdin:
                    cli.append(timed([veldra, "segment", "--data", args.data,
                                      "--encoding", "utf-8", "--jobs",
                                      str(jobs)], stdin=stdin))
                py.append(timed([sys.executable, "-c", PYTHON_RUN, path,
                                 args.data, str(jobs)]))
            for name, runs in (("veldra segment", cli), ("cut_many", py)):
                wall = statistics.median(r[0] for r in runs)
                cpu = statistics.median(r[1] for r in runs)
                print("%d thread%s  %-15s wall %6.2f s  cpu %6.2f s  "
                      "%7.0f chars/s" % (jobs, " " if jobs == 1 else "s", name,
                                         wall, cpu, chars / wall))
            ratio = (statistics.median(r[0] for r in cli) /
                     statistics.median(r[0] for r in py))
            cpu_ratio = (statistics.median(r[1] for r in cli) /
                         statistics.median(r[1] for r in py))
            print("%d thread%s  cut_many / veldra segment: %.2f (wall), "
                  "%.2f (cpu)" % (jobs, " " if jobs == 1 else "s", ratio,
                                  cpu_ratio))


if __name__ == "__main__":
    main()
