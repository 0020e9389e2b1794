"""Every error name raises its own subclass of zarnex.Error, with its parts."""

import base64
import lzma
import pickle
import struct
import zlib

import pytest

import zarnex
from conftest import EXAMPLES

PAY = (EXAMPLES / "pay-one-off.xml").read_text()
SEQUENCE = (EXAMPLES / "sequences.txt").read_text().split("\n")[0]


def sealed(payload_text, header=b"\x00\x00", crc=None, stream=None):
    """A code made here, bit by bit: header, payload length, raw LZMA1 of the
    CRC-32 and the field sequence; crc and stream replace the right ones."""
    data = payload_text.encode()
    payload = struct.pack("<I", zlib.crc32(data) if crc is None else crc) + data
    if stream is None:
        stream = lzma.compress(payload, format=lzma.FORMAT_RAW, filters=[
            {"id": lzma.FILTER_LZMA1, "lc": 3, "lp": 0, "pb": 2, "dict_size": 1 << 17}])
    envelope = header + struct.pack("<H", len(payload)) + stream
    return base64.b32hexencode(envelope).decode().rstrip("=")


def field_sequence():
    # The field sequence of the first example line: its values after the prefix.
    return SEQUENCE.split("\t", 2)[2]


def test_a_sealed_code_of_our_own_decodes():
    # The helper builds real codes, so the failures below come from the one
    # part each of them breaks.
    assert zarnex.decode(sealed(field_sequence()))["type"] == "Pay"


CASES = {
    "ERROR_NULL_POINTER": (lambda: zarnex.encode(
        (EXAMPLES / "pay-standing-order.xml").read_text(), invoice_id=True), "InvoiceID"),
    "ERROR_BASE32HEX": (lambda: zarnex.decode("00092000agervbd2"), "Invalid base32hex string."),
    "ERROR_CHECKSUM": (lambda: zarnex.decode(sealed(field_sequence(), crc=12345)), None),
    "ERROR_COMPRESSION": (lambda: zarnex.decode(sealed(field_sequence(),
                                                       stream=b"\xff" * 40)), None),
    "ERROR_INVALID_VALUE": (lambda: zarnex.encode("<Pay/>"), "Payments"),
    "ERROR_BAD_FORMAT": (lambda: zarnex.encode("7\t0\tx", form="sequence"), None),
    "ERROR_SEQUENCE_LIMIT_EXCEEDED": (lambda: zarnex.encode(PAY.replace(
        "</Payment>", "<PaymentNote>" + "x" * 140 + "</PaymentNote></Payment>", 1).replace(
        "<Payments>", "<Payments>" + 5 * PAY[PAY.index("<Payment>"):PAY.index("</Payment>")
                                             + len("</Payment>")], 1)), None),
    "ERROR_UNKNOWN_DOCUMENT": (lambda: zarnex.decode("00"), None),
    "ERROR_XML": (lambda: zarnex.encode("<Pay>"), None),
    "ERROR_QR": (lambda: zarnex.qr_png("not a code"), "Cannot make QR symbol"),
    "ERROR_JSON": (lambda: zarnex.encode("{", form="json"), None),
}


@pytest.mark.parametrize("name", sorted(CASES))
def test_each_error_raises_its_subclass(name):
    call, subject = CASES[name]
    cls = zarnex.ERRORS[name]
    with pytest.raises(cls) as caught:
        call()
    error = caught.value
    assert type(error) is cls and isinstance(error, zarnex.Error)
    assert error.name == name == cls.name
    assert error.code == cls.code == zarnex._errors.CODES[name]
    assert str(error).startswith(name)
    assert error.message and str(error).endswith(error.message)
    # The QR error text has no ": " after its name; the library gives that
    # separator with the subject.
    own_subject = error.subject.removeprefix(": ")
    assert own_subject and own_subject in error.message
    if subject is not None:
        assert own_subject.strip() == subject


def test_every_error_name_has_its_class():
    for name, code in zarnex._errors.CODES.items():
        cls = zarnex.ERRORS[name]
        assert getattr(zarnex, cls.__name__) is cls
        assert issubclass(cls, zarnex.Error) and cls.code == code
        error = zarnex._errors._from_result(code, f"{name}: x", name, "x", "x", None)
        assert type(error) is cls
    assert issubclass(zarnex.NoMemoryError, MemoryError)
    assert zarnex.InvalidValueError.__name__ == "InvalidValueError"
    assert zarnex.XmlError.__name__ == "XmlError"
    # A name the package does not know yet still gives a zarnex.Error.
    unknown = zarnex._errors._from_result(99, "ZARNEX_ERROR_UNKNOWN", "ZARNEX_ERROR_UNKNOWN",
                                          "", "", None)
    assert type(unknown) is zarnex.Error and unknown.code == 99


def test_the_classes_are_the_man_pages_list_of_errors():
    # The library's table gives both; a code missing from either shows here.
    import re
    page = (EXAMPLES.parent / "zarnex.1").read_text()
    section = page[page.index(".SH ERRORS"):]
    section = section[:section.index(".SH", 1)]
    listed = {name: int(code.replace("\\-", "-")) for name, code
              in re.findall(r"(ERROR_[A-Z0-9_]+)(?:\\fR)? \(((?:\\-)?[0-9]+)\)", section)}
    assert {name: cls.code for name, cls in zarnex.ERRORS.items()} == listed


def test_errors_keep_their_parts_through_pickle():
    # Dask and multiprocessing send failures between processes.
    with pytest.raises(zarnex.InvalidValueError) as caught:
        zarnex.encode("<Pay/>")
    copy = pickle.loads(pickle.dumps(caught.value))
    assert type(copy) is zarnex.InvalidValueError
    assert (str(copy), copy.name, copy.code, copy.subject, copy.message, copy.invoice_id) == (
        str(caught.value), "ERROR_INVALID_VALUE", 4, "Payments", caught.value.message, None)


def test_error_names_the_invoice_id_of_a_document_read():
    xml = (EXAMPLES / "invoice.xml").read_text().replace("<LocalCurrencyCode>EUR",
                                                         "<LocalCurrencyCode>", 1)
    with pytest.raises(zarnex.InvalidValueError) as caught:
        zarnex.encode(xml)
    assert caught.value.invoice_id == "FV-2026-0142"
    assert caught.value.subject == "LocalCurrencyCode"
