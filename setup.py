"""The build step behind `pip install .` (see pyproject.toml).

The compiled part veldra._veldra is built by the project's own CMake build
(target _veldra only, without tests, dialog or benchmarks) in
build/temp.*/cmake, or in the CMake build folder named by $VELDRA_BUILD_DIR
when one is already configured (no second build of the engine). The
package holds python/veldra and, as veldra/data, the data in data/, where
the module finds it after installing.
"""
import os
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"project\(veldra\b[^)]*\bVERSION\s+([0-9.]+)",
                          f.read())
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(veldra ... VERSION x)")
    return found.group(1)


class CMakeBuild(build_ext):
    """Builds veldra._veldra with CMake and copies it where setuptools
    packs it."""

    def build_extension(self, ext):
        build_dir = os.environ.get("VELDRA_BUILD_DIR")
        if build_dir:
            build_dir = os.path.abspath(build_dir)
            if not os.path.isfile(os.path.join(build_dir, "CMakeCache.txt")):
                raise RuntimeError("VELDRA_BUILD_DIR=%s is not a configured "
                                   "CMake build folder" % build_dir)
        else:
            build_dir = os.path.join(os.path.abspath(self.build_temp), "cmake")
            self.configure(build_dir)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(
            len(os.sched_getaffinity(0)))
        subprocess.run(["cmake", "--build", build_dir, "--target", "_veldra",
                        "-j", jobs], check=True)
        suffix = sysconfig.get_config_var("EXT_SUFFIX")
        built = os.path.join(build_dir, "python", "veldra", "_veldra" + suffix)
        if not os.path.isfile(built):
            raise RuntimeError(
                "%s was not built: the CMake build in %s is for another "
                "Python (or was configured without pybind11-dev and "
                "python3-dev)" % (built, build_dir))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)

    def configure(self, build_dir):
        command = ["cmake", "-S", ROOT, "-B", build_dir,
                   "-DCMAKE_BUILD_TYPE=Release",
                   "-DPython3_EXECUTABLE=" + sys.executable,
                   "-DVELDRA_BUILD_TESTS=OFF", "-DVELDRA_BUILD_GUI=OFF",
                   "-DVELDRA_BUILD_BENCH=OFF"]
        if shutil.which("ninja") and not os.path.isfile(
                os.path.join(build_dir, "CMakeCache.txt")):
            command += ["-G", "Ninja"]
        subprocess.run(command, check=True)


setup(
    version=project_version(),
    packages=["veldra", "veldra.data"],
    package_dir={"veldra": "python/veldra", "veldra.data": "data"},
    package_data={"veldra": ["*.pyi", "py.typed"], "veldra.data": ["*"]},
    ext_modules=[Extension("veldra._veldra", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
