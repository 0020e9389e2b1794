"""zarnex.scan and zarnex.scan_many: PDF files as invoicing programs make
them (cairo, img2pdf, pikepdf), pictures, errors, and the same results on
one thread and on several."""

import io
import zlib
from pathlib import Path

import pytest

import zarnex

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
CODE = zarnex.encode((EXAMPLES / "invoice.xml").read_text())
DOCUMENT = zarnex.decode(CODE)
A4 = (595, 842)


def symbol_png(module_size=4):
    return zarnex.qr_png(CODE, module_size=module_size)


def small_print(context, page, lines, size):
    """Lines of an invoice's items in the upper part of a page."""
    context.set_source_rgb(0, 0, 0)
    context.select_font_face("Liberation Sans")
    context.set_font_size(size)
    for line in range(lines):
        context.move_to(5 * size, 6 * size + 4 * size * line // 3)
        context.show_text(f"{page}.{line} Consulting, 3 h at 85.00 EUR, VAT 22 %, 311.10 EUR")


def cairo_pdf(pages, with_symbol):
    """Pages of small print, the symbol (a picture) on the pages named."""
    cairo = pytest.importorskip("cairo")
    out = io.BytesIO()
    surface = cairo.PDFSurface(out, *A4)
    context = cairo.Context(surface)
    symbol = cairo.ImageSurface.create_from_png(io.BytesIO(symbol_png(2)))
    for page in range(1, pages + 1):
        small_print(context, page, lines=40, size=9)
        if page in with_symbol:
            # A pixel a point: modules of 2 points (0.7 mm), below the print.
            context.set_source_surface(symbol, 400, 600)
            context.paint()
        context.show_page()
    surface.finish()
    return out.getvalue()


def raster_pdf(pages, with_symbol):
    """Page pictures at 150 dpi (a scanner's), put in a PDF by img2pdf."""
    cairo = pytest.importorskip("cairo")
    img2pdf = pytest.importorskip("img2pdf")
    symbol = cairo.ImageSurface.create_from_png(io.BytesIO(symbol_png(3)))
    pictures = []
    for page in range(1, pages + 1):
        surface = cairo.ImageSurface(cairo.FORMAT_RGB24, 1240, 1754)
        context = cairo.Context(surface)
        context.set_source_rgb(1, 1, 1)
        context.paint()
        small_print(context, page, lines=50, size=18)
        if page in with_symbol:
            context.set_source_surface(symbol, 800, 1300)
            context.paint()
        png = io.BytesIO()
        surface.write_to_png(png)
        pictures.append(png.getvalue())
    return img2pdf.convert(pictures, layout_fun=img2pdf.get_fixed_dpi_layout_fun((150, 150)))


def gray_image(pikepdf, pdf):
    """The symbol as an image XObject of 8-bit gray pixels."""
    cairo = pytest.importorskip("cairo")
    surface = cairo.ImageSurface.create_from_png(io.BytesIO(symbol_png(2)))
    width, height, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    data = surface.get_data()
    # FORMAT_A8 or RGB24 (the PNG is 1-bit gray): take the first byte of
    # each pixel's first channel either way.
    step = stride // width
    pixels = bytes(data[y * stride + x * step] for y in range(height) for x in range(width))
    if surface.get_format() == cairo.FORMAT_A8:
        pixels = bytes(255 - p for p in pixels)
    image = pikepdf.Stream(pdf, zlib.compress(pixels))
    image.Type = pikepdf.Name.XObject
    image.Subtype = pikepdf.Name.Image
    image.Width, image.Height = width, height
    image.ColorSpace = pikepdf.Name.DeviceGray
    image.BitsPerComponent = 8
    image.Filter = pikepdf.Name.FlateDecode
    return image


def pikepdf_pdf(kind):
    """One page of text with the symbol as an image XObject, drawn directly,
    from inside a Form XObject, on a page rotated by 90 degrees, or on a
    page whose CropBox starts away from the origin."""
    pikepdf = pytest.importorskip("pikepdf")
    pdf = pikepdf.new()
    text = b"BT /F1 9 Tf 12 TL 40 800 Td " + b"(Item 1, 3 h at 85.00 EUR) ' " * 50 + b"ET\n"
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                              BaseFont=pikepdf.Name.Helvetica)
    image = gray_image(pikepdf, pdf)
    draw = b"q 110 0 0 110 420 120 cm /Im Do Q\n"
    resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font),
                                   XObject=pikepdf.Dictionary(Im=image))
    if kind == "form":
        form = pikepdf.Stream(pdf, draw)
        form.Type = pikepdf.Name.XObject
        form.Subtype = pikepdf.Name.Form
        form.BBox = [0, 0, 595, 842]
        form.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im=image))
        resources.XObject = pikepdf.Dictionary(Fm=form)
        draw = b"q /Fm Do Q\n"
    page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 595, 842],
                                           Resources=resources,
                                           Contents=pikepdf.Stream(pdf, text + draw)))
    if kind == "rotated":
        page.obj.Rotate = 90
    if kind == "cropped":
        page.obj.CropBox = [300, 50, 595, 400]
    pdf.pages.append(page)
    out = io.BytesIO()
    pdf.save(out)
    return out.getvalue()


