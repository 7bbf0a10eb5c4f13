"""Builds the extension vorn._vorn with the project's CMake, configured for the module alone
(no tests, tool, demo or benchmarks), for the interpreter that runs this build.

VORN_WHEEL_BUILD_DIR names the directory for setuptools' and CMake's build trees (default
build-wheel/); CMAKE_BUILD_PARALLEL_LEVEL the number of compile jobs (default: all cores)."""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(os.environ.get("VORN_WHEEL_BUILD_DIR") or os.path.join(ROOT, "build-wheel"))


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(vorn VERSION ([0-9.]+)", f.read()).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        tree = os.path.join(BUILD, "cmake")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "-S", ROOT, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                        f"-DPython3_EXECUTABLE={sys.executable}", "-DVORN_BUILD_PYTHON=ON",
                        "-DVORN_BUILD_TESTS=OFF", "-DVORN_BUILD_TOOLS=OFF",
                        "-DVORN_BUILD_DEMO=OFF", "-DVORN_BUILD_BENCH=OFF",
                        "-DCMAKE_RULE_MESSAGES=OFF", "-DCMAKE_TARGET_MESSAGES=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", tree, "--target", "vorn_python", "-j", jobs],
                       check=True)
        built = glob.glob(os.path.join(tree, "python", "vorn", "_vorn*.so"))
        if len(built) != 1:
            raise RuntimeError(f"CMake built {built or 'no extension'} in {tree}/python/vorn")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


os.makedirs(BUILD, exist_ok=True)
setup(
    version=version(),
    package_dir={"": "python"},
    packages=["vorn"],
    package_data={"vorn": ["*.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("vorn._vorn")],
    cmdclass={"build_ext": BuildWithCMake},
    options={"build": {"build_base": BUILD}, "egg_info": {"egg_base": BUILD}},
)
