"""Zarnex codes from Python.

A Zarnex code is a short base32hex text that carries a whole payment order
(Pay), invoice (Invoice, ProformaInvoice, CreditNote, DebitNote,
AdvanceInvoice) or list of invoice lines (InvoiceItems), checksummed and
compressed. This package turns documents, written as XML, as JSON or as a
dict in the JSON form, into codes and codes back into documents:

    >>> import zarnex
    >>> code = zarnex.encode(open("examples/pay-one-off.xml").read())
    >>> zarnex.decode(code)["type"]
    'Pay'

Every call runs in the library with the interpreter's lock released, so
Python threads run in parallel; encode_many and decode_many run a whole list
on threads of the library's own. Failures raise zarnex.Error, whose
subclasses name each error (zarnex.InvalidValueError, zarnex.ChecksumError,
...); arguments of the wrong type raise TypeError.
"""

import json
import math
from dataclasses import dataclass
from decimal import Decimal
from typing import (Any, Dict, Iterable, List, Literal, Mapping, NamedTuple, Optional, Tuple,
                    Union, overload)

from . import _errors
from ._errors import Error
from . import _zarnex

__version__: str = _zarnex.version()
"""The library's version ("2.1.0"), which is also the package's."""

Document = Union[str, bytes, bytearray, memoryview, Mapping[str, Any]]
"""A document: XML text or bytes, JSON text, a field-sequence line, or a
dict in the JSON form."""

InputForm = Optional[Literal["xml", "json", "sequence"]]
OutputForm = Literal["dict", "xml", "json"]
QrLevel = Literal["L", "M", "Q", "H"]
Code = Union[str, bytes]

_FORMS = {None: _zarnex.GUESS, "xml": 0, "json": 1, "sequence": 2}
_OUTPUTS = {"dict": 1, "xml": 0, "json": 1}
_LEVELS = {"L": 0, "M": 1, "Q": 2, "H": 3}
_KINDS = {(0, 0): "Pay", (1, 0): "Invoice", (1, 1): "ProformaInvoice", (1, 2): "CreditNote",
          (1, 3): "DebitNote", (1, 4): "AdvanceInvoice", (2, 0): "InvoiceItems"}

# The exception classes, one per error name, as attributes of the package:
# zarnex.InvalidValueError, zarnex.Base32hexError, ...
globals().update({cls.__name__: cls for cls in _errors.BY_NAME.values()})
ERRORS: Dict[str, type] = dict(_errors.BY_NAME)
"""The exception class of each error name ("ERROR_CHECKSUM": ChecksumError)."""


def _form(form: InputForm) -> int:
    try:
        return _FORMS[form]
    except (KeyError, TypeError):
        raise ValueError(f"form must be 'xml', 'json', 'sequence' or None, not {form!r}") from None


def _output(to: OutputForm) -> int:
    try:
        return _OUTPUTS[to]
    except (KeyError, TypeError):
        raise ValueError(f"to must be 'dict', 'xml' or 'json', not {to!r}") from None


def _flag(name: str, value: bool) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


# The largest value an option of the library's C calls holds (a C int).
_INT_MAX = 2**31 - 1


