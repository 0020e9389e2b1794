"""python -m zarnex: the command-line tool's common cases from Python.

    python -m zarnex --encode [--json] [--strict] [--invoice_id] < document
    python -m zarnex --decode [--json] < code
    python -m zarnex --sequence < field-sequence line
    python -m zarnex --check [--json] [--strict] < document
    python -m zarnex --encode --lines [--threads=N] < one document per line

Options, input, output, error lines and exit status are those of the tool:
the result goes to standard output (a single result without a line end, one
line per input line with --lines), each error as one line to standard
error; the status is 0, 1 for a wrong option, or the error's code (254 for
ERROR_NULL_POINTER). In bulk mode the status is 0 whatever the lines gave.
--input=PATH and --output=PATH replace the standard streams; --encode=TEXT,
--decode=CODE and --sequence=LINE take the input from the option.
"""

import sys
from typing import BinaryIO, List, Optional, Sequence

import zarnex
from zarnex import _zarnex

USAGE = """usage: python -m zarnex MODE [OPTIONS]
modes:
  -e, --encode[=DOCUMENT]   a document (XML, or JSON with --json) to its code
  -d, --decode[=CODE]       a code to its document (XML, or JSON with --json)
  -s, --sequence[=LINE]     a field-sequence line to its code
  --check                   list the document's problems and warnings
options:
  -l, --lines               one input per line (bulk mode)
  -i, --invoice_id          write the InvoiceID and a tab before each code
  --json                    JSON documents instead of XML
  --strict                  strict reading (--encode, --check)
  --threads=N               bulk mode on N threads (0: one per processor)
  --input=PATH, --output=PATH   instead of standard input and output
  -h, --help, -v, --version
"""

_SHORT = {"-e": "--encode", "-d": "--decode", "-s": "--sequence", "-l": "--lines",
          "-i": "--invoice_id", "-h": "--help", "-v": "--version"}
_MODES = ("--encode", "--decode", "--sequence", "--check")
_FLAGS = ("--lines", "--invoice_id", "--json", "--strict")
_VALUED = ("--threads", "--input", "--output")


class Settings:
    def __init__(self) -> None:
        self.mode: Optional[str] = None
        self.value: Optional[str] = None  # the input given with the mode
        self.flags: set = set()
        self.threads = 1
        self.input: Optional[str] = None
        self.output: Optional[str] = None


def _usage_error(text: str) -> int:
    sys.stderr.write(f"python -m zarnex: {text}\n{USAGE}")
    return 1


def _parse(arguments: Sequence[str], settings: Settings) -> Optional[int]:
    """Fills settings; returns an exit status when the run ends here."""
    for argument in arguments:
        name, equals, value = argument.partition("=")
        name = _SHORT.get(name, name)
        if name in ("--help", "--version") and not equals:
            sys.stdout.write(USAGE if name == "--help" else f"zarnex {zarnex.__version__}\n")
            return 0
        if name in _MODES:
            if settings.mode is not None:
                return _usage_error("only one of --encode, --decode, --sequence and --check")
            if equals and name == "--check":
                return _usage_error("--check takes no value")
            settings.mode = name
            settings.value = value if equals else None
        elif name in _FLAGS and not equals:
            settings.flags.add(name)
        elif name in _VALUED and equals:
            if name == "--threads":
                if not value.isdigit():
                    return _usage_error(f"--threads needs a number, not {value!r}")
                settings.threads = int(value)
            elif name == "--input":
                settings.input = value
            else:
                settings.output = value
        else:
            return _usage_error(f"unknown option {argument!r}")
    if settings.mode is None:
        return _usage_error("no mode given")
    if "--strict" in settings.flags and settings.mode in ("--decode", "--sequence"):
        return _usage_error("--strict goes with --encode and --check only")
    return None


def _read(settings: Settings) -> bytes:
    """The input: the option's value, or a file or standard input up to its
    end or an EOT byte."""
    if settings.value is not None:
        return settings.value.encode("utf-8", "surrogateescape")
    if settings.input is not None:
        with open(settings.input, "rb") as f:
            data = f.read()
    else:
        data = sys.stdin.buffer.read()
    end = data.find(b"\x04")
    return data if end < 0 else data[:end]


