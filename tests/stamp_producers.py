#!/usr/bin/python3
"""zarnex --stamp on PDF invoices made by other producers.

Usage: stamp_producers.py ZARNEX_TOOL SOURCE_DIR

Makes invoices with cairo (text and tables, two pages, a full page),
img2pdf (a scanned paper invoice), pikepdf (an attached XML file, document
info, XMP metadata and object streams) and qpdf (linearized, turned, with a
CropBox off the MediaBox's origin, encrypted), a signed-looking one and cut
and damaged files. Every example document is stamped onto each good file in
one bulk run on two threads; then each stamped file is checked from outside:
qpdf --check, its page count, zbarimg on pdftoppm -r 150 of the page, the
document read back by zarnex --scan, the texts pdftotext finds, the page's
pixels outside the box and the attachments and metadata. Each refused file
gives one ERROR_PDF line and no file.
"""

import concurrent.futures
import io
import os
import resource
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

import cairo
import pikepdf
from PIL import Image, ImageChops, ImageDraw

TOOL, SOURCE = sys.argv[1], Path(sys.argv[2])
EXAMPLES = sorted((SOURCE / "examples").glob("*.xml"))
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what, flush=True)


def run(*args, data=None):
    return subprocess.run(args, input=data, capture_output=True, check=False)


def cairo_invoice(path, pages=1, full=False):
    surface = cairo.PDFSurface(str(path), 595, 842)
    c = cairo.Context(surface)
    for page in range(pages):
        c.select_font_face("Liberation Sans")
        c.set_font_size(16)
        c.move_to(50, 60)
        c.show_text(f"INVOICE FV-2026-0142 page {page + 1}")
        c.set_font_size(9)
        rows = 56 if full else 18
        for i in range(rows):
            y = 90 + i * 13
            c.rectangle(45, y, 505, 13)
            c.set_line_width(0.4)
            c.stroke()
            c.move_to(50, y + 10)
            c.show_text(f"{i + 1:3d}  Office chair Ergo 300      6 x 129.90      779.40 EUR")
        if full:
            c.rectangle(0, 0, 595, 842)
            c.set_source_rgb(0.2, 0.2, 0.2)
            c.fill()
            c.set_source_rgb(0, 0, 0)
        c.show_page()
    surface.finish()


def scanned_invoice(path):
    # A paper invoice scanned at 100 dpi: ink in the upper half, a gray ground.
    image = Image.new("L", (827, 1169), 250)
    draw = ImageDraw.Draw(image)
    for i in range(24):
        draw.rectangle([60, 120 + i * 20, 760, 138 + i * 20], outline=40)
        draw.text((70, 122 + i * 20), f"{i + 1} Desk 160 x 80 cm   2 x 118.60", fill=20)
    buffer = io.BytesIO()
    image.save(buffer, "PNG")
    png = Path(path).with_suffix(".png")
    png.write_bytes(buffer.getvalue())
    subprocess.run(["img2pdf", "--pagesize", "A4", "-o", str(path), str(png)], check=True)


def pikepdf_invoice(path, base):
    pdf = pikepdf.open(base)
    pdf.attachments["factur-x.xml"] = pikepdf.AttachedFileSpec(
        pdf, b"<?xml version='1.0'?><Invoice>FV-2026-0142</Invoice>\n", mime_type="text/xml")
    pdf.docinfo["/Title"] = "Invoice FV-2026-0142"
    pdf.docinfo["/Author"] = "Kancelaria Plus"
    with pdf.open_metadata(set_pikepdf_as_editor=False) as meta:
        meta["dc:title"] = "Invoice FV-2026-0142"
    pdf.save(path, object_stream_mode=pikepdf.ObjectStreamMode.generate)


def boxes_invoice(path, base):
    pdf = pikepdf.open(base)
    page = pdf.pages[0]
    page.obj.MediaBox = pikepdf.Array([100, 200, 695, 1042])
    page.obj.CropBox = pikepdf.Array([130, 230, 665, 1012])
    # The content moves with the MediaBox.
    page.contents_add(pdf.make_stream(b"1 0 0 1 100 200 cm\n"), prepend=True)
    pdf.save(path)


