"""Every example document through encode and decode, in every form."""

from decimal import Decimal

import pytest

import zarnex
from conftest import EXAMPLES, example_files


@pytest.mark.parametrize("path", example_files(), ids=lambda p: p.name)
def test_example_round_trips_in_every_form(path):
    xml = path.read_text(encoding="utf-8")
    code = zarnex.encode(xml)
    assert code == zarnex.encode(path.read_bytes())
    assert code == zarnex.encode(xml, form="xml")

    # The JSON form of the example: the file, the decoded text and the dict
    # all give the same code.
    json_text = (EXAMPLES / "json" / (path.stem + ".json")).read_text(encoding="utf-8")
    assert zarnex.decode(code, to="json") == json_text.rstrip("\n")
    assert zarnex.encode(json_text) == code
    assert zarnex.encode(json_text, form="json") == code

    document = zarnex.decode(code)
    assert isinstance(document, dict)
    assert zarnex.encode(document) == code
    assert zarnex.encode(zarnex.decode(code, to="xml")) == code
    assert zarnex.encode(zarnex.to_json(document), form="json") == code

    header = zarnex.decode_header(code)
    assert header.kind == document["type"]
    assert header.version == 0


def test_decoded_dict_holds_exact_amounts():
    code = zarnex.encode((EXAMPLES / "pay-one-off.xml").read_text())
    payment = zarnex.decode(code)["Payments"][0]
    assert isinstance(payment["Amount"], Decimal)
    # A float amount gives the same code as its exact decimal.
    document = zarnex.decode(code)
    document["Payments"][0]["Amount"] = float(payment["Amount"])
    assert zarnex.encode(document) == code


def test_field_sequences_round_trip():
    lines = [line for line in (EXAMPLES / "sequences.txt").read_text().split("\n") if line]
    assert lines
    for line in lines:
        code = zarnex.encode(line, form="sequence")
        assert zarnex.encode(line) == code                 # guessed from its type digit
        assert zarnex.encode(line + "\r\n") == code        # a line end is not part of it
        assert zarnex.encode(zarnex.decode(code)) == code
        assert zarnex.encode(zarnex.decode(code, to="xml")) == code


def test_invoice_id_pairs():
    xml = (EXAMPLES / "invoice.xml").read_text()
    invoice_id, code = zarnex.encode(xml, invoice_id=True)
    assert invoice_id == "FV-2026-0142"
    assert code == zarnex.encode(xml)
    with pytest.raises(zarnex.NullPointerError) as caught:
        zarnex.encode((EXAMPLES / "pay-standing-order.xml").read_text(), invoice_id=True)
    assert caught.value.subject == "InvoiceID"


def test_strict_reading_gives_the_same_code_or_refuses():
    xml = (EXAMPLES / "pay-one-off.xml").read_text()
    assert zarnex.encode(xml, strict=True) == zarnex.encode(xml)
    bad = xml.replace("<Amount>", "<Amount>1", 1).replace("</Payment>", "<Unknown/></Payment>", 1)
    zarnex.encode(bad)  # the default reading skips the unknown element
    with pytest.raises(zarnex.Error):
        zarnex.encode(bad, strict=True)


def test_qr_symbols():
    code = zarnex.encode((EXAMPLES / "invoice.xml").read_text())
    svg = zarnex.qr_svg(code)
    assert svg.startswith(b"<?xml") and b"<svg" in svg
    png = zarnex.qr_png(code)
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    bigger = zarnex.qr_png(code, level="H", module_size=8, margin=0)
    assert len(bigger) != len(png)
    with pytest.raises(zarnex.QrError):
        zarnex.qr_png(code, module_size=0)
    with pytest.raises(zarnex.QrError):
        zarnex.qr_svg(code.lower())
    with pytest.raises(ValueError):
        zarnex.qr_svg(code, level="X")


def test_installed_version_is_the_librarys():
    from importlib.metadata import version
    assert zarnex.__version__.count(".") == 2
    assert version("zarnex") == zarnex.__version__
