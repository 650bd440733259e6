"""The Python module against the command line: cut and tag give the words
and tags `veldra segment` writes for the same lines, from several threads
at once, and the caller's mistakes are Python exceptions naming the file.

    module_test.py BUILD_PYTHON_DIR VELDRA SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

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
        self.assertEqual(self.seg.stages, 31)
        folder, how = veldra.find_data("/some/where")
        self.assertEqual((folder, how), ("/some/where", "given with --data"))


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
            cases = [
                (dict(data=os.path.join(tmp, "none")), FileNotFoundError,
                 "none (given as data=)"),
                (dict(data=missing_core), FileNotFoundError, "coreDict.dct"),
                (dict(data=broken), ValueError, "coreDict.dct"),
                (dict(data=DATA, user_dict=os.path.join(tmp, "no.txt")),
                 FileNotFoundError, "no.txt"),
                (dict(data=DATA, user_dict=bad_dict), ValueError, "bad.txt:2"),
                (dict(data=DATA, stages=99), ValueError, "99"),
            ]
            for kwargs, error, needle in cases:
                with self.subTest(kwargs=kwargs):
                    with self.assertRaises(error) as caught:
                        veldra.Segmenter(**kwargs)
                    self.assertIn(needle, str(caught.exception))
        seg = veldra.Segmenter(data=DATA)
        with self.assertRaises(TypeError):
            seg.cut(b"bytes")
        with self.assertRaises(TypeError):
            seg.cut_many(["fine", 3])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