CASES = [
    ("cairo, 20 pages, symbol on 13", lambda: cairo_pdf(20, {13}), [13]),
    ("cairo, 3 pages, symbols on 1 and 3", lambda: cairo_pdf(3, {1, 3}), [1, 3]),
    ("cairo, 4 pages of text only", lambda: cairo_pdf(4, set()), []),
    ("img2pdf, 3 page pictures, symbol on 2", lambda: raster_pdf(3, {2}), [2]),
    ("img2pdf, 2 page pictures without", lambda: raster_pdf(2, set()), []),
    ("pikepdf, image XObject", lambda: pikepdf_pdf("image"), [1]),
    ("pikepdf, inside a Form XObject", lambda: pikepdf_pdf("form"), [1]),
    ("pikepdf, rotated page", lambda: pikepdf_pdf("rotated"), [1]),
    ("pikepdf, CropBox offset", lambda: pikepdf_pdf("cropped"), [1]),
]


@pytest.fixture(scope="module")
def files():
    return [(name, make(), pages) for name, make, pages in CASES]


def test_symbols_on_their_pages_on_one_and_three_threads(files):
    for threads in (1, 3):
        for name, data, pages in files:
            if not pages:
                with pytest.raises(zarnex.ScanError, match="No QR symbol found"):
                    zarnex.scan(data, threads=threads)
                continue
            result = zarnex.scan(data, threads=threads)
            assert [s.page for s in result.symbols] == pages, (name, threads)
            for symbol in result.symbols:
                assert symbol.text == CODE and symbol.is_code, name
                assert symbol.document == DOCUMENT and symbol.error is None, name


def outcome(value):
    """What a scan gave, comparable: the result, or the error's class and text."""
    return (type(value), str(value)) if isinstance(value, zarnex.Error) else value


def test_scan_many_matches_scan_in_input_order(files):
    data = [d for _, d, _ in files] + [b"not a picture", symbol_png()]
    many = zarnex.scan_many(data, threads=3)
    assert len(many) == len(data)
    for value, (name, _, pages) in zip(many, files):
        if pages:
            assert [s.page for s in value.symbols] == pages, name
        else:
            assert isinstance(value, zarnex.ScanError), name
    assert isinstance(many[-2], zarnex.ScanError)
    assert many[-2].message == "Not a PNG, JPEG or PDF file. "
    assert many[-1].pages == 1 and many[-1].symbols[0].document == DOCUMENT
    # The same as one scan() each, on one thread.
    single = [outcome(zarnex.scan_many([d], threads=1)[0]) for d in data[-3:]]
    assert [outcome(v) for v in many[-3:]] == single


def test_forms_and_arguments():
    png = symbol_png()
    xml = zarnex.scan(png, to="xml").symbols[0]
    assert xml.document == zarnex.decode(CODE, to="xml")
    assert zarnex.scan(bytearray(png), to="json").symbols[0].document == \
        zarnex.decode(CODE, to="json")
    # A symbol that holds no code: its error, no document.
    other = zarnex.scan(zarnex.qr_png("NOT A CODE")).symbols[0]
    assert other.text == "NOT A CODE" and not other.is_code and other.document is None
    assert isinstance(other.error, zarnex.ScanError)
    with pytest.raises(TypeError):
        zarnex.scan("text, not bytes")
    with pytest.raises(ValueError):
        zarnex.scan(png, dpi=10)
    with pytest.raises(TypeError):
        zarnex.scan_many(png)
