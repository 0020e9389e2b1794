"""Builds the zarnex package from this repository.

The extension module is built by the repository's CMake project (target
zarnex_python, python/CMakeLists.txt), which links the static libzarnex into
it: the installed package needs nothing of this repository at run time.

    /usr/bin/python3 -m venv --system-site-packages VENV
    VENV/bin/pip install --no-build-isolation --no-deps ./python

Settings through the environment:
    ZARNEX_BUILD_DIR   a build folder of this repository configured with
                       -DZARNEX_BUILD_PYTHON=ON: the module is built there,
                       on the library objects it already holds (what the
                       test command does); without it, a build folder of the
                       package's own (python/build/cmake)
    ZARNEX_BUILD_JOBS  parallel compile jobs (default: the processors)
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def library_version():
    """The library's version, from the project() line of the CMake project."""
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(zarnex\s+VERSION\s+([0-9.]+)", text)
    if not match:
        sys.exit("python/setup.py: no project version in CMakeLists.txt")
    return match.group(1)


class CMakeBuild(build_ext):
    """Builds each extension as a target of the repository's CMake project."""

    def build_extension(self, ext):
        build_dir = os.environ.get("ZARNEX_BUILD_DIR")
        jobs = os.environ.get("ZARNEX_BUILD_JOBS", str(os.cpu_count() or 1))
        if build_dir:
            build_dir = Path(build_dir).resolve()
            cache = build_dir / "CMakeCache.txt"
            if not cache.is_file() or "ZARNEX_BUILD_PYTHON:BOOL=ON" not in cache.read_text():
                sys.exit(f"python/setup.py: {build_dir} is not a build folder "
                         "configured with -DZARNEX_BUILD_PYTHON=ON")
        else:
            build_dir = HERE / "build" / "cmake"
            configure = [
                "cmake", "-S", str(ROOT), "-B", str(build_dir),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DZARNEX_BUILD_PYTHON=ON",
                "-DZARNEX_BUILD_TESTS=OFF",
                f"-DPython_EXECUTABLE={sys.executable}",
            ]
            if shutil.which("ccache"):
                configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                              "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
            subprocess.run(configure, check=True)
        # zarnex._zarnex is the target zarnex_python, zarnex._pdf zarnex_python_pdf.
        module = ext.name.split(".")[-1]
        cmake_target = "zarnex_python" + ("" if module == "_zarnex" else module)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", cmake_target,
                        "-j", jobs], check=True)
        built = list((build_dir / "python").glob(f"{module}.*.so"))
        if len(built) != 1:
            sys.exit(f"python/setup.py: expected one built module in {build_dir / 'python'}, "
                     f"found {[p.name for p in built]}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    name="zarnex",
    version=library_version(),
    description="Zarnex codes: payment orders, invoices and invoice lines "
                "(XML or JSON) to short checksummed codes and back",
    long_description=(HERE / "README.md").read_text(),
    long_description_content_type="text/markdown",
    license="see the repository",
    python_requires=">=3.9",
    package_dir={"": "src"},
    packages=["zarnex"],
    package_data={"zarnex": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("zarnex._zarnex", sources=[]),
                 Extension("zarnex._pdf", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
