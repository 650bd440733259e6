"""The recipes of docs/python.md, run as they are written: every ```python
block is a script of its own, run with the module from the build and the
shipped data. A recipe whose libraries are not installed is skipped with
its name and what to install.

    recipes_test.py BUILD_PYTHON_DIR SOURCE_DIR
"""
import ast
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD_PYTHON, SOURCE = (os.path.abspath(p) for p in sys.argv[1:3])
DOC = os.path.join(SOURCE, "docs", "python.md")
# Debian's package for a module a recipe imports.
PACKAGES = {"sklearn": "python3-sklearn", "pandas": "python3-pandas",
            "dask": "python3-dask", "distributed": "python3-distributed"}


def recipes():
    """(heading, code) of every ```python block of the document."""
    with open(DOC, encoding="utf-8") as f:
        text = f.read()
    found = []
    for match in re.finditer(r"^```python\n(.*?)^```$", text, re.S | re.M):
        heading = re.findall(r"^#+ (.*)$", text[:match.start()], re.M)[-1]
        found.append((heading, match.group(1)))
    return found


def missing_modules(code):
    names = set()
    for node in ast.walk(ast.parse(code)):
        if isinstance(node, ast.Import):
            names.update(a.name.split(".")[0] for a in node.names)
        elif isinstance(node, ast.ImportFrom) and node.module:
            names.add(node.module.split(".")[0])
    return sorted(n for n in names if n != "veldra"
                  and importlib.util.find_spec(n) is None)


class RecipesTest(unittest.TestCase):
    def test_every_recipe_runs(self):
        found = recipes()
        self.assertTrue(found, "no ```python block in " + DOC)
        env = dict(os.environ, VELDRA_DATA=os.path.join(SOURCE, "data"),
                   PYTHONPATH=BUILD_PYTHON)
        for heading, code in found:
            with self.subTest(recipe=heading):
                missing = missing_modules(code)
                if missing:
                    self.skipTest("%s: needs %s" % (heading, ", ".join(
                        PACKAGES.get(m, m) for m in missing)))
                with tempfile.TemporaryDirectory() as tmp:
                    script = os.path.join(tmp, "recipe.py")
                    with open(script, "w", encoding="utf-8") as f:
                        f.write(code)
                    run = subprocess.run(
                        [sys.executable, script], cwd=tmp, env=env,
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, timeout=600)
                self.assertEqual(run.returncode, 0,
                                 run.stderr.decode(errors="replace")[-3000:])
                self.assertTrue(run.stdout.strip())
                # A recipe says nothing on stderr: no warning, no traceback.
                self.assertEqual(run.stderr.decode(errors="replace"), "")


if __name__ == "__main__":
    sys.path.insert(0, BUILD_PYTHON)
    try:
        import veldra  # noqa: F401
    except ImportError as e:
        print("skipped: the Python module cannot be imported (%s)" % e)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
