"""Shared settings of the package's tests.

The tests run against the installed package (scripts/python-test.sh installs
it into a fresh virtual environment) and compare it with the command-line
tool and the benchmarks' document generator of the same build:
ZARNEX_TOOL and ZARNEX_GENERATE name them; tests that need one are skipped
without it.
"""

import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"


def _program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set")
    return path


@pytest.fixture(scope="session")
def tool():
    """Runs the command-line tool: tool(args, input bytes) -> CompletedProcess."""
    path = _program("ZARNEX_TOOL")

    def run(arguments, data=b""):
        return subprocess.run([path, *arguments], input=data, capture_output=True,
                              check=False)
    return run


@pytest.fixture(scope="session")
def generate():
    """Generated documents, one per line: generate(count, output="xml") -> bytes."""
    path = _program("ZARNEX_GENERATE")

    def run(count, output="xml", seed=1):
        return subprocess.run([path, f"--seed={seed}", f"--count={count}",
                               f"--output={output}"], capture_output=True,
                              check=True).stdout
    return run


def example_files():
    return sorted(EXAMPLES.glob("*.xml"))