def _int_option(name: str, value: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not -_INT_MAX <= value <= _INT_MAX:
        raise OverflowError(f"{name} {value} is out of range")
    return value


def _threads(threads: int) -> int:
    _int_option("threads", threads)
    if threads < 0:
        raise ValueError("threads must be 0 (one per processor) or more")
    return threads


def _number(value: Union[Decimal, float]) -> str:
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError(f"a document cannot hold the number {value!r}")
        value = Decimal(repr(value))
    if not value.is_finite():
        raise ValueError(f"a document cannot hold the number {value!r}")
    return format(value, "f")


def _write(value: Any, out: List[str]) -> None:
    if value is None:
        out.append("null")
    elif value is True or value is False:
        out.append("true" if value else "false")
    elif isinstance(value, str):
        out.append(json.dumps(value, ensure_ascii=False))
    elif isinstance(value, int):
        out.append(str(int(value)))
    elif isinstance(value, (Decimal, float)):
        out.append(_number(value))
    elif isinstance(value, Mapping):
        out.append("{")
        for i, (key, item) in enumerate(value.items()):
            if not isinstance(key, str):
                raise TypeError(f"member names must be str, not {type(key).__name__}")
            if i:
                out.append(",")
            out.append(json.dumps(key, ensure_ascii=False))
            out.append(":")
            _write(item, out)
        out.append("}")
    elif isinstance(value, (list, tuple)):
        out.append("[")
        for i, item in enumerate(value):
            if i:
                out.append(",")
            _write(item, out)
        out.append("]")
    else:
        raise TypeError(f"a document cannot hold a value of type {type(value).__name__}")


def to_json(document: Mapping[str, Any]) -> str:
    """The JSON text of a document held as a dict (the form decode() gives).

    Amounts may be Decimal (as decode() gives them), int or float; a
    Decimal or float is written with its exact decimal digits, never in
    exponent form. Raises TypeError for a value no document holds.
    """
    out: List[str] = []
    _write(document, out)
    return "".join(out)


def _document(document: Any, form: InputForm) -> Tuple[Any, int]:
    if isinstance(document, Mapping):
        if form not in (None, "json"):
            raise TypeError(f"a dict is a document in the JSON form, not form={form!r}")
        return to_json(document), 1
    return document, _form(form)


@overload
def encode(document: Document, *, form: InputForm = None, invoice_id: Literal[False] = False,
           strict: bool = False) -> str: ...
@overload
def encode(document: Document, *, form: InputForm = None, invoice_id: Literal[True],
           strict: bool = False) -> Tuple[str, str]: ...
def encode(document, *, form=None, invoice_id=False, strict=False):
    """Encodes a document into a Zarnex code.

    document:   XML (str or bytes; bytes keep the encoding the XML
                declaration names), a JSON text, a field-sequence line, or a
                dict in the JSON form (as decode() gives it)
    form:       "xml", "json" or "sequence"; None guesses it: a dict is
                JSON, a text starting with "<" XML, with "{" JSON, with a
                digit a field sequence
    invoice_id: give the pair (InvoiceID, code) instead of the code; a
                document without an InvoiceID then fails
                (NullPointerError)
    strict:     refuse what the default reading skips (unknown or repeated
                elements, unknown flag words) and check dates, IBANs, BICs,
                currency and country codes and decimal places (XML and JSON)

    Raises a subclass of zarnex.Error for a document that cannot be read or
    breaks a rule (the first problem found, as the command-line tool
    reports it), TypeError for a document of another type.
    """
    text, code = _document(document, form)
    return _zarnex.encode(text, code, _flag("invoice_id", invoice_id), _flag("strict", strict))


def _one_line(code: Code) -> Code:
    # A code read from a file or a line keeps its line end: one is taken
    # off, as the service takes it off.
    if isinstance(code, str):
        return code[:-2] if code.endswith("\r\n") else code[:-1] if code.endswith("\n") else code
    if isinstance(code, bytes):
        return code[:-2] if code.endswith(b"\r\n") else code[:-1] if code.endswith(b"\n") else code
    return code


@overload
def decode(code: Code, *, to: Literal["dict"] = "dict") -> Dict[str, Any]: ...
@overload
def decode(code: Code, *, to: Literal["xml", "json"]) -> str: ...
def decode(code, *, to="dict"):
    """Decodes a Zarnex code into its document (one line end after it is
    taken off).

    to: "dict" (default): the document in the JSON form as a dict, its
        numbers exact: decimal.Decimal for those with a fraction, int for
        whole ones (encode() takes the dict back and gives the same code);
        "xml": one line of XML text; "json": one line of JSON text.

    The amounts the code does not carry (totals, line amounts) are computed
    again. Raises a subclass of zarnex.Error for a code that cannot be read
    (Base32hexError, ChecksumError, CompressionError, ...).
    """
    output = _output(to)
    text = _zarnex.decode(_one_line(code), output)
    return json.loads(text, parse_float=Decimal) if to == "dict" else text


@dataclass(frozen=True)
class Finding:
    """One finding of check(): a problem (what encode() refuses) or a
    warning (what it accepts but a person should look at).

    path:     the element it concerns, from below the root: in XML
              "Payments/Payment[2]/Amount", in JSON "Payments[2].Amount";
              "(document)" for the document as a whole
    line:     the XML line, 0 for JSON and when unknown
    name:     the error name ("ERROR_INVALID_VALUE"); "warning" for a warning
    subject:  the element name, or the message's sentence
    message:  the error text without its name
    severity: "problem" or "warning"
    code:     the error code, 0 for a warning
    """

    path: str
    line: int
    name: str
    subject: str
    message: str
    severity: Literal["problem", "warning"]
    code: int

    def __str__(self) -> str:
        """The finding as the tool's --check prints it: PATH:LINE: NAME: message."""
        text = self.path + (f":{self.line}" if self.line > 0 else "")
        text += f": {self.name}: {self.message}"
        text = text.rstrip("\n ")
        return text.replace("\n", " ").replace("\r", " ")


def check(document: Document, *, form: InputForm = None, strict: bool = False) -> List[Finding]:
    """Reads a document and lists every finding without encoding it.

    First the problems, in document order of the elements they concern,
    then the warnings (elements the default reading drops, amounts of an
    invoice that do not add up; with strict=True those are problems). An
    empty list: the document encodes, and nothing in it needs a look.
    form and strict as for encode(). Raises TypeError only, for a document
    of another type: every problem of the document is a finding.
    """
    text, code = _document(document, form)
    return [Finding(path, line, name, subject, message, "warning" if warning else "problem",
                    status)
            for path, line, status, name, subject, message, warning
            in _zarnex.check(text, code, _flag("strict", strict))]


class Header(NamedTuple):
    """The header of a code: its document's type (0 Pay, 1 Invoice,
    2 InvoiceItems), version (0) and sub-kind (for invoices 0 Invoice,
    1 ProformaInvoice, 2 CreditNote, 3 DebitNote, 4 AdvanceInvoice)."""

    type: int
    version: int
    sub_kind: int

    @property
    def kind(self) -> str:
        """The document kind: "Pay", "Invoice", "CreditNote", "InvoiceItems", ..."""
        return _KINDS.get((self.type, self.sub_kind), "unknown")


def decode_header(code: Code) -> Header:
    """The header of a code, read without decompressing it.

    Raises a subclass of zarnex.Error for a code too short, outside the
    alphabet, or whose header names no document kind.
    """
    return Header(*_zarnex.header(_one_line(code)))


def _qr(code: Code, image: int, level: QrLevel, module_size: int, margin: int) -> bytes:
    try:
        level_value = _LEVELS[level]
    except (KeyError, TypeError):
        raise ValueError(f"level must be 'L', 'M', 'Q' or 'H', not {level!r}") from None
    return _zarnex.render_qr(_one_line(code), image, level_value, _int_option("module_size", module_size),
                             _int_option("margin", margin))


def qr_svg(code: Code, *, level: QrLevel = "M", module_size: int = 4,
           margin: int = 4) -> bytes:
    """The code as a QR symbol in SVG (the bytes of the file the tool's --qr writes).

    level:       error correction "L", "M" (default), "Q" or "H" (about
                 7, 15, 25, 30 %)
    module_size: pixels per module, 1 to 64
    margin:      white quiet zone in modules, 0 to 64

    Raises QrError for a text outside the code's alphabet, too long for a
    symbol, or a size or margin out of range.
    """
    return _qr(code, 0, level, module_size, margin)


def qr_png(code: Code, *, level: QrLevel = "M", module_size: int = 4,
           margin: int = 4) -> bytes:
    """The code as a QR symbol in PNG (the file's bytes); options as for qr_svg()."""
    return _qr(code, 1, level, module_size, margin)


def _items(values: Any, what: str) -> Iterable[Any]:
    if isinstance(values, (str, bytes, bytearray, Mapping)):
        raise TypeError(f"{what} must be an iterable of documents, not one "
                        f"{type(values).__name__}")
    return values


def encode_many(documents: Iterable[Document], *, form: InputForm = None,
                invoice_id: bool = False, strict: bool = False,
                threads: int = 0) -> List[Union[str, Tuple[str, str], Exception]]:
    """Encodes many documents on threads of the library, in one call.

    Gives one item per document, in input order: its code (or with
    invoice_id its pair (InvoiceID, code)), or the exception object that
    encode() would raise for it (a zarnex.Error, or TypeError for an item
    of another type); nothing is raised for one document. threads: 0 (the
    default) for one per processor. The interpreter's lock is released
    while the documents are encoded; an iterable is read in chunks.
    """
    form_code = _form(form)
    if form not in (None, "json"):
        convert = _refuse_dict(form)
    else:
        convert = to_json
    return _zarnex.encode_many(_items(documents, "documents"), form_code,
                               _flag("invoice_id", invoice_id), _flag("strict", strict),
                               _threads(threads), convert)


def _refuse_dict(form: str):
    def refuse(document: Any) -> str:
        raise TypeError(f"a dict is a document in the JSON form, not form={form!r}")
    return refuse


def decode_many(codes: Iterable[Union[str, bytes]], *, to: OutputForm = "dict",
                threads: int = 0) -> List[Any]:
    """Decodes many codes on threads of the library, in one call.

    Gives one item per code, in input order: its document (as decode()
    gives it with the same to), or the exception object decode() would
    raise for it. threads as for encode_many().
    """
    output = _output(to)
    results = _zarnex.decode_many(_items(codes, "codes"), output, _threads(threads))
    if to == "dict":
        loads = json.JSONDecoder(parse_float=Decimal).decode
        results = [loads(r) if isinstance(r, str) else r for r in results]
    return results


class ScannedSymbol(NamedTuple):
    """A QR symbol found by scan(): its page (from 1; 1 for an image), the
    top-left corner of its box in pixels (of the image, or of the page at
    the scan's dpi), the text it holds, whether that is a Zarnex code, and
    its document (as decode() gives it with the scan's to) or the exception
    object of why there is none (a code that does not decode, a symbol
    that holds no code: ScanError)."""
    page: int
    x: int
    y: int
    text: str
    is_code: bool
    document: Any
    error: Optional[Error]


class ScanResult(NamedTuple):
    """What scan() found in a file: the pages looked at (1 for an image) and
    the symbols, by page, then rows top to bottom, left to right."""
    pages: int
    symbols: List[ScannedSymbol]


def _scan_value(value: Any, to: OutputForm) -> Union[ScanResult, Error]:
    if isinstance(value, Error):
        return value
    pages, symbols = value
    loads = json.JSONDecoder(parse_float=Decimal).decode if to == "dict" else None
    return ScanResult(pages, [ScannedSymbol(page, x, y, text, is_code,
                                            loads(doc) if loads and doc is not None else doc,
                                            error)
                              for page, x, y, text, is_code, doc, error in symbols])


def _dpi(dpi: int) -> int:
    if isinstance(dpi, bool) or not isinstance(dpi, int):
        raise TypeError(f"dpi must be an int, not {type(dpi).__name__}")
    if not 72 <= dpi <= 1200:
        raise ValueError("dpi must be from 72 to 1200")
    return dpi


def scan(data: Union[bytes, bytearray, memoryview], *, to: OutputForm = "dict", dpi: int = 300,
         retry: bool = True, threads: int = 1) -> ScanResult:
    """Reads the QR symbols of a PNG or JPEG image or a PDF file (its bytes,
    told by their content) and decodes those that hold Zarnex codes.

    to: the documents' form, as for decode(); dpi: the resolution PDF pages
    are read at (positions are given in its pixels); retry: look again
    (inverted, enlarged, another threshold) where a symbol was seen but not
    read; threads: the threads that read the pages of a PDF file (0: one
    per processor). Raises ScanError for a file that cannot be read or holds
    no symbol, TypeError for data that is not bytes.
    """
    value = _scan_value(_zarnex.scan(data, _output(to), _dpi(dpi), _flag("retry", retry),
                                     _threads(threads)), to)
    if isinstance(value, Error):
        raise value
    return value


def scan_many(files: Iterable[Union[bytes, bytearray, memoryview]], *, to: OutputForm = "dict",
              dpi: int = 300, retry: bool = True,
              threads: int = 0) -> List[Union[ScanResult, Error]]:
    """Scans many files on threads of the library, in one call, each file on
    one thread (one page's images per thread at a time).

    Gives one item per file, in input order: its ScanResult, or the
    exception object scan() would raise for it. threads: 0 (default) for
    one per processor.
    """
    results = _zarnex.scan_many(_items(files, "files"), _output(to), _dpi(dpi), _flag("retry", retry),
                                _threads(threads))
    return [_scan_value(r, to) for r in results]


_PAGES = {"first": 1, "last": -1, "new": 0}


def _box_input(document: Any, code: Optional[Union[str, bytes]], form: InputForm
               ) -> Tuple[bytes, bool, int]:
    """The bytes the stamping calls take: of a code, or of a document."""
    if (document is None) == (code is None):
        raise TypeError("give either a document or code=")
    if code is not None:
        if not isinstance(code, (str, bytes)):
            raise TypeError(f"code must be str or bytes, not {type(code).__name__}")
        return (code.encode() if isinstance(code, str) else code), True, 0
    text, form_code = _document(document, form)
    if isinstance(text, str):
        text = text.encode("utf-8", "surrogateescape")
    elif isinstance(text, (bytearray, memoryview)):
        text = bytes(text)
    elif not isinstance(text, bytes):
        raise TypeError(f"document must be str, bytes or a dict, not {type(text).__name__}")
    if form_code == _zarnex.GUESS:
        first = text.lstrip()[:1]
        form_code = 1 if first == b"{" else 2 if first.isdigit() else 0
    return text, False, form_code


def _raised(outcome: Tuple[int, bytes, str, str, str, str]) -> bytes:
    status, pdf, text, name, subject, message = outcome
    if status != 0:
        raise _errors._from_result(status, text, name, subject, message, None)
    return pdf


def stamp(pdf: Union[bytes, bytearray, memoryview], document: Document = None, *,
          code: Optional[Union[str, bytes]] = None, form: InputForm = None,
          strict: bool = False, page: Union[int, str] = "first",
          at: Union[str, Tuple[float, float]] = "auto", size: float = 0,
          read_back: bool = True, allow_signed: bool = False) -> bytes:
    """Puts the payment box of a document (or of code=) onto a page of a PDF.

    The box holds the code's QR symbol as vector paths and, as text, the
    amount, account, due date, variable symbol and InvoiceID. The rest of
    the file is kept; the stamped page is read back before the file is given.

    pdf:       the PDF file's bytes
    page:      "first", "last", "new" (a page appended) or a number from 1
    at:        "auto" (the lowest free room on the page) or (x, y): the box's
               lower-left corner in millimetres from the page's lower-left
               corner
    size:      the symbol's side in millimetres; 0 for the default (30 mm,
               more for a larger symbol; modules of at least 0.5 mm)
    read_back: read the stamped symbol back (slower, on by default)
    allow_signed: stamp a file with digital signatures (breaking them)

    Raises PdfError for a PDF that cannot be stamped (not a PDF, damaged
    beyond repair, encrypted, signed, no such page, no free room), the
    document's or code's own error otherwise. Runs with the interpreter's
    lock released.
    """
    if not isinstance(pdf, (bytes, bytearray, memoryview)):
        raise TypeError(f"pdf must be bytes, not {type(pdf).__name__}")
    data, is_code, form_code = _box_input(document, code, form)
    if isinstance(page, str):
        if page not in _PAGES:
            raise ValueError(f"page must be 'first', 'last', 'new' or a number, not {page!r}")
        page_number = _PAGES[page]
    elif isinstance(page, int) and not isinstance(page, bool) and page >= 1:
        page_number = page
    else:
        raise ValueError(f"page must be 'first', 'last', 'new' or a number from 1, not {page!r}")
    if at == "auto":
        auto, x, y = True, 0.0, 0.0
    else:
        try:
            x, y = (float(v) for v in at)
        except (TypeError, ValueError):
            raise ValueError(f"at must be 'auto' or (x, y) in millimetres, not {at!r}") from None
        auto = False
    from . import _pdf
    return _raised(_pdf.call(bytes(pdf), data, {
        "is_code": is_code, "form": form_code, "strict": _flag("strict", strict), "page": page_number,
        "auto_place": auto, "x_mm": x, "y_mm": y, "size_mm": float(size),
        "read_back": _flag("read_back", read_back), "allow_signed": _flag("allow_signed", allow_signed)}))


def slip(document: Document = None, *, code: Optional[Union[str, bytes]] = None,
         form: InputForm = None, strict: bool = False, size: float = 0,
         paper: Literal["A4", "A6"] = "A4", read_back: bool = True) -> bytes:
    """A one-page PDF (A4, or A6 for a sticker) holding the payment box of a
    document (or of code=) alone; as stamp() otherwise."""
    if paper not in ("A4", "A6"):
        raise ValueError(f"paper must be 'A4' or 'A6', not {paper!r}")
    data, is_code, form_code = _box_input(document, code, form)
    from . import _pdf
    return _raised(_pdf.call(None, data, {
        "is_code": is_code, "form": form_code, "strict": _flag("strict", strict), "size_mm": float(size),
        "read_back": _flag("read_back", read_back), "a6": paper == "A6"}))


__all__ = ["encode", "decode", "check", "decode_header", "qr_svg", "qr_png", "encode_many",
           "decode_many", "scan", "scan_many", "ScanResult", "ScannedSymbol", "stamp", "slip",
           "to_json", "Finding", "Header", "Error", "ERRORS", "__version__"]
__all__ += [cls.__name__ for cls in _errors.BY_NAME.values()]


def __dir__() -> List[str]:
    # The package's own names, not the modules and types it imports.
    return sorted(__all__)
