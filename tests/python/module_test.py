"""The Python module against the command line: cut and tag give the words
and tags `veldra segment` writes for the same lines, from several threads
at once and in other processes after pickling; the caller's mistakes are
Python exceptions naming the argument, file and line, never a crash.

    module_test.py BUILD_PYTHON_DIR VELDRA SOURCE_DIR
"""
import ast
import concurrent.futures
import doctest
import os
import pickle
import pydoc
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import warnings

BUILD_PYTHON, VELDRA, SOURCE = sys.argv[1:4]
DATA = os.path.join(SOURCE, "data")
sys.path.insert(0, BUILD_PYTHON)
try:
    import veldra
except ImportError as e:  # the module is only built with pybind11
    print("skipped: the Python module cannot be imported (%s)" % e)
    sys.exit(77)

# Lines written for these tests: plain text, numbers and Latin words, names,
# characters GBK cannot hold (emoji, Hangul, a rare CJK extension
# character) between Chinese words, blank runs, a long paragraph past the
# longest sentence the pipeline takes, and one long run without any
# punctuation.
LINES = [
    "今天天气很好。",
    "我们在2008年8月8日去北京看了奥运会，票价是100元。",
    "张明和李华在清华大学学习计算机科学。",
    "Veldra 是一个中文分词程序，version 1.0 发布了！",
    "我爱😀北京天安门，한국어也不错。",
    "𠀀字不在字库里 ，  但是   要 原样 输出",
    "  ",
    "",
    "经济发展和科学研究都需要人才。" * 40,
    "我们的工作很重要大家都在努力" * 30,
    "ＡＢＣ全角字母和１２３全角数字",
]


def segment_cli(lines, *options):
    """`veldra segment` on the lines: one list of words per line."""
    text = "".join(line + "\n" for line in lines).encode("utf-8")
    out = subprocess.run(
        [VELDRA, "segment", "--data", DATA, "--encoding", "utf-8",
         "--jobs", "1", *options],
        input=text, stdout=subprocess.PIPE, check=True, timeout=300)
    rows = out.stdout.decode("utf-8").split("\n")
    assert rows[-1] == ""
    return [row.split(" ") if row else [] for row in rows[:-1]]


class SegmenterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.seg = veldra.Segmenter(data=DATA)

    def test_cut_and_tag_match_the_command_line(self):
        for stages in (None, 7):
            seg = self.seg if stages is None else veldra.Segmenter(
                data=DATA, stages=stages)
            options = [] if stages is None else ["--stages", str(stages)]
            words = segment_cli(LINES, *options)
            tagged = segment_cli(LINES, "--tags", *options)
            for line, expected, expected_tagged in zip(LINES, words, tagged):
                with self.subTest(line=line[:30], stages=stages):
                    self.assertEqual(seg.cut(line), expected)
                    self.assertEqual(
                        ["%s/%s" % pair for pair in seg.tag(line)],
                        expected_tagged)
        # Nothing is lost: the words spell the line without its blanks.
        for line in LINES:
            self.assertEqual("".join(self.seg.cut(line)),
                             "".join(line.split()))

    def test_text_of_several_lines_is_cut_line_by_line(self):
        text = "\n".join(LINES[:4])
        self.assertEqual(self.seg.cut(text),
                         sum(segment_cli(LINES[:4]), []))
        self.assertEqual(self.seg.cut_many(LINES),
                         [self.seg.cut(line) for line in LINES])
        self.assertEqual(self.seg.cut_many(iter(["今天", ""])),
                         [self.seg.cut("今天"), []])

    def test_one_segmenter_on_several_threads(self):
        expected = [self.seg.cut(line) for line in LINES]
        failures = []

        def work(k):
            for round_ in range(5):
                for i in range(len(LINES)):
                    line = LINES[(i + k) % len(LINES)]
                    got = self.seg.cut(line)
                    if got != expected[(i + k) % len(LINES)]:
                        failures.append((k, line[:20]))

        threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=300)
        self.assertFalse(any(t.is_alive() for t in threads))
        self.assertEqual(failures, [])

    def test_stop_words(self):
        with open(os.path.join(DATA, "stopwords.txt"), "rb") as f:
            first = f.read().decode("gbk").split()[0]
        self.assertTrue(self.seg.is_stop_word(first))
        self.assertFalse(self.seg.is_stop_word("天安门广场"))
        self.assertFalse(self.seg.is_stop_word("😀"))

    def test_defaults(self):
        self.assertEqual(self.seg.stages, veldra.COMMAND_LINE_STAGES)
        self.assertEqual(self.seg.stages, 255)
        for data in ("/some/where", b"/some/where"):
            self.assertEqual(veldra.find_data(data),
                             ("/some/where", "given as data="))
        # Without data=, the sources are said as a Python caller knows them.
        env = dict(os.environ, VELDRA_DATA="")
        out = subprocess.run(
            [sys.executable, "-c", "import veldra; print(veldra.find_data())"],
            env=dict(env, PYTHONPATH=os.path.abspath(BUILD_PYTHON)),
            cwd=tempfile.gettempdir(),
            stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
        self.assertNotIn("program", out)
        self.assertNotIn("--data", out)

    def test_version_is_the_command_line_s(self):
        out = subprocess.run([VELDRA, "--version"], stdout=subprocess.PIPE,
                             check=True, timeout=60).stdout.decode()
        self.assertEqual(out.split("\n")[0], "veldra " + veldra.__version__)

    def test_help_is_a_tour(self):
        text = pydoc.render_doc(veldra, renderer=pydoc.plaintext)
        for name in veldra.__all__ + ["cut_many", "pickle", "__version__"]:
            self.assertIn(name, text)
        # Its examples hold.
        self.assertEqual(doctest.testmod(veldra).failed, 0)

    def test_stub_covers_every_public_name(self):
        stub = os.path.join(os.path.dirname(veldra.__file__), "__init__.pyi")
        with open(stub, encoding="utf-8") as f:
            tree = ast.parse(f.read())
        names = set()
        members = set()
        for node in tree.body:
            if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
                names.add(node.name)
                self.assertTrue(ast.get_docstring(node), node.name)
            elif isinstance(node, ast.AnnAssign):
                names.add(node.target.id)
            if isinstance(node, ast.ClassDef) and node.name == "Segmenter":
                members = {n.name for n in node.body
                           if isinstance(n, ast.FunctionDef)}
        self.assertLessEqual(set(veldra.__all__) | {"__version__"}, names)
        public = {n for n in dir(veldra.Segmenter) if not n.startswith("_")}
        self.assertLessEqual(public, members)


def loaded_segmenter(seg):
    """In a worker process: which loaded Segmenter an unpickled one is."""
    return os.getpid(), id(seg)


class PickleTest(unittest.TestCase):
    def test_pickles_as_what_it_was_made_from(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "words.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("天气很好 1000 n\n")
            seg = veldra.Segmenter(data=DATA, stages=7, user_dict=path)
            copy = pickle.loads(pickle.dumps(seg))
            self.assertEqual((copy.data, copy.stages, copy.user_dicts),
                             (os.path.abspath(DATA), 7, (path,)))
            self.assertEqual([copy.cut(line) for line in LINES],
                             [seg.cut(line) for line in LINES])
            self.assertIn("天气很好", copy.cut("今天天气很好。"))
            # Loaded once per process: a second unpickling is the same one.
            self.assertIs(pickle.loads(pickle.dumps(seg)), copy)
            self.assertIsNot(pickle.loads(pickle.dumps(
                veldra.Segmenter(data=DATA, stages=5))), copy)

    def test_process_pool(self):
        seg = veldra.Segmenter(data=DATA)
        with concurrent.futures.ProcessPoolExecutor(2) as pool:
            self.assertEqual(list(pool.map(seg.cut, LINES)),
                             [seg.cut(line) for line in LINES])
            seen = {}
            for pid, ident in pool.map(loaded_segmenter, [seg] * 12):
                seen.setdefault(pid, set()).add(ident)
            self.assertTrue(all(len(ids) == 1 for ids in seen.values()), seen)


class UserDictionaryTest(unittest.TestCase):
    def test_user_words_as_the_command_line_adds_them(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "words.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("天气很好 1000 n\n")
            seg = veldra.Segmenter(data=DATA, user_dict=path)
            line = "今天天气很好。"
            expected = segment_cli([line], "--user-dict", path)[0]
            self.assertIn("天气很好", expected)
            self.assertEqual(seg.cut(line), expected)
            self.assertEqual(veldra.Segmenter(data=DATA,
                                              user_dict=[path]).cut(line),
                             expected)


# Documents of a generated corpus: ordinary sentences around made-up words
# (a town, a bay, a reactor, a target) that the data does not hold.
INVENTED = ["曦岚镇", "蓝鳍湾", "氦冷堆", "氚靶"]
FRAMES = ["今年%s的产量明显增加。", "专家认为%s还有很大潜力。",
          "记者在%s看到，工人正在忙碌。", "他们研制的%s已经投入使用。",
          "关于%s的讨论持续了一整天。", "%s项目得到了各方支持。",
          "大家都说%s很有前途。"]


def invented_documents():
    documents, k = [], 0
    for d in range(12):
        text = ""
        for _ in range(6):
            text += FRAMES[(k * 3) % 7] % INVENTED[(k * 5 + d) % 4]
            k += 1
        documents.append(text)
    return documents


class AdaptTest(unittest.TestCase):
    def test_learned_words_are_the_command_line_s(self):
        texts = invented_documents()
        seg = veldra.Segmenter(data=DATA)
        with tempfile.TemporaryDirectory() as tmp:
            words = seg.learn_words(texts)
            self.assertEqual(sorted(w[0] for w in words), sorted(INVENTED))
            for word, tag, occurrences, documents in words:
                self.assertGreaterEqual(documents, 2, word)
                self.assertGreaterEqual(occurrences, documents, word)
            # Each text a document, as each line is for `veldra segment
            # --adapt`: the same list, byte for byte, and the same words.
            listed = os.path.join(tmp, "py.txt")
            adapted = seg.adapted(texts, listed)
            corpus = os.path.join(tmp, "corpus.txt")
            with open(corpus, "w", encoding="utf-8") as f:
                f.write("".join(t + "\n" for t in texts))
            cli_list = os.path.join(tmp, "cli.txt")
            out = subprocess.run(
                [VELDRA, "segment", "--data", DATA, "--adapt",
                 "--discovered-words", cli_list, corpus],
                stdout=subprocess.PIPE, check=True, timeout=300)
            with open(listed, "rb") as a, open(cli_list, "rb") as b:
                self.assertEqual(a.read(), b.read())
            rows = out.stdout.decode("utf-8").split("\n")[:-1]
            self.assertEqual([r.split(" ") for r in rows],
                             adapted.cut_many(texts))
            cut = {w for t in texts for w in adapted.cut(t)}
            self.assertLessEqual(set(INVENTED), cut)
            self.assertEqual(adapted.user_dicts, (listed,))
            # It pickles as its user dictionaries, the list among them.
            self.assertEqual(pickle.loads(pickle.dumps(adapted)).user_dicts,
                             (listed,))
            with self.assertRaises(TypeError):
                seg.learn_words("一个字符串")

    def test_gathered_candidates_carry_their_whole_evidence(self):
        # What the Dask driver's workers send to its client: every count a
        # rule reads, the neighbours on both sides included (each side's
        # slots and others add up to the occurrences).
        from veldra import _veldra
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "a.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("".join(invented_documents()))
            processor = _veldra.DocumentProcessor(DATA, 95, [], "utf-8")
            (nbytes, candidates), = processor.gather(
                [(os.fsencode(path), b"", b"")], True, "utf-8")
            self.assertEqual(nbytes, os.path.getsize(path))
        texts = {c[0].decode("gbk") for c in candidates}
        self.assertLessEqual(set(INVENTED), texts)
        for text, occurrences, whole, edges, places, documents, _, _, \
                left, right in candidates:
            self.assertEqual(documents, 1)
            self.assertLessEqual(whole, edges)
            for side in (left, right):
                self.assertEqual(sum(side[1:8:2]) + side[8], occurrences)
        table = _veldra.CandidateTable()
        table.add_document(candidates)
        self.assertEqual((table.size, table.documents), (len(candidates), 1))


class ErrorTest(unittest.TestCase):
    def test_errors_name_the_file_and_cause(self):
        with tempfile.TemporaryDirectory() as tmp:
            broken = os.path.join(tmp, "broken")
            shutil.copytree(DATA, broken)
            with open(os.path.join(broken, "coreDict.dct"), "r+b") as f:
                f.truncate(100)
            missing_core = os.path.join(tmp, "nocore")
            shutil.copytree(DATA, missing_core)
            os.remove(os.path.join(missing_core, "coreDict.dct"))
            bad_dict = os.path.join(tmp, "bad.txt")
            with open(bad_dict, "w", encoding="utf-8") as f:
                f.write("好词 100 n\n坏词 many n\n")
            # Chinese in a field: every bad line is named, in readable text.
            chinese = os.path.join(tmp, "chinese.txt")
            with open(chinese, "w", encoding="utf-8") as f:
                f.write("天气 很多\n好词 5 名词\n坏词 x\n")
            cases = [
                (dict(data=os.path.join(tmp, "none")), FileNotFoundError,
                 ["none (given as data=)"]),
                (dict(data=missing_core), FileNotFoundError, ["coreDict.dct"]),
                (dict(data=broken), ValueError, ["coreDict.dct"]),
                (dict(data=DATA, user_dict=os.path.join(tmp, "no.txt")),
                 FileNotFoundError, ["user_dict", "no.txt"]),
                (dict(data=DATA, user_dict=bad_dict), ValueError,
                 ["bad.txt:2"]),
                (dict(data=DATA, user_dict=chinese), ValueError,
                 ["chinese.txt:1: frequency '很多'",
                  "chinese.txt:2: unknown tag '名词'", "chinese.txt:3"]),
                (dict(data=DATA, stages=256), ValueError, ["stages", "256"]),
                (dict(data=DATA, stages=2 ** 70), ValueError,
                 ["stages", str(2 ** 70)]),
                (dict(data=DATA, stages=-1), ValueError, ["stages"]),
                (dict(data=DATA, stages="7"), TypeError, ["stages", "str"]),
                (dict(data=DATA, stages=7.0), TypeError, ["stages", "float"]),
                (dict(data=DATA, stages=True), TypeError, ["stages", "bool"]),
                (dict(data=5), TypeError, ["data", "int"]),
                (dict(data=DATA, user_dict=5), TypeError, ["user_dict", "int"]),
                (dict(data=DATA, user_dict=[bad_dict, None]), TypeError,
                 ["user_dict", "NoneType"]),
            ]
            for kwargs, error, needles in cases:
                with self.subTest(kwargs=kwargs):
                    with self.assertRaises(error) as caught:
                        veldra.Segmenter(**kwargs)
                    for needle in needles:
                        self.assertIn(needle, str(caught.exception))

    def test_paths_of_every_kind(self):
        import pathlib
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "words.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("天气很好 1000 n\n")
            for data, user_dict in ((DATA.encode(), path.encode()),
                                    (pathlib.Path(DATA), [pathlib.Path(path)]),
                                    (DATA, (p for p in [path]))):
                with self.subTest(data=type(data).__name__):
                    seg = veldra.Segmenter(data=data, user_dict=user_dict)
                    self.assertIn("天气很好", seg.cut("今天天气很好。"))
                    self.assertEqual(seg.user_dicts, (path,))

    def test_missing_model_files_are_warned_about(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = os.path.join(tmp, "data")
            shutil.copytree(DATA, data)
            for name in ("nr.dct", "wordform.mdl"):
                os.remove(os.path.join(data, name))
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                seg = veldra.Segmenter(data=data)
                veldra.Segmenter(data=data, stages=3)
            messages = [str(w.message) for w in caught]
            self.assertEqual(len(messages), 2, messages)
            self.assertIn("nr.dct", messages[0])
            self.assertIn("wordform.mdl", messages[1])
            self.assertTrue(all(issubclass(w.category,
                                           veldra.MissingModelWarning)
                                for w in caught))
            self.assertEqual(caught[0].filename, __file__)
            self.assertTrue(seg.cut("今天天气很好。"))

    def test_misuse_is_an_error_not_a_crash(self):
        seg = veldra.Segmenter(data=DATA)
        before = seg.cut(LINES[2])
        bare = veldra.Segmenter.__new__(veldra.Segmenter)
        raw = veldra._veldra.Segmenter.__new__(veldra._veldra.Segmenter)
        cases = [
            (lambda: seg.cut(b"bytes"), TypeError),
            (lambda: seg.cut_many(["fine", 3]), TypeError),
            (lambda: seg.cut_many("今天天气"), TypeError),
            (lambda: seg.cut_many(b"bytes"), TypeError),
            (lambda: seg.cut_many(5), TypeError),
            (lambda: seg.__init__(data=DATA), RuntimeError),
            (lambda: bare.cut("今天"), TypeError),
            (lambda: bare.stages, TypeError),
            (lambda: pickle.dumps(bare), TypeError),
            (lambda: raw.cut("今天"), TypeError),
            (lambda: raw.data, TypeError),
        ]
        for call, error in cases:
            with self.assertRaises(error):
                call()
        self.assertIn("without data", repr(bare))
        # The refused second __init__ left the segmenter as it was.
        self.assertEqual((seg.cut(LINES[2]), seg.data), (before, DATA))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