def signed_invoice(path, base):
    pdf = pikepdf.open(base)
    value = pikepdf.Dictionary(Type=pikepdf.Name.Sig, Filter=pikepdf.Name("/Adobe.PPKLite"),
                               ByteRange=pikepdf.Array([0, 100, 200, 300]),
                               Contents=pikepdf.String(b"\0" * 16))
    field = pdf.make_indirect(pikepdf.Dictionary(FT=pikepdf.Name.Sig, T="Signature1", V=value))
    pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array([field]), SigFlags=3)
    pdf.save(path)


def hostile_invoices(made):
    """Files that would cost without end if read without bounds."""
    # A page of 100 m x 100 m, by its MediaBox and by its UserUnit.
    with pikepdf.open(made / "cairo.pdf") as pdf:
        pdf.pages[0].obj.MediaBox = pikepdf.Array([0, 0, 283465, 283465])
        pdf.save(made / "huge-page.pdf")
    with pikepdf.open(made / "cairo.pdf") as pdf:
        pdf.pages[0].obj.UserUnit = 337
        pdf.save(made / "user-unit.pdf")
    # A content stream of 300 MiB of zeros, 300 KiB compressed.
    deflate = zlib.compressobj(9)
    bomb = b"".join(deflate.compress(bytes(1 << 20)) for _ in range(300)) + deflate.flush()
    with pikepdf.open(made / "cairo.pdf") as pdf:
        pdf.pages[0].obj.Contents = pikepdf.Stream(pdf, bomb)
        pdf.pages[0].obj.Contents.Filter = pikepdf.Name.FlateDecode
        pdf.save(made / "bomb.pdf")
    # 100,000 pages, all one page object.
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Count 100000 /Kids [" + b"3 0 R " * 100000 + b"] >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 4\n0000000000 65535 f \n"
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    (made / "many-pages.pdf").write_bytes(bytes(out))


def bounded_run(args, data, limit):
    """Runs the tool with its address space limited to @a limit bytes (not
    under ASan, whose shadow memory needs more) and killed after 120 s: its
    status, standard error and seconds."""
    sanitized = b"__asan_init" in Path(TOOL).read_bytes()

    def bound():
        if not sanitized:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    start = time.monotonic()
    try:
        result = subprocess.run(args, input=data, capture_output=True, preexec_fn=bound,
                                timeout=120, check=False)
    except subprocess.TimeoutExpired:
        return -1, "killed after 120 s", time.monotonic() - start
    return (result.returncode, result.stderr.decode(errors="replace"),
            time.monotonic() - start)


def gray(pdf, page, dpi=50):
    out = run("pdftoppm", "-r", str(dpi), "-gray", "-f", str(page), "-l", str(page), str(pdf))
    return Image.open(io.BytesIO(out.stdout)).convert("L")


def expectations(example):
    code = run(TOOL, "--encode", data=example.read_bytes()).stdout.decode().strip()
    xml = run(TOOL, "--decode=" + code).stdout.decode()

    def first(name):
        start = xml.find(f"<{name}>")
        return None if start < 0 else xml[start + len(name) + 2:xml.find("<", start + 1)]
    texts = [first("InvoiceID")]
    amount = first("PayableAmount") or first("Amount")
    if amount:
        texts.append(amount)
    iban = first("IBAN")
    if iban:
        texts.append(" ".join(iban[i:i + 4] for i in range(0, len(iban), 4)))
    return code, xml, [t for t in texts if t]


def check_stamped(name, original, stamped, example, expected, pages_before, page=1):
    code, xml, texts = expected
    what = f"{example.name} on {name}"
    check(run("qpdf", "--check", str(stamped)).returncode == 0, f"{what}: qpdf --check")
    with pikepdf.open(stamped) as pdf:
        check(len(pdf.pages) == pages_before, f"{what}: {len(pdf.pages)} pages")
    png = run("pdftoppm", "-r", "150", "-png", "-f", str(page), "-l", str(page), str(stamped))
    zbar = run("zbarimg", "-q", "--raw", "-", data=png.stdout)
    check(zbar.stdout.decode().strip() == code, f"{what}: zbarimg read {zbar.stdout[:40]!r}")
    text = run("pdftotext", "-f", str(page), "-l", str(page), str(stamped), "-").stdout.decode()
    for t in texts:
        check(t in text, f"{what}: pdftotext lacks {t!r}")


