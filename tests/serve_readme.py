#!/usr/bin/python3
"""Runs the curl examples of the README's section on zarnex-serve, as they
are written, against the built server on a free loopback port, and checks
each line's exit status, HTTP status and body against the tool's own output
for the same input, so that the README cannot drift from the service.

    serve_readme.py ZARNEX_SERVE ZARNEX_TOOL SOURCE_DIR

The lines run in a temporary folder where examples/ and build/ lead to the
source tree and the server's build folder, with $s the server's address,
$code a code and the files of "Five minutes" that they name (code.png,
codes.txt) made there as that section makes them.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The server is started as the end-to-end test starts it (same arguments).
from serve_e2e import SERVE, SOURCE, TOOL, start_server, stop_server  # noqa: E402

# Each curl call writes its HTTP status and answer type to standard error.
CURL = "curl() { /usr/bin/curl -w '%{stderr}%{http_code} %{content_type}\\n' \"$@\"; }\n"


def tool(*args, data=b""):
    result = subprocess.run([TOOL, *args], input=data, capture_output=True, check=True,
                            timeout=60)
    return result.stdout.decode()


def readme_commands():
    """The commands of the fenced block that sets s=, continued lines joined."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        blocks = re.findall(r"^```sh\n(.*?)^```", f.read(), re.S | re.M)
    block = next(b for b in blocks if b.startswith("s="))
    commands, pending = [], ""
    for line in block.splitlines():
        if not pending and (not line.strip() or line.startswith("#")):
            continue
        pending += line + "\n"
        if not line.rstrip().endswith(("\\", "|")):
            commands.append(pending.strip())
            pending = ""
    return commands


def decoded(code):
    return json.loads(tool("--decode", "--json", data=code.encode()))


def expect(condition, what):
    if not condition:
        raise AssertionError(what)


def check_answer(command, body, folder, code):
    """Checks the body of one README command against the tool's output."""
    if "/v1/encode" in command and "application/json" in command:
        answer = json.loads(body)
        path = os.path.join(SOURCE, "examples/json/invoice.json")
        expected = tool("--encode", "--json", "--strict", data=open(path, "rb").read())
        expect(answer["code"] == expected, "encode as JSON: %r" % answer)
        expect(answer["InvoiceID"] == decoded(expected)["InvoiceID"], "InvoiceID: %r" % answer)
    elif "/v1/encode" in command:
        path = os.path.join(SOURCE, "examples/invoice.xml")
        expect(body == tool("--encode", data=open(path, "rb").read()), "encode: " + body)
    elif "/v1/decode" in command:
        expect(json.loads(body) == decoded(code), "decode: " + body)
    elif "/v1/qr" in command:
        with open(os.path.join(folder, "code.svg")) as f:
            svg = f.read()
        expected = os.path.join(folder, "expected.svg")
        tool("--encode", "--qr=" + expected, "--qr_format=svg", "--qr_level=Q",
             "--qr_module=6", "--qr_margin=4", data=tool("--decode", data=code.encode()).encode())
        expect(body == "" and svg == open(expected).read(), "qr: the SVG differs from the tool's")
    elif "/v1/check" in command:
        expect(json.loads(body) == {"status": 0, "findings": []}, "check: " + body)
    elif "/v1/scan" in command:
        answer = json.loads(body)
        expect(answer["pages"] == 1 and len(answer["symbols"]) == 1, "scan: " + body)
        symbol = answer["symbols"][0]
        expect(symbol["text"] == code and symbol["document"] == decoded(code), "scan: " + body)
    elif "/v1/stamp" in command:
        with open(os.path.join(folder, "stamped.pdf"), "rb") as f:
            stamped = f.read()
        expected = os.path.join(folder, "expected.pdf")
        with open(os.path.join(SOURCE, "examples/invoice.xml"), "rb") as f:
            tool("--encode", "--stamp=" + os.path.join(SOURCE, "examples/invoice.pdf"),
                 "--stamp_page=last", "--output=" + expected, data=f.read())
        expect(body == "" and stamped == open(expected, "rb").read(),
               "stamp: the PDF file differs from the tool's")
    elif "/v1/bulk/encode" in command:
        documents = tool("--decode", "--json", "--lines", data=month_codes(folder).encode())
        codes = tool("--encode", "--json", "--lines", data=documents.encode()).split()
        answer = [json.loads(line) for line in body.splitlines()]
        expect(codes and [a["code"] for a in answer] == codes,
               "bulk encode: %d answers, %d codes from the tool" % (len(answer), len(codes)))
    elif "/v1/bulk/decode" in command:
        codes = month_codes(folder).split()
        answer = [json.loads(line) for line in body.splitlines()]
        expect(codes and [a["document"] for a in answer] == [decoded(c) for c in codes],
               "bulk decode: " + body[:200])
    elif "/health" in command:
        expect(body.startswith('{"status":"ok"') and "zarnex_http_requests_total{" in body
               and '"openapi":' in body, "health, metrics, openapi: " + body[:200])
    else:
        raise AssertionError("no check for the README line: " + command)


def month_codes(folder):
    """The codes of codes.txt, its third column."""
    with open(os.path.join(folder, "codes.txt")) as f:
        return "".join(line.split("\t")[2] for line in f)


def make_files(folder):
    """The files of the README's "Five minutes", made as it makes them."""
    os.symlink(os.path.join(SOURCE, "examples"), os.path.join(folder, "examples"))
    os.symlink(os.path.dirname(os.path.abspath(SERVE)), os.path.join(folder, "build"))
    with open(os.path.join(SOURCE, "examples/invoice.xml"), "rb") as f:
        code = tool("--encode", "--qr=" + os.path.join(folder, "code.png"), data=f.read())
    subprocess.run("ls examples/*.xml > month.txt && build/zarnex --encode --invoice_id "
                   "--lines --paths --input=month.txt --output=codes.txt", shell=True,
                   cwd=folder, check=True)
    return code


def main():
    commands = readme_commands()
    process, port, log = start_server()
    failures = []
    try:
        with tempfile.TemporaryDirectory() as folder:
            code = make_files(folder)
            environment = dict(os.environ, s="http://127.0.0.1:%d" % port, code=code)
            for command in commands:
                if command.startswith("s="):
                    # The address of the README is the default one; the
                    # server here listens on a free port.
                    expect(command == "s=http://127.0.0.1:8080", "address line: " + command)
                    continue
                run = subprocess.run(["/bin/bash", "-e", "-o", "pipefail", "-c", CURL + command],
                                     cwd=folder, env=environment, capture_output=True,
                                     timeout=60)
                answers = run.stderr.decode().splitlines()
                try:
                    expect(run.returncode == 0, "exit status %d" % run.returncode)
                    expect(len(answers) == command.count("curl ") and
                           all(a.startswith("200 ") for a in answers), "answers %r" % answers)
                    check_answer(command, run.stdout.decode(), folder, code)
                except (AssertionError, KeyError, ValueError) as e:
                    failures.append("%s\n  -> %s" % (command, e))
    finally:
        stop_server(process, log)
    for failure in failures:
        print("FAIL:", failure)
    print("%d README lines run, %d failed" % (len(commands), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
