"""Bad arguments raise TypeError, ValueError or zarnex.Error, never crash;
the bulk calls keep the input order and give one outcome per item."""

import pytest

import zarnex
from conftest import EXAMPLES, example_files

PAY = (EXAMPLES / "pay-one-off.xml").read_text()
CODE = zarnex.encode(PAY)


@pytest.mark.parametrize("value", [None, 5, 1.5, ["<Pay/>"], object()])
def test_values_that_are_no_text_raise_type_error(value):
    for call in (zarnex.encode, zarnex.decode, zarnex.check, zarnex.decode_header,
                 zarnex.qr_svg, zarnex.qr_png):
        with pytest.raises(TypeError):
            call(value)


def test_option_values():
    with pytest.raises(ValueError):
        zarnex.encode(PAY, form="yaml")
    with pytest.raises(ValueError):
        zarnex.decode(CODE, to="html")
    with pytest.raises(TypeError):
        zarnex.encode({"type": "Pay"}, form="xml")
    with pytest.raises(TypeError):
        zarnex.encode(PAY, "xml")  # options are keywords only
    with pytest.raises(TypeError):
        zarnex.encode_many([PAY], threads="2")
    with pytest.raises(ValueError):
        zarnex.encode_many([PAY], threads=-1)
    with pytest.raises(TypeError):
        zarnex.encode_many(PAY)  # one document, not a list of them
    with pytest.raises(TypeError):
        zarnex.decode_many(5)


def test_huge_inputs_fail_cleanly():
    huge = "A" * (32 << 20)
    with pytest.raises(zarnex.Error):
        zarnex.decode(huge)
    with pytest.raises(zarnex.Error):
        zarnex.encode("<Pay>" + huge)
    with pytest.raises(zarnex.Error):
        zarnex.encode('{"type":"Pay","PaymentNote":"' + huge + '"}')
    with pytest.raises(zarnex.QrError):
        zarnex.qr_png(huge[:10000])


def test_bytes_that_are_not_utf8_are_refused_by_the_library():
    for document in (b"<Pay>\xff\xfe</Pay>", PAY.encode().replace(b"EUR", b"\xc3\x28UR"),
                     b'{"type":"Pay","PaymentNote":"\xff"}'):
        with pytest.raises(zarnex.Error):
            zarnex.encode(document)
    with pytest.raises(zarnex.Base32hexError):
        zarnex.decode(CODE.encode() + b"\xff")
    # A str with a lone surrogate stands for bytes that are not UTF-8.
    with pytest.raises(zarnex.Error):
        zarnex.encode(PAY.replace("EUR", "E\udcffR"))
    with pytest.raises(zarnex.Error):
        zarnex.encode(PAY.replace("EUR", "E\ud800R"))
    with pytest.raises(zarnex.Error):
        zarnex.decode("\ud800")


def test_buffers_and_empty_inputs():
    assert zarnex.encode(bytearray(PAY.encode())) == CODE
    assert zarnex.encode(memoryview(PAY.encode())) == CODE
    assert zarnex.decode(CODE.encode(), to="xml") == zarnex.decode(CODE, to="xml")
    for call in (zarnex.encode, zarnex.decode, zarnex.decode_header):
        with pytest.raises(zarnex.Error):
            call("")
    assert zarnex.check("")[0].path == "(document)"


def test_bulk_calls_keep_order_and_give_an_outcome_per_item():
    documents = [path.read_text() for path in example_files()]
    codes = [zarnex.encode(document) for document in documents]
    mixed = []
    for document in documents:
        mixed += [document, None, "<Pay/>"]
    results = zarnex.encode_many(iter(mixed), threads=3)
    assert len(results) == len(mixed)
    assert results[0::3] == codes
    assert all(type(r) is TypeError for r in results[1::3])
    assert all(type(r) is zarnex.InvalidValueError for r in results[2::3])

    decoded = zarnex.decode_many(codes + ["00", 7], to="xml", threads=2)
    assert decoded[:-2] == [zarnex.decode(code, to="xml") for code in codes]
    assert type(decoded[-2]) is zarnex.UnknownDocumentError
    assert type(decoded[-1]) is TypeError
    assert zarnex.decode_many(codes) == [zarnex.decode(code) for code in codes]
    assert zarnex.encode_many([]) == [] and zarnex.decode_many(()) == []


def test_bulk_calls_over_a_generator_longer_than_one_chunk():
    count = 10000  # more than one chunk of the extension
    codes = zarnex.encode_many((PAY if i % 1000 else "<Pay/>" for i in range(count)), threads=2)
    assert len(codes) == count
    assert sum(isinstance(c, zarnex.Error) for c in codes) == count // 1000
    assert codes[1] == CODE and codes[count - 1] == CODE


def test_bulk_dicts_and_their_refusals():
    document = zarnex.decode(CODE)
    results = zarnex.encode_many([document, {"type": "Pay", "Bad": object()}, PAY],
                                 invoice_id=False)
    assert results[0] == CODE and results[2] == CODE
    assert type(results[1]) is TypeError
    with_ids = zarnex.encode_many([(EXAMPLES / "invoice.xml").read_text(), PAY],
                                  invoice_id=True)
    assert with_ids[0][0] == "FV-2026-0142"
    assert all(isinstance(r, tuple) and len(r) == 2 for r in with_ids)
    refused = zarnex.encode_many([document], form="xml")
    assert type(refused[0]) is TypeError