def _status(error: zarnex.Error) -> int:
    return error.code & 0xFF


def _single(settings: Settings, data: bytes, out: BinaryIO) -> int:
    json_form = "--json" in settings.flags
    try:
        if settings.mode == "--decode":
            # The whole input is the code, as the tool reads it: a line end
            # after it is outside the alphabet (zarnex.decode() would take
            # one off, as the service does).
            result = _zarnex.decode(data, 1 if json_form else 0)
        else:
            form = "sequence" if settings.mode == "--sequence" else (
                "json" if json_form else "xml")
            result = zarnex.encode(data, form=form, invoice_id="--invoice_id" in settings.flags,
                                   strict="--strict" in settings.flags)
            if isinstance(result, tuple):
                result = "\t".join(result)
    except zarnex.Error as error:
        sys.stderr.write(f"{error}\n")
        return _status(error)
    out.write(result.encode("utf-8", "surrogateescape"))
    return 0


def _check(settings: Settings, data: bytes, out: BinaryIO) -> int:
    form = "json" if "--json" in settings.flags else "xml"
    # (prefix, document): with --lines each finding starts with its line's
    # number, blank lines counted.
    inputs = [(b"", data)]
    if "--lines" in settings.flags:
        inputs = [(b"%d: " % number, line) for number, line in _zarnex.bulk_lines(data)]
    problems = warnings = status = 0
    for prefix, document in inputs:
        # A line over the limit is refused as a problem of its own.
        findings = ([zarnex.Finding("(document)", 0, document.name, document.subject,
                                    document.message, "problem", document.code)]
                    if isinstance(document, zarnex.Error) else
                    zarnex.check(document, form=form, strict="--strict" in settings.flags))
        for finding in findings:
            out.write(prefix + str(finding).encode("utf-8", "replace") + b"\n")
            if finding.severity == "warning":
                warnings += 1
            else:
                problems += 1
                status = status or finding.code & 0xFF
    line = f"{problems} problem{'' if problems == 1 else 's'}"
    if warnings:
        line += f", {warnings} warning{'' if warnings == 1 else 's'}"
    out.write(line.encode() + b"\n")
    return status


def _lines(settings: Settings, data: bytes, out: BinaryIO) -> int:
    # The line rule of every bulk input, the tool's.
    numbered = _zarnex.bulk_lines(data)
    lines = [line for _, line in numbered if not isinstance(line, zarnex.Error)]
    invoice_id = "--invoice_id" in settings.flags
    json_form = "--json" in settings.flags
    if settings.mode == "--decode":
        results: List = zarnex.decode_many(lines, to="json" if json_form else "xml",
                                           threads=settings.threads)
    else:
        form = "sequence" if settings.mode == "--sequence" else ("json" if json_form else "xml")
        results = zarnex.encode_many(lines, form=form, invoice_id=invoice_id,
                                     strict="--strict" in settings.flags,
                                     threads=settings.threads)
    # A line over the limit has its error in its place, in input order.
    read = iter(results)
    results = [line if isinstance(line, zarnex.Error) else next(read) for _, line in numbered]
    for result in results:
        if isinstance(result, Exception):
            out.flush()
            sys.stderr.write(f"{result}\n")
            continue
        if isinstance(result, tuple):
            result = "\t".join(result)
        out.write(result.encode("utf-8", "surrogateescape") + b"\n")
    return 0


def main(arguments: Optional[Sequence[str]] = None) -> int:
    settings = Settings()
    status = _parse(sys.argv[1:] if arguments is None else arguments, settings)
    if status is not None:
        return status
    try:
        data = _read(settings)
    except OSError as error:
        sys.stderr.write(f"ERROR_STREAM: Cannot read input file '{settings.input}': "
                         f"{error.strerror}. \n")
        return 12
    out = open(settings.output, "wb") if settings.output else sys.stdout.buffer
    try:
        if settings.mode == "--check":
            return _check(settings, data, out)
        if "--lines" in settings.flags:
            return _lines(settings, data, out)
        return _single(settings, data, out)
    finally:
        out.flush()
        if settings.output:
            out.close()


if __name__ == "__main__":
    sys.exit(main())
