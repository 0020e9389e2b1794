"""examples/dask/encode_folder.py on a local cluster of two worker
processes, against the tool's bulk output for each file."""

import subprocess
import sys

from conftest import ROOT

SCRIPT = ROOT / "examples" / "dask" / "encode_folder.py"


def test_dask_folder_gives_the_tools_bulk_output(tool, generate, tmp_path):
    documents = generate(3000).split(b"\n")
    # Blank lines and failing documents among the others, and a second,
    # smaller file; the small block size cuts the first file into several
    # tasks, whose codes must come back in order.
    documents[10:10] = [b"", b"<Pay/>", b"   ", b"<Pay>"]
    (tmp_path / "a.txt").write_bytes(b"\n".join(documents))
    (tmp_path / "b.txt").write_bytes(generate(50, seed=7) + b"not xml\n")
    (tmp_path / "empty.txt").write_bytes(b"")

    run = subprocess.run([sys.executable, str(SCRIPT), str(tmp_path), "--workers=2",
                          "--blocksize=64KiB"], capture_output=True, timeout=300, check=False)
    assert run.returncode == 0, run.stderr.decode()[-3000:]

    for name in ("a", "b", "empty"):
        expected = tool(["--encode", "--lines"], (tmp_path / f"{name}.txt").read_bytes())
        assert (tmp_path / f"{name}.codes").read_bytes() == expected.stdout, name
        assert (tmp_path / f"{name}.errors").read_bytes() == expected.stderr, name
    assert len((tmp_path / "a.codes").read_bytes().split(b"\n")) == 3000 + 1
