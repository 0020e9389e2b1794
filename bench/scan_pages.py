#!/usr/bin/python3
"""Scanning invoices as an accounts-payable import gets them: PDF pages of
text, most without a symbol. Prints the processor time (user + system, of
the process and its children) and peak memory of zarnex --scan beside
pdftoppm -r 300 followed by zbarimg on the same file, and of bulk runs;
then the symbols read from grids of symbols in one picture, beside zbarimg.

The symbol on page 13 is an image XObject (cairo's and pikepdf's files),
read from its own pixels; the same pixels as an inline image, which is left
to rendering, show what that saves. A page picture from img2pdf is an image
of the whole page.

    bench/scan_pages.py ZARNEX [--before=ZARNEX] [--files=20,200] [--threads=2]

--before names another build's tool to measure beside it (the same rows).
Processor time, not wall time: the machine may be busy with other work.
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile

import cairo

A4 = (595, 842)


def text_pdf(path, pages, symbol_pages, symbol_png):
    surface = cairo.PDFSurface(path, *A4)
    context = cairo.Context(surface)
    symbol = cairo.ImageSurface.create_from_png(symbol_png) if symbol_png else None
    for page in range(1, pages + 1):
        if page > 0 and not (pages == 1 and symbol_pages == "blank"):
            context.set_source_rgb(0, 0, 0)
            context.select_font_face("Liberation Sans")
            context.set_font_size(10)
            for line in range(60):
                context.move_to(50, 60 + 12 * line)
                context.show_text(f"Line {line} of page {page}: item, quantity 3, unit price "
                                  "12.50 EUR, total 37.50 EUR")
        if symbol and page in symbol_pages:
            context.save()
            context.translate(400, 650)
            context.scale(120 / symbol.get_width(), 120 / symbol.get_width())
            context.set_source_surface(symbol, 0, 0)
            context.get_source().set_filter(cairo.FILTER_NEAREST)
            context.paint()
            context.restore()
        context.show_page()
    surface.finish()


def gray_of_png(png):
    """The gray pixels of a PNG file, as (width, height, bytes)."""
    from PIL import Image
    with Image.open(png) as picture:
        gray = picture.convert("L")
        return gray.width, gray.height, gray.tobytes()


def symbol_on_page_13(path, base, png, inline):
    """@a base with the symbol drawn on page 13, 120 points wide, as an image
    XObject or, with @a inline, as an inline image of the same pixels."""
    import pikepdf
    width, height, pixels = gray_of_png(png)
    with pikepdf.open(base) as pdf:
        page = pdf.pages[12]
        place = b"q 120 0 0 %d 400 72 cm " % (120 * height // width)
        if inline:
            draw = place + b"BI /W %d /H %d /CS /G /BPC 8 ID " % (width, height) + pixels + \
                b" EI Q"
        else:
            image = pikepdf.Stream(pdf, pixels)
            image.Type, image.Subtype = pikepdf.Name.XObject, pikepdf.Name.Image
            image.Width, image.Height, image.BitsPerComponent = width, height, 8
            image.ColorSpace = pikepdf.Name.DeviceGray
            page.add_resource(image, pikepdf.Name.XObject, pikepdf.Name.QrSymbol)
            draw = place + b"/QrSymbol Do Q"
        # Drawn in the page's own coordinates, whatever its content left.
        page.contents_add(pikepdf.Stream(pdf, b"q\n"), prepend=True)
        page.contents_add(pikepdf.Stream(pdf, b"\nQ\n" + draw), prepend=False)
        pdf.save(path)


def page_picture(path, folder, png):
    """A page of text with the symbol, as a 300 dpi gray picture (a scanned
    invoice) in a PDF file made by img2pdf."""
    text_page = os.path.join(folder, "picture_page.pdf")
    text_pdf(text_page, 1, {1}, png)
    subprocess.run(["pdftoppm", "-r", "300", "-gray", "-png", "-singlefile", text_page,
                    os.path.join(folder, "picture_page")], check=True)
    subprocess.run(["img2pdf", "-o", path, os.path.join(folder, "picture_page.png")], check=True)


def grid_png(path, png, side, gap, degrees):
    """@a side x @a side copies of the symbol picture @a gap pixels apart,
    turned by @a degrees."""
    from PIL import Image
    with Image.open(png) as symbol:
        symbol = symbol.convert("L")
        step = symbol.width + gap
        grid = Image.new("L", (side * step + gap, side * step + gap), 255)
        for row in range(side):
            for column in range(side):
                grid.paste(symbol, (gap + column * step, gap + row * step))
        if degrees:
            grid = grid.rotate(degrees, resample=Image.BICUBIC, expand=True, fillcolor=255)
        grid.save(path)


def measure(args, stdin=None):
    """Processor seconds and peak resident MB of one process (and children)."""
    with open(stdin or os.devnull, "rb") as data:
        process = subprocess.Popen(args, stdin=data, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(process.pid, 0)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def zbar_cpu(pdf, work):
    """pdftoppm at 300 dpi (gray), then zbarimg on every page picture."""
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    cpu, _ = measure(["pdftoppm", "-r", "300", "-gray", "-png", pdf, os.path.join(work, "p")])
    pictures = sorted(os.path.join(work, n) for n in os.listdir(work))
    more, _ = measure(["zbarimg", "-q", "--raw", "-Sdisable", "-Sqrcode.enable"] + pictures)
    return cpu + more


def symbols_read(tool, path):
    """The symbols zarnex --scan reads from @a path (a line each)."""
    result = subprocess.run([tool, "--scan=" + path], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    return len(result.stdout.splitlines())


def zbar_symbols(path):
    result = subprocess.run(["zbarimg", "-q", "--raw", "-Sdisable", "-Sqrcode.enable", path],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return len(result.stdout.splitlines())


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tools = {"zarnex": sys.argv[1]}
    counts, threads = [20, 200], 2
    for arg in sys.argv[2:]:
        if arg.startswith("--before="):
            tools["before"] = arg.split("=", 1)[1]
        elif arg.startswith("--files="):
            counts = [int(n) for n in arg.split("=", 1)[1].split(",")]
        elif arg.startswith("--threads="):
            threads = int(arg.split("=", 1)[1])
    with tempfile.TemporaryDirectory() as folder:
        symbol = os.path.join(folder, "symbol.png")
        subprocess.run([tools["zarnex"], "--encode", "--qr=" + symbol],
                       stdin=open(os.path.join(os.path.dirname(__file__), "..", "examples",
                                               "invoice.xml"), "rb"),
                       stdout=subprocess.DEVNULL, check=True)
        files = {
            "text page, no symbol": (1, set()),
            "blank page": (1, "blank"),
            "20 text pages, symbol on 13": (20, {13}),
            "20 pages, pikepdf image on 13": (20, "xobject"),
            "20 pages, inline image on 13": (20, "inline"),
            "img2pdf page picture": (1, "picture"),
        }
        work = os.path.join(folder, "pages")
        os.mkdir(work)
        plain = os.path.join(folder, "20_plain_pages.pdf")
        text_pdf(plain, 20, set(), None)
        print("%-30s %10s %10s %12s %8s %8s" % ("file", "tool", "cpu s", "zbar cpu s", "ratio",
                                                "symbols"))
        for name, (pages, marked) in files.items():
            pdf = os.path.join(folder, name.replace(" ", "_").replace(",", "") + ".pdf")
            if marked in ("xobject", "inline"):
                symbol_on_page_13(pdf, plain, symbol, marked == "inline")
            elif marked == "picture":
                page_picture(pdf, folder, symbol)
            else:
                text_pdf(pdf, pages, marked, symbol if marked != "blank" else None)
            zbar = zbar_cpu(pdf, work)
            for tool, path in tools.items():
                # The median of five runs: one run of a few hundredths of a
                # second drifts with whatever else the machine does.
                cpu = statistics.median(measure([path, "--scan=" + pdf])[0] for _ in range(5))
                print("%-30s %10s %10.3f %12.3f %7.1fx %8d" % (name, tool, cpu, zbar, zbar / cpu,
                                                               symbols_read(path, pdf)))

        # Bulk: many 20-page invoices, one path a line, on 1 and N threads.
        one = os.path.join(folder, "20_text_pages_symbol_on_13.pdf")
        print()
        print("%-30s %10s %10s %10s %10s" % ("bulk --scan --lines", "threads", "cpu s",
                                             "wall s", "peak MB"))
        for count in counts:
            listing = os.path.join(folder, "list%d.txt" % count)
            with open(listing, "w") as f:
                for i in range(count):
                    copy = os.path.join(folder, "copy%d.pdf" % i)
                    if not os.path.exists(copy):
                        os.link(one, copy)
                    f.write(copy + "\n")
            for n in (1, threads):
                start = os.times().elapsed
                cpu, peak = measure([tools["zarnex"], "--scan", "--lines",
                                     "--threads=%d" % n], listing)
                wall = os.times().elapsed - start
                print("%-30s %10d %10.2f %10.2f %10.1f" % ("%d files" % count, n, cpu, wall, peak))

        # Several symbols in one picture: each must be read.
        print()
        print("%-30s %10s %10s %10s" % ("grid of symbols", "symbols", "tool", "zbarimg"))
        for side, gap, degrees in ((2, 0, 0), (3, 0, 0), (10, 0, 0), (3, 200, 0), (3, 0, 20)):
            png = os.path.join(folder, "grid.png")
            grid_png(png, symbol, side, gap, degrees)
            name = "%dx%d, gap %d, turned %d" % (side, side, gap, degrees)
            print("%-30s %10d %10s %10d" % (name, side * side, "/".join(
                str(symbols_read(path, png)) for path in tools.values()), zbar_symbols(png)))


if __name__ == "__main__":
    main()
