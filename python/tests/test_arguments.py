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


@pytest.mark.parametrize("call, raised, name", [
    # Switches take bool: "false" is no way to say False.
    (lambda: zarnex.encode(PAY, strict="false"), TypeError, "strict"),
    (lambda: zarnex.encode(PAY, invoice_id="no"), TypeError, "invoice_id"),
    (lambda: zarnex.check(PAY, strict=1), TypeError, "strict"),
    (lambda: zarnex.encode_many([PAY], invoice_id=None), TypeError, "invoice_id"),
    # Numbers beyond what the library's options hold name the option.
    (lambda: zarnex.qr_png(CODE, module_size=10**10), OverflowError, "module_size"),
    (lambda: zarnex.qr_svg(CODE, margin=-2**40), OverflowError, "margin"),
    (lambda: zarnex.qr_svg(CODE, margin=1.0), TypeError, "margin"),
    (lambda: zarnex.encode_many([PAY], threads=2**64), OverflowError, "threads"),
    (lambda: zarnex.decode_many([CODE], threads=2**31), OverflowError, "threads"),
])
def test_option_types_and_ranges_name_the_option(call, raised, name):
    with pytest.raises(raised, match=name) as caught:
        call()
    assert "incompatible function arguments" not in str(caught.value)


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


def test_single_calls_take_a_code_with_one_line_end():
    for text in (CODE + "\n", CODE + "\r\n", (CODE + "\n").encode()):
        assert zarnex.decode(text, to="xml") == zarnex.decode(CODE, to="xml")
        assert zarnex.decode_header(text) == zarnex.decode_header(CODE)
    assert zarnex.qr_svg(CODE + "\n") == zarnex.qr_svg(CODE)
    # One only: a second line end is part of the code.
    with pytest.raises(zarnex.Base32hexError):
        zarnex.decode(CODE + "\n\n")


def test_the_package_shows_its_own_names_and_types():
    import typing
    names = dir(zarnex)
    assert "decode" in names and "InvalidValueError" in names
    assert not {"json", "math", "Dict", "dataclass", "Decimal"} & set(names)
    assert set(names) == set(zarnex.__all__)
    # decode() is typed by its to=: a dict, or the text of XML or JSON.
    returns = [o.__annotations__["return"] for o in typing.get_overloads(zarnex.decode)]
    assert str in returns and typing.Dict[str, typing.Any] in returns
    assert typing.get_args(typing.get_type_hints(zarnex.qr_png)["level"]) == ("L", "M", "Q", "H")
