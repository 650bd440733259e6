"""The Dask driver against `veldra batch`: on the example corpus and on a
generated work directory of a few hundred documents, `python3 -m
veldra.dask` with a local cluster of two worker processes on 127.0.0.1
writes the same Split tree, byte for byte, with the same exit status; and a
worker killed in the middle of a run loses no document.

    dask_test.py BUILD_PYTHON_DIR VELDRA SOURCE_DIR
"""
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

# Set in main(); the cluster's worker processes import this file again.
BUILD_PYTHON = VELDRA = SOURCE = DATA = None

WORDS = ("经济 发展 科学 研究 我们 国家 政府 工作 人民 企业 市场 技术 教育 "
         "北京 上海 中国 世界 今天 明年 已经 正在 需要 提高 建设 改革 "
         "开放 重要 主要 问题 计划 比赛 运动员 冠军 足球 篮球 队员 教练 "
         "实验 数据 结果 系统 方法 网络 公司 银行 投资 增长 百分之 三十 "
         "张明 李华 王芳 记者 报道 表示 认为 的 了 在 和 是 也 都 很").split()


def write_corpus(root, rng):
    """A work directory: GBK documents in four classes (one with a dot in
    its name, one empty), a UTF-8 document among them, and two documents of
    one class whose outputs would have the same name."""
    classes = {"economy": 90, "sports": 80, "news.2008": 70, "empty": 0}
    for name, count in classes.items():
        folder = os.path.join(root, name)
        os.makedirs(folder)
        for k in range(count):
            sentences = []
            for _ in range(rng.randint(3, 25)):
                words = [rng.choice(WORDS) for _ in range(rng.randint(4, 16))]
                sentences.append("".join(words) + rng.choice("。，！？；"))
            text = "\r\n".join("".join(sentences[i:i + 4])
                               for i in range(0, len(sentences), 4))
            if rng.random() < 0.2:
                text += " ABC 123 x-y"
            with open(os.path.join(folder, "doc%03d.txt" % k), "wb") as f:
                f.write(text.encode("gbk"))
    with open(os.path.join(root, "economy", "utf8.txt"), "wb") as f:
        f.write("统一码写的文档，也要分词。".encode("utf-8"))
    with open(os.path.join(root, "sports", "same.txt"), "wb") as f:
        f.write("同名的文档".encode("gbk"))
    with open(os.path.join(root, "sports", "same.TXT"), "wb") as f:
        f.write("同名的另一个文档".encode("gbk"))
    with open(os.path.join(root, "sports", "notes.md"), "wb") as f:
        f.write(b"not a document")


def tree(folder):
    """Every file below `folder`: relative path -> bytes."""
    files = {}
    for dirpath, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def run_batch(work, *options):
    return subprocess.run([VELDRA, "batch", work, "--data", DATA, "--quiet",
                           "--jobs", "2", *options],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=600)


def dask_command(work, *options):
    return [sys.executable, "-m", "veldra.dask", work, "--data", DATA,
            "--quiet", *options]


class DaskTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def expect_same_tree(self, work, options, dask_options=("--workers", "2")):
        split = os.path.join(os.path.dirname(work), "Split")
        batch = run_batch(work, *options)
        expected = tree(split)
        self.assertTrue(expected)
        shutil.rmtree(split)
        run = subprocess.run(dask_command(work, *dask_options, *options),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=600)
        got = tree(split)
        self.assertEqual(run.returncode, batch.returncode,
                         run.stderr.decode(errors="replace")[-3000:])
        self.assertEqual(sorted(got), sorted(expected))
        for name in expected:
            self.assertEqual(got[name], expected[name], name)
        return run

    def test_example_corpus(self):
        work = os.path.join(self.tmp, "work", "corpus")
        shutil.copytree(os.path.join(SOURCE, "examples", "corpus"), work)
        # "07": a mask with a leading zero, which veldra takes as 7.
        for options in ([], ["--tags", "--keep-stop-words", "--stages", "07"]):
            with self.subTest(options=options):
                run = self.expect_same_tree(work, options)
                self.assertEqual(run.returncode, 0)

    def test_generated_work_directory(self):
        work = os.path.join(self.tmp, "work")
        write_corpus(work, random.Random(15))
        run = self.expect_same_tree(work, [])
        # The two documents with one output name: reported, exit 1, as the
        # batch does.
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"same output", run.stderr)
        self.expect_same_tree(work, ["--encoding", "gbk", "--tags"],
                              ("--workers", "2", "--group", "5"))

    def test_adaptive_run(self):
        # Made-up words (a town, a bay, a reactor, a target) in ordinary
        # sentences, over two classes: both passes on the cluster give the
        # batch's tree, its word list included.
        invented = ["曦岚镇", "蓝鳍湾", "氦冷堆", "氚靶"]
        frames = ["今年%s的产量明显增加。", "专家认为%s还有很大潜力。",
                  "记者在%s看到，工人正在忙碌。", "他们研制的%s已经投入使用。",
                  "关于%s的讨论持续了一整天。", "%s项目得到了各方支持。",
                  "大家都说%s很有前途。"]
        work = os.path.join(self.tmp, "work")
        k = 0
        for d in range(12):
            folder = os.path.join(work, "甲" if d % 2 else "乙")
            os.makedirs(folder, exist_ok=True)
            text = ""
            for _ in range(6):
                text += frames[(k * 3) % 7] % invented[(k * 5 + d) % 4]
                k += 1
            with open(os.path.join(folder, "%02d.txt" % d), "wb") as f:
                f.write(text.encode("gbk"))
        run = self.expect_same_tree(work, ["--adapt"])
        self.assertEqual(run.returncode, 0)
        listed = os.path.join(self.tmp, "Split", "discovered-words.txt")
        with open(listed, encoding="utf-8") as f:
            words = [line.split()[0] for line in f if not line.startswith("#")]
        self.assertEqual(sorted(words), sorted(invented))
        # A class folder whose summary would be the list stops the run
        # before the first pass, as the batch stops.
        os.rename(os.path.join(work, "乙"), os.path.join(work, "discovered-words"))
        shutil.rmtree(os.path.join(self.tmp, "Split"))
        for run in (run_batch(work, "--adapt"),
                    subprocess.run(dask_command(work, "--adapt"),
                                   stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=600)):
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertIn(b"rename that class folder", run.stderr)
            self.assertFalse(os.path.exists(listed))

    def test_bad_runs_stop_before_a_cluster_with_one_line(self):
        work = os.path.join(self.tmp, "work")
        write_corpus(work, random.Random(17))
        split = os.path.join(self.tmp, "Split")
        chinese = os.path.join(self.tmp, "words.txt")
        with open(chinese, "w", encoding="utf-8") as f:
            f.write("天气 很多\n好词 5 名词\n")
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            closed_port = s.getsockname()[1]
        cases = [
            # (options, exit status, lines said, what they say)
            (["--scheduler", "tcp://127.0.0.1:%d" % closed_port], 1, 1,
             [b"cannot reach the scheduler"]),
            (["--scheduler", "nonsense"], 2, 1, [b"--scheduler", b"nonsense"]),
            (["--scheduler", "tcp://host"], 2, 1, [b"--scheduler"]),
            (["--data", os.path.join(self.tmp, "nowhere")], 1, 1,
             [b"nowhere"]),
            (["--user-dict", chinese], 2, 2,
             ["words.txt:1: frequency '很多'".encode(),
              "words.txt:2: unknown tag '名词'".encode()]),
            (["--stages", "256"], 2, 1, [b"--stages"]),
            (["--stages", "7x"], 2, 1, [b"--stages"]),
            (["--timeout", "0"], 2, 1, [b"--timeout"]),
        ]
        for options, status, count, says in cases:
            with self.subTest(options=options):
                started = time.monotonic()
                run = subprocess.run(dask_command(work, *options),
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, timeout=120)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(len(run.stderr.splitlines()), count,
                                 run.stderr)
                for needle in says:
                    self.assertIn(needle, run.stderr)
                self.assertLess(time.monotonic() - started, 30)
                self.assertFalse(os.path.exists(split), "Split left behind")

    def test_late_task_and_interruption(self):
        work = os.path.join(self.tmp, "work")
        write_corpus(work, random.Random(18))
        classes = [n for n in os.listdir(work) if n != "empty"]
        split = os.path.join(self.tmp, "Split")
        # Every task is late: the driver gives up on each, and still writes
        # every class summary (with empty lines for what it gave up on).
        run = subprocess.run(dask_command(work, "--workers", "1",
                                          "--timeout", "0.000001"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=600)
        self.assertEqual(run.returncode, 1, run.stderr[-3000:])
        self.assertIn(b"gave up on", run.stderr)
        self.assertNotIn(b"Traceback", run.stderr)
        for name in classes:
            self.assertTrue(os.path.isfile(os.path.join(split, name + ".txt")),
                            name)
        shutil.rmtree(split)
        # Late tasks of the first pass of an adaptive run leave words out
        # of the list: said, and the run fails.
        run = subprocess.run(dask_command(work, "--workers", "1", "--adapt",
                                          "--timeout", "0.000001"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=600)
        self.assertEqual(run.returncode, 1, run.stderr[-3000:])
        self.assertIn(b"gave up gathering words", run.stderr)
        self.assertNotIn(b"Traceback", run.stderr)
        shutil.rmtree(split)
        # Ctrl-C reaches the driver and its workers (one process group, as
        # on a terminal): one line, exit 130.
        driver = subprocess.Popen(dask_command(work, "--workers", "2",
                                               "--group", "1"),
                                  stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE,
                                  start_new_session=True)
        try:
            deadline = time.monotonic() + 300
            while time.monotonic() < deadline and driver.poll() is None:
                if any(name.endswith("_cla.txt")
                       for _, _, names in os.walk(split) for name in names):
                    break
                time.sleep(0.005)
            self.assertIsNone(driver.poll(), "the run ended before Ctrl-C")
            os.killpg(driver.pid, signal.SIGINT)
            out, err = driver.communicate(timeout=300)
        finally:
            if driver.poll() is None:
                os.killpg(driver.pid, signal.SIGKILL)
                driver.wait()
        self.assertEqual(driver.returncode, 130, err[-3000:])
        self.assertEqual(err, b"veldra.dask: interrupted\n")

    def test_killed_worker_loses_no_document(self):
        from distributed import Client, LocalCluster
        work = os.path.join(self.tmp, "work")
        write_corpus(work, random.Random(16))
        split = os.path.join(self.tmp, "Split")
        run_batch(work)
        expected = tree(split)
        shutil.rmtree(split)
        cluster = LocalCluster(n_workers=2, threads_per_worker=1,
                               processes=True, host="127.0.0.1",
                               dashboard_address=None)
        client = Client(cluster, timeout=60)
        try:
            pids = client.run(os.getpid)
            self.assertEqual(len(pids), 2)
            driver = subprocess.Popen(
                dask_command(work, "--scheduler", cluster.scheduler_address,
                             "--group", "1"),
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                # Kill one worker as soon as the first outputs are there.
                deadline = time.monotonic() + 300
                while time.monotonic() < deadline and driver.poll() is None:
                    if any(name.endswith("_cla.txt")
                           for _, _, names in os.walk(split) for name in names):
                        break
                    time.sleep(0.005)
                killed_mid_run = driver.poll() is None
                os.kill(next(iter(pids.values())), signal.SIGKILL)
                out, err = driver.communicate(timeout=600)
            finally:
                if driver.poll() is None:
                    driver.kill()
                    driver.wait()
            self.assertTrue(killed_mid_run, "the run ended before the kill")
            self.assertEqual(driver.returncode, 1, err.decode()[-3000:])
            got = tree(split)
            self.assertEqual(sorted(got), sorted(expected))
            for name in expected:
                self.assertEqual(got[name], expected[name], name)
        finally:
            client.close(timeout=30)
            cluster.close(timeout=30)


def main():
    global BUILD_PYTHON, VELDRA, SOURCE, DATA
    BUILD_PYTHON, VELDRA, SOURCE = sys.argv[1:4]
    DATA = os.path.join(SOURCE, "data")
    sys.path.insert(0, BUILD_PYTHON)
    # The driver and the cluster's worker processes import veldra from here.
    os.environ["PYTHONPATH"] = os.pathsep.join(
        p for p in (BUILD_PYTHON, os.environ.get("PYTHONPATH")) if p)
    try:
        import veldra  # noqa: F401
    except ImportError as e:
        print("skipped: the Python module cannot be imported (%s)" % e)
        return 77
    try:
        import distributed  # noqa: F401
    except ImportError as e:
        print("skipped: Dask's distributed is not installed (%s; "
              "apt-get install python3-distributed)" % e)
        return 77
    result = unittest.main(argv=[sys.argv[0]], verbosity=2, exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
