"""The package against the command-line tool of the same build: the same
codes, documents, findings, and python -m zarnex behaving like the tool."""

import subprocess
import sys

import pytest

import zarnex
from conftest import EXAMPLES, example_files


def _lines(data):
    return [line for line in data.split(b"\n") if line]


def test_ten_thousand_generated_documents_give_the_tools_codes(tool, generate):
    documents = generate(10000)
    run = tool(["--encode", "--lines"], documents)
    assert run.returncode == 0 and run.stderr == b""
    codes = [code.decode() for code in _lines(run.stdout)]
    lines = _lines(documents)
    assert len(codes) == len(lines) == 10000

    assert zarnex.encode_many(lines, threads=2) == codes
    # Single calls on every tenth, as text and as bytes.
    assert [zarnex.encode(line.decode()) for line in lines[::10]] == codes[::10]

    # Decoding them back: XML as the tool writes it, JSON, and the JSON
    # lines encoded again.
    xml = tool(["--decode", "--lines"], run.stdout)
    assert zarnex.decode_many(codes, to="xml", threads=2) == [
        line.decode() for line in _lines(xml.stdout)]
    json_run = tool(["--decode", "--lines", "--json"], run.stdout)
    json_lines = [line.decode() for line in _lines(json_run.stdout)]
    assert zarnex.decode_many(codes[:2000], to="json") == json_lines[:2000]
    assert zarnex.encode_many(json_lines[:2000], form="json") == codes[:2000]


def test_field_sequences_give_the_tools_codes(tool, generate):
    sequences = generate(2000, output="sequence")
    run = tool(["--sequence", "--lines"], sequences)
    expected = [line.decode() for line in _lines(run.stdout)]
    assert zarnex.encode_many(_lines(sequences), form="sequence") == expected


BAD_DOCUMENTS = [
    "<Pay><Payments><Payment><Amount>x</Amount></Payment></Payments></Pay>",
    "<Pay/>",
    "<Pay>",
    "not a document",
    (EXAMPLES / "invoice.xml").read_text().replace("<TaxAmount>", "<TaxAmount>9", 1),
    (EXAMPLES / "pay-one-off.xml").read_text().replace("</Payment>", "<Extra/></Payment>", 1),
]


@pytest.mark.parametrize("strict", [False, True])
@pytest.mark.parametrize("document", BAD_DOCUMENTS + [p.read_text() for p in example_files()])
def test_check_gives_the_tools_findings(tool, document, strict):
    arguments = ["--check"] + (["--strict"] if strict else [])
    run = tool(arguments, document.encode())
    findings = zarnex.check(document, strict=strict)
    listed = [str(finding) for finding in findings]
    problems = sum(f.severity == "problem" for f in findings)
    assert run.stdout.decode().split("\n")[:-2] == listed
    assert run.returncode == (findings[0].code & 0xFF if problems else 0)


def test_check_of_json_gives_the_tools_findings(tool):
    document = '{"type":"Pay","Payments":[{"Amount":"x","CurrencyCode":"EUR"},{}]}'
    run = tool(["--check", "--json", "--strict"], document.encode())
    listed = [str(f) for f in zarnex.check(document, strict=True)]
    assert run.stdout.decode().split("\n")[:-2] == listed and listed


def _module(arguments, data=b""):
    return subprocess.run([sys.executable, "-m", "zarnex", *arguments], input=data,
                          capture_output=True, check=False)


def _pay_code():
    return zarnex.encode((EXAMPLES / "pay-one-off.xml").read_text()).encode()


CLI_CASES = [
    (["--encode"], (EXAMPLES / "invoice.xml").read_bytes()),
    (["-e", "-i"], (EXAMPLES / "invoice.xml").read_bytes()),
    (["-e", "-i"], (EXAMPLES / "pay-standing-order.xml").read_bytes()),
    (["--encode", "--json"], (EXAMPLES / "json" / "credit-note.json").read_bytes()),
    (["--encode", "--strict"], (EXAMPLES / "pay-one-off.xml").read_bytes()),
    (["--encode"], b"<Pay/>"),
    (["--encode"], b"<Pay>"),
    (["--decode"], b"00"),
    (["--decode"], b"not a code"),
    (["--decode"], _pay_code() + b"\n"),
    (["--decode", "--json"], _pay_code()),
    (["--encode", "--input=/nonexistent/file"], b""),
    (["--encode"], b"\x04"),
    (["--check"], BAD_DOCUMENTS[0].encode()),
    (["--check"], (EXAMPLES / "invoice.xml").read_bytes()),
    (["--check", "--lines", "--strict"], b"\n".join(d.replace("\n", " ").encode()
                                                    for d in BAD_DOCUMENTS + [""])),
    (["-e", "-l", "--threads=2"], b"<Pay/>\n\nzzz\n" + (EXAMPLES / "sequences.txt").read_bytes()),
    (["--encode", "--lines"], b"\n".join(p.read_bytes().replace(b"\n", b" ")
                                         for p in example_files()) + b"\n<Pay/>\n\n"),
    (["-s", "-l", "-i"], (EXAMPLES / "sequences.txt").read_bytes()),
    (["--bogus"], b""),
]


@pytest.mark.parametrize("arguments,data", CLI_CASES, ids=lambda v: str(v)[:40])
def test_python_m_zarnex_behaves_like_the_tool(tool, arguments, data):
    expected = tool(arguments, data)
    got = _module(arguments, data)
    assert got.returncode == expected.returncode
    if expected.returncode == 1:  # a wrong option: the usage texts differ
        return
    assert got.stdout == expected.stdout
    assert got.stderr == expected.stderr


def test_python_m_zarnex_decodes_what_it_encodes(tool):
    code = _module(["--encode"], (EXAMPLES / "invoice.xml").read_bytes()).stdout
    for arguments in (["--decode"], ["--decode", "--json"]):
        got = _module(arguments, code)
        assert got.returncode == 0
        assert got.stdout == tool(arguments, code).stdout
    assert _module([f"--decode={code.decode()}"]).stdout == tool(["--decode"], code).stdout
