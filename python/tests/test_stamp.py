"""zarnex.stamp and zarnex.slip: the box on a PDF, read back by the tool."""

import concurrent.futures

import pytest

import zarnex
from conftest import EXAMPLES

INVOICE_PDF = (EXAMPLES / "invoice.pdf").read_bytes()


def scanned(tool, pdf, tmp_path):
    path = tmp_path / "stamped.pdf"
    path.write_bytes(pdf)
    result = tool(["--scan=" + str(path)])
    assert result.returncode == 0, result.stderr
    return result.stdout.decode().split("\t")


@pytest.mark.parametrize("call, page", [
    (lambda doc: zarnex.stamp(INVOICE_PDF, doc), "1"),
    (lambda doc: zarnex.stamp(INVOICE_PDF, doc, page="new"), "2"),
    (lambda doc: zarnex.stamp(bytearray(INVOICE_PDF), zarnex.decode(zarnex.encode(doc)),
                              at=(15, 20), size=35), "1"),
    (lambda doc: zarnex.stamp(INVOICE_PDF, code=zarnex.encode(doc), read_back=False), "1"),
    (lambda doc: zarnex.slip(doc, paper="A6"), "1"),
])
def test_the_box_reads_back(tool, tmp_path, call, page):
    document = (EXAMPLES / "pay-one-off.xml").read_text()
    pdf = call(document)
    assert pdf.startswith(b"%PDF-")
    found_page, _where, decoded = scanned(tool, pdf, tmp_path)
    assert found_page == page
    assert decoded.strip() == zarnex.decode(zarnex.encode(document), to="xml")


@pytest.mark.parametrize("call, error, text", [
    (lambda doc: zarnex.stamp(b"hello", doc), zarnex.PdfError, "ERROR_PDF: Not a PDF file. "),
    (lambda doc: zarnex.stamp(INVOICE_PDF, doc, page=9), zarnex.PdfError,
     "ERROR_PDF: PDF file of 1 pages has no page 9. "),
    (lambda doc: zarnex.stamp(INVOICE_PDF, code="0"), zarnex.UnknownDocumentError, None),
    (lambda doc: zarnex.slip("<Pay/>"), zarnex.InvalidValueError, None),
    (lambda doc: zarnex.slip("<Pay"), zarnex.XmlError, None),
])
def test_failures_raise_their_error(call, error, text):
    with pytest.raises(error) as raised:
        call((EXAMPLES / "pay-one-off.xml").read_text())
    assert raised.value.code == error.code
    if text:
        assert str(raised.value) == text
        assert raised.value.message == text[len("ERROR_PDF: "):]


@pytest.mark.parametrize("call", [
    lambda: zarnex.stamp("not bytes", "<Pay/>"),
    lambda: zarnex.stamp(INVOICE_PDF),
    lambda: zarnex.stamp(INVOICE_PDF, "<Pay/>", code="00"),
    lambda: zarnex.stamp(INVOICE_PDF, code=12),
])
def test_wrong_arguments_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("kwargs", [{"page": 0}, {"page": "middle"}, {"at": "top"},
                                    {"at": (1,)}])
def test_wrong_values_raise_value_error(kwargs):
    with pytest.raises(ValueError):
        zarnex.stamp(INVOICE_PDF, "<Pay/>", **kwargs)


def test_threads_stamp_side_by_side():
    documents = [p.read_text() for p in sorted(EXAMPLES.glob("pay-*.xml"))]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        stamped = list(pool.map(lambda d: zarnex.stamp(INVOICE_PDF, d), documents))
    assert [zarnex.stamp(INVOICE_PDF, d) == s for d, s in zip(documents, stamped)] == \
        [True] * len(documents)
