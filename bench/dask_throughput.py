#!/usr/bin/python3
"""Documents per second of `python3 -m veldra.dask` with 1 and 2 local
worker processes against `veldra batch --jobs 1/2` on the same generated
work directory, and the Dask cost of one task.

    bench/dask_throughput.py [--docs 600] [--runs 3] [--build build/release]

Each configuration runs --runs times; the medians are printed. Two
figures per run: the wall time of the whole command (for Dask: starting
the local cluster, loading the data in every worker, closing) and the
run's own time as the command reports it (from its first document to its
last summary; for the batch this includes loading the data once); and the
CPU time of the command and every process it started (the cluster's
included), which the load of a shared machine disturbs less. The
per-task cost comes from one worker with one document per task against
one worker with the default groups: (time(1 per task) - time(groups)) /
(tasks(1 per task) - tasks(groups)).

Timing on a shared machine is noisy: compare the ratios.
"""
import argparse
import os
import random
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WORDS = ("经济 发展 科学 研究 我们 国家 政府 工作 人民 企业 市场 技术 教育 "
         "北京 上海 中国 世界 今天 明年 已经 正在 需要 提高 建设 改革 开放 "
         "重要 主要 问题 计划 比赛 运动员 冠军 足球 篮球 队员 教练 实验 数据 "
         "结果 系统 方法 网络 公司 银行 投资 增长 张明 李华 王芳 记者 报道 "
         "表示 认为 的 了 在 和 是 也 都 很").split()

RUN_LINE = re.compile(rb"(\d+) documents, (\d+) bytes in ([0-9.]+) s")


def write_work_dir(root, docs, rng):
    classes = ["economy", "science", "sports", "culture"]
    for k in range(docs):
        folder = os.path.join(root, classes[k % len(classes)])
        os.makedirs(folder, exist_ok=True)
        sentences = []
        for _ in range(rng.randint(10, 40)):
            words = [rng.choice(WORDS) for _ in range(rng.randint(4, 16))]
            sentences.append("".join(words) + rng.choice("。，！？；"))
        with open(os.path.join(folder, "doc%05d.txt" % k), "wb") as f:
            f.write("\r\n".join(sentences).encode("gbk"))


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command, env):
    start = time.monotonic()
    cpu = cpu_seconds()
    out = subprocess.run(command, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env, timeout=1800)
    wall = time.monotonic() - start
    cpu = cpu_seconds() - cpu
    if out.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command),
                                    out.stderr.decode(errors="replace")))
    match = RUN_LINE.search(out.stdout)
    return (wall, float(match.group(3)), int(match.group(1)),
            int(match.group(2)), cpu)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--docs", type=int, default=600)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default="build/release")
    args = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(args.build)
    veldra = os.path.join(build, "app", "veldra")
    data = os.path.join(source, "data")
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(
        p for p in (os.path.join(build, "python"), env.get("PYTHONPATH")) if p)

    tmp = tempfile.mkdtemp()
    try:
        work = os.path.join(tmp, "work")
        write_work_dir(work, args.docs, random.Random(11))
        dask = [sys.executable, "-m", "veldra.dask", work, "--data", data]
        group = max(1, min(16, args.docs // 8))
        configs = [
            ("batch --jobs 1", [veldra, "batch", work, "--data", data,
                                "--jobs", "1"]),
            ("batch --jobs 2", [veldra, "batch", work, "--data", data,
                                "--jobs", "2"]),
            ("dask, 1 worker", dask + ["--workers", "1"]),
            ("dask, 2 workers", dask + ["--workers", "2"]),
            ("dask, 1 worker, 1 document a task",
             dask + ["--workers", "1", "--group", "1"]),
        ]
        results = {}
        for run in range(args.runs):
            for name, command in configs:
                shutil.rmtree(os.path.join(tmp, "Split"), ignore_errors=True)
                results.setdefault(name, []).append(timed(command, env))
        docs = results["batch --jobs 1"][0][2]
        megabytes = results["batch --jobs 1"][0][3] / 1e6
        print("%d documents, %.2f MB, %d runs each (medians); default "
              "task: %d documents" % (docs, megabytes, args.runs, group))
        print("%-36s %9s %9s %11s %11s %9s" % (
            "", "wall s", "run s", "docs/s wall", "docs/s run", "CPU s"))
        medians = {}
        for name, _ in configs:
            wall = statistics.median(r[0] for r in results[name])
            run = statistics.median(r[1] for r in results[name])
            cpu = statistics.median(r[4] for r in results[name])
            medians[name] = (wall, run)
            print("%-36s %9.2f %9.2f %11.0f %11.0f %9.2f" % (
                name, wall, run, docs / wall, docs / run, cpu))
        b1, b2 = medians["batch --jobs 1"][1], medians["batch --jobs 2"][1]
        d1, d2 = medians["dask, 1 worker"][1], medians["dask, 2 workers"][1]
        print("run-time ratios: dask 1 worker / batch 1 job %.2f, dask 2 / "
              "batch 2 %.2f; speed-up 1->2: batch %.2f, dask %.2f" % (
                  d1 / b1, d2 / b2, b1 / b2, d1 / d2))
        tasks_groups = -(-docs // group)
        per_task = (medians["dask, 1 worker, 1 document a task"][1] - d1) / (
            docs - tasks_groups)
        print("cost of one task: %.2f ms" % (per_task * 1000))
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
