"""The tool, the service and the Python package read the lines of a bulk
input by one rule: the same odd lines give the same outcome, line by line."""

import http.client
import json
import re
import signal
import subprocess
import tempfile

import pytest

import zarnex
from zarnex import _zarnex
from conftest import EXAMPLES, _program

CODE = zarnex.encode((EXAMPLES / "pay-one-off.xml").read_text()).encode()
SEQUENCE = (EXAMPLES / "sequences.txt").read_bytes().split(b"\n")[0]

# One bulk input of odd lines (its lines counted from 1, skipped ones too).
LINES = [
    CODE,
    b"\x01",                              # a control byte alone
    CODE + b"  ",                         # two blanks after the code
    CODE + b"\v",                         # a vertical tab after it
    CODE + b"\f",                         # a form feed
    CODE + b"\t\t",                       # tabs
    CODE + b"\r",                         # CRLF
    b"\xef\xbb\xbf" + CODE,               # a byte order mark
    b"",                                  # an empty line
    b" \t ",                              # blanks only
    b"  " + CODE,                         # leading blanks
    CODE[:10] + b"\xff\xfe" + CODE[10:],  # bytes that are not UTF-8
    b"\x04",                              # the EOT byte
    CODE + b"\r\r",                       # two carriage returns
    b"A" * _zarnex.MAX_BULK_LINE,         # over the limit with its line feed
    CODE,                                 # a last line without its line feed
]
INPUT = b"\n".join(LINES)


def tool_outcomes(tool):
    with tempfile.NamedTemporaryFile(suffix=".jsonl") as report:
        run = tool(["--decode", "--lines", f"--report={report.name}"], INPUT)
        assert run.returncode == 0, run.stderr
        records = [json.loads(line) for line in open(report.name, encoding="utf-8")]
    return {r["line"]: r.get("error", "ok") for r in records if "line" in r}


def service_outcomes():
    serve = _program("ZARNEX_SERVE")
    process = subprocess.Popen([serve, "--port=0", "--threads=1",
                                "--max_bulk_body=80M"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        # The server names its address in its first lines; its few log
        # lines of one request fit in the pipe.
        port = next(int(m.group(1) or m.group(2)) for m in
                    (re.search(r'127\.0\.0\.1:(\d+)/|"port":(\d+)', line)
                     for line in process.stderr) if m)
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        connection.request("POST", "/v1/bulk/decode", INPUT, {"Content-Type": "text/plain"})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        assert response.status == 200, body
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=60)
    records = [json.loads(line) for line in body.splitlines()]
    return {r["line"]: r.get("error", "ok") for r in records}


def python_outcomes():
    numbered = _zarnex.bulk_lines(INPUT)
    decoded = iter(zarnex.decode_many([line for _, line in numbered
                                       if not isinstance(line, zarnex.Error)], to="xml", threads=1))
    results = [line if isinstance(line, zarnex.Error) else next(decoded) for _, line in numbered]
    return {number: result.name if isinstance(result, zarnex.Error) else "ok"
            for (number, _), result in zip(numbered, results)}


def test_the_same_lines_give_the_same_outcomes_everywhere(tool):
    expected = tool_outcomes(tool)
    # The tool's rule: lines of bytes 0x20 or below are skipped, at most two
    # such bytes at the end are dropped, leading blanks are kept.
    bad = "ERROR_BASE32HEX"
    assert expected == {1: "ok", 3: bad, 4: "ok", 5: "ok", 6: bad, 7: "ok", 8: bad, 11: bad,
                        12: bad, 14: bad, 15: "ERROR_STREAM", 16: "ok"}
    assert python_outcomes() == expected
    assert service_outcomes() == expected