def check_pixels(name, original, stamped):
    # Only the box changes the page, and it covers no mark of it.
    before, after = gray(original, 1), gray(stamped, 1)
    check(before.size == after.size, f"{name}: page size {before.size} -> {after.size}")
    changed = ImageChops.difference(before, after).point(lambda v: 255 if v > 8 else 0)
    box = changed.getbbox()
    check(box is not None, f"{name}: no box drawn")
    if box is None:
        return
    width_mm = (box[2] - box[0]) * 25.4 / 50
    height_mm = (box[3] - box[1]) * 25.4 / 50
    check(width_mm < 130 and height_mm < 60, f"{name}: changes over {width_mm}x{height_mm} mm")
    darkest, _ = before.crop(box).getextrema()
    check(darkest > 200, f"{name}: the box covers a mark ({darkest})")


def main():
    work = Path(tempfile.mkdtemp(prefix="zarnex-stamp-"))
    made = work / "made"
    made.mkdir()
    cairo_invoice(made / "cairo.pdf")
    cairo_invoice(made / "two-pages.pdf", pages=2)
    cairo_invoice(made / "full.pdf", full=True)
    scanned_invoice(made / "scanned.pdf")
    pikepdf_invoice(made / "pikepdf.pdf", made / "cairo.pdf")
    boxes_invoice(made / "boxes.pdf", made / "cairo.pdf")
    signed_invoice(made / "signed.pdf", made / "cairo.pdf")
    subprocess.run(["qpdf", "--linearize", str(made / "cairo.pdf"), str(made / "linearized.pdf")],
                   check=True)
    subprocess.run(["qpdf", "--rotate=+90", str(made / "cairo.pdf"), str(made / "rotated.pdf")],
                   check=True)
    subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", str(made / "cairo.pdf"),
                    str(made / "encrypted.pdf")], check=True)
    whole = (made / "two-pages.pdf").read_bytes()
    (made / "cut.pdf").write_bytes(whole[:len(whole) // 2])
    (made / "stub.pdf").write_bytes(whole[:64])
    damaged = bytearray(whole)
    damaged[200:4000] = b"\0" * 3800
    (made / "damaged.pdf").write_bytes(bytes(damaged))

    good = ["cairo", "two-pages", "scanned", "pikepdf", "boxes", "linearized", "rotated"]
    expected = {e: expectations(e) for e in EXAMPLES}
    pairs = "".join(f"{e}\t{made / (g + '.pdf')}\n" for g in good for e in EXAMPLES)
    out = work / "out"
    bulk = run(TOOL, "--lines", "--paths", "--encode", "--stamp", f"--stamp_folder={out}",
               "--threads=2", data=pairs.encode())
    check(bulk.returncode == 0 and not bulk.stderr, f"bulk run: {bulk.stderr[:300]!r}")
    stamped = [line.split("\t") for line in bulk.stdout.decode().splitlines()]
    check(len(stamped) == len(good) * len(EXAMPLES), f"{len(stamped)} files stamped")
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for (source, target), (g, e) in zip(stamped, [(g, e) for g in good for e in EXAMPLES]):
            check(source == str(made / (g + ".pdf")), f"line order: {source} for {g}")
            pages = 2 if g == "two-pages" else 1
            jobs.append(pool.submit(check_stamped, g, made / (g + ".pdf"), Path(target), e,
                                    expected[e], pages))
        for job in jobs:
            job.result()
    # Every file read back by the scanner, each the document stamped on it.
    scanned = run(TOOL, "--scan", "--lines", data="".join(t + "\n" for _, t in stamped).encode())
    documents = {}
    for line in scanned.stdout.decode().splitlines():
        path, _page, _where, document = line.split("\t", 3)
        documents[path] = document
    for (_, target), (g, e) in zip(stamped, [(g, e) for g in good for e in EXAMPLES]):
        check(documents.get(target) == expected[e][1].strip(), f"{e.name} on {g}: --scan")
    # Pixels, on the first document's file of each producer.
    for index, g in enumerate(good):
        if g not in ("rotated", "boxes"):
            check_pixels(g, made / (g + ".pdf"), Path(stamped[index * len(EXAMPLES)][1]))
    # The attachment, document info and XMP metadata, byte for byte.
    with pikepdf.open(made / "pikepdf.pdf") as before, \
            pikepdf.open(stamped[good.index("pikepdf") * len(EXAMPLES)][1]) as after:
        check(after.attachments["factur-x.xml"].get_file().read_bytes() ==
              before.attachments["factur-x.xml"].get_file().read_bytes(), "attachment")
        check(dict(after.docinfo) == dict(before.docinfo), "document info")
        check(after.Root.Metadata.read_bytes() == before.Root.Metadata.read_bytes(), "XMP")
        check(after.Root.Metadata.read_raw_bytes() == before.Root.Metadata.read_raw_bytes(),
              "XMP raw")
    # A new page, a page given by number, a place given in millimetres.
    example = SOURCE / "examples" / "pay-one-off.xml"
    for args, pages, page in ((["--stamp_page=new"], 3, 3), (["--stamp_page=2"], 2, 2),
                              (["--stamp_page=last", "--stamp_at=20,20", "--stamp_size=35"], 2, 2)):
        target = work / "one.pdf"
        result = run(TOOL, "--encode", f"--stamp={made / 'two-pages.pdf'}", f"--output={target}",
                     *args, data=example.read_bytes())
        check(result.returncode == 0, f"{args}: {result.stderr!r}")
        check_stamped("two-pages " + " ".join(args), made / "two-pages.pdf", target, example,
                      expected[example], pages, page)
    # Refused, cut and damaged files: one error line and no file, or (a file
    # that could be repaired) a good stamped file.
    refused = {"full": "has no free room", "encrypted": "is encrypted",
               "signed": "holds digital signatures", "stub": "damaged beyond repair"}
    for name in ("full", "encrypted", "signed", "stub", "cut", "damaged"):
        target = work / f"{name}-out.pdf"
        result = run(TOOL, "--encode", f"--stamp={made / (name + '.pdf')}", f"--output={target}",
                     data=example.read_bytes())
        if name in refused or result.returncode != 0:
            lines = result.stderr.decode().splitlines()
            check(result.returncode == 15 and len(lines) == 1 and
                  lines[0].startswith("ERROR_PDF: "), f"{name}: {result.returncode} {lines}")
            check(name not in refused or refused[name] in lines[0], f"{name}: {lines}")
            check(not target.exists(), f"{name}: a file was written")
        else:
            check_stamped(name, made / (name + ".pdf"), target, example, expected[example],
                          len(pikepdf.open(target).pages))
    # Hostile files: each refused with one line, or stamped, within the
    # bounds of time and memory of any other file.
    hostile_invoices(made)
    bounded = (("huge-page", [], "Page 1 of 100000 x 100000 mm is too large to find free room on"),
               ("huge-page", ["--stamp_at=20,20"], None),
               ("user-unit", [], None),
               ("bomb", [], "Page 1 draws more than is read"),
               ("many-pages", [], "PDF file of 100000 pages, more than the 1000 that are read."))
    for name, args, refusal in bounded:
        target = work / f"{name}-out.pdf"
        # A quarter of a gigabyte of address space: a stamp takes less than
        # 200 MiB of it (the libraries mapped, about 60 MB used), reading
        # without bounds gigabytes.
        status, err, seconds = bounded_run(
            [TOOL, "--encode", f"--stamp={made / (name + '.pdf')}", f"--output={target}", *args],
            example.read_bytes(), 256 << 20)
        what = f"{name} {' '.join(args)}: status {status}, {err!r}"
        if refusal:
            check(status == 15 and err.count("\n") == 1 and err.startswith("ERROR_PDF: ") and
                  refusal in err, what)
            check(not target.exists(), f"{name}: a file was written")
        else:
            check(status == 0 and not err, what)
            # Read back before it was written; whole.
            check(run("qpdf", "--check", str(target)).returncode == 0, f"{name}: qpdf --check")
        check(seconds < 60, f"{name}: {seconds:.1f} s")
        print(f"{name} {' '.join(args)}: status {status}, {seconds:.2f} s", flush=True)
    print(f"{len(stamped)} stamped files checked, {len(FAILURES)} failures")
    sys.exit(1 if FAILURES else 0)


if __name__ == "__main__":
    main()
