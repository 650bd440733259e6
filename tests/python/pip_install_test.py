"""`pip install .` as a user does it from a checkout, in a fresh virtual
environment made with --system-site-packages, no package index: the
package, its compiled part and its data land in the environment, and from
a folder without data `import veldra; veldra.Segmenter()` loads the data
installed with it and cuts as `veldra segment` does.

The compiled part is taken from this build folder ($VELDRA_BUILD_DIR, see
setup.py): the install builds nothing a second time.

    pip_install_test.py BUILD_DIR VELDRA SOURCE_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD, VELDRA, SOURCE = sys.argv[1:4]
LINE = "他说，今天的天气很好。"
# What setup.py reads from a checkout.
CHECKOUT = ["CMakeLists.txt", "pyproject.toml", "setup.py", "python/veldra",
            "data", "docs/python.md"]

PROBE = r"""
import json, sys, veldra
seg = veldra.Segmenter()
json.dump({"file": veldra.__file__, "version": veldra.__version__,
           "data": veldra.find_data(), "words": seg.cut(sys.argv[1])},
          sys.stdout)
"""


def run(command, **kwargs):
    return subprocess.run(command, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=600, **kwargs)


class PipInstallTest(unittest.TestCase):
    def test_install_into_a_fresh_environment(self):
        with tempfile.TemporaryDirectory() as tmp:
            checkout = os.path.join(tmp, "checkout")
            for part in CHECKOUT:
                source = os.path.join(SOURCE, part)
                target = os.path.join(checkout, part)
                if os.path.isdir(source):
                    shutil.copytree(source, target)
                else:
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    shutil.copyfile(source, target)
            venv = os.path.join(tmp, "venv")
            made = run([sys.executable, "-m", "venv", "--system-site-packages",
                        venv])
            self.assertEqual(made.returncode, 0, made.stdout.decode())
            python = os.path.join(venv, "bin", "python")
            env = {k: v for k, v in os.environ.items()
                   if k not in ("PYTHONPATH", "VELDRA_DATA")}
            env.update(VELDRA_BUILD_DIR=BUILD, PIP_NO_INDEX="1",
                       PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1")
            pip = run([python, "-m", "pip", "install", "--no-build-isolation",
                       checkout], env=env, cwd=tmp)
            self.assertEqual(pip.returncode, 0, pip.stdout.decode()[-5000:])

            elsewhere = os.path.join(tmp, "elsewhere")
            os.mkdir(elsewhere)
            env.pop("VELDRA_BUILD_DIR")
            probe = run([python, "-c", PROBE, LINE], env=env, cwd=elsewhere)
            self.assertEqual(probe.returncode, 0, probe.stdout.decode())
            got = json.loads(probe.stdout)
            package = os.path.dirname(got["file"])
            self.assertTrue(package.startswith(venv), got["file"])
            self.assertEqual(got["data"], [os.path.join(package, "data"),
                                           "installed with the module"])
            for name in ("coreDict.dct", "wordform.mdl", "README.md"):
                self.assertTrue(os.path.isfile(
                    os.path.join(package, "data", name)), name)
            for name in ("__init__.pyi", "py.typed", "dask.py"):
                self.assertTrue(os.path.isfile(os.path.join(package, name)),
                                name)
            cli = subprocess.run(
                [VELDRA, "segment", "--data", os.path.join(SOURCE, "data"),
                 "--encoding", "utf-8"], input=(LINE + "\n").encode(),
                stdout=subprocess.PIPE, check=True, timeout=300)
            self.assertEqual(got["words"], cli.stdout.decode().split())
            version = subprocess.run([VELDRA, "--version"],
                                     stdout=subprocess.PIPE, check=True,
                                     timeout=60).stdout.decode()
            self.assertEqual("veldra " + got["version"],
                             version.split("\n")[0])


if __name__ == "__main__":
    if not os.path.isdir(os.path.join(BUILD, "python", "veldra")):
        print("skipped: the Python module is not built here (needs "
              "pybind11-dev and python3-dev)")
        sys.exit(77)
    for module in ("venv", "ensurepip"):
        try:
            __import__(module)
        except ImportError:
            print("skipped: Python's %s is not installed (apt-get install "
                  "python3-venv)" % module)
            sys.exit(77)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
