#!/usr/bin/python3
"""Makes the scanning test set from the project's own symbols.

    bench/scan_set.py ZARNEX GENERATOR OUT [--generated=N]

Every example document and N generated ones (default 300) are encoded and
drawn by the tool's own --qr at every error-correction level and several
module sizes (clean/), then distorted with ImageMagick (/usr/bin/convert, not
whatever "convert" comes first on the PATH): rotated through all angles,
scaled (also by fractions below 4 pixels per module), blurred, with noise,
low contrast, inverted, as JPEG down to quality 20, seen at a slant, several
symbols on one page; and placed on invoice-like PDF pages, as printed vector
symbols of 0.5 to 1 mm modules and as page pictures of 72 to 300 dpi
(img2pdf). OUT/manifest.tsv lists each file: its path, its kind, the
distortion's parameter, the pixels (or millimetres) per module, and the
codes it holds (comma-separated).
"""
import os
import random
import subprocess
import sys

CONVERT = "/usr/bin/convert"
LEVELS = "LMQH"


def run(args, **kw):
    return subprocess.run(args, check=True, **kw)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    zarnex, generator, out = sys.argv[1:4]
    generated = 300
    for arg in sys.argv[4:]:
        if arg.startswith("--generated="):
            generated = int(arg.split("=", 1)[1])
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.makedirs(out, exist_ok=True)
    rng = random.Random(27)
    manifest = []

    # The codes: every example, then the generated documents as sequences.
    examples = sorted(f for f in os.listdir(os.path.join(source, "examples"))
                      if f.endswith(".xml"))
    sequences = run([generator, "--seed=27", "--count=%d" % generated,
                     "--output=sequence"], capture_output=True).stdout
    seq_path = os.path.join(out, "sequences.txt")
    with open(seq_path, "wb") as f:
        f.write(sequences)

    def draw_examples(level, module, folder):
        os.makedirs(folder, exist_ok=True)
        files = []
        for i, name in enumerate(examples):
            path = os.path.join(folder, "ex%02d.png" % i)
            with open(os.path.join(source, "examples", name), "rb") as xml:
                code = run([zarnex, "--encode", "--qr=" + path, "--qr_level=" + level,
                            "--qr_module=%d" % module], stdin=xml,
                           capture_output=True).stdout.decode()
            files.append((path, code))
        return files

    def draw_generated(level, module, folder):
        os.makedirs(folder, exist_ok=True)
        with open(seq_path, "rb") as seq:
            codes = run([zarnex, "--sequence", "--lines", "--qr=" + folder,
                         "--qr_level=" + level, "--qr_module=%d" % module],
                        stdin=seq, capture_output=True).stdout.decode().split("\n")
        codes = [c for c in codes if c]
        return [(os.path.join(folder, "%06d.png" % (i + 1)), c) for i, c in enumerate(codes)]

    # clean/: examples at every level and module sizes 2, 3, 4 and 6; the
    # generated documents with 2 and 4 pixels per module, each at one level
    # (the levels in turn).
    for li, level in enumerate(LEVELS):
        for module in (2, 3, 4, 6):
            folder = os.path.join(out, "clean", "ex-%s%d" % (level, module))
            for path, code in draw_examples(level, module, folder):
                manifest.append((path, "clean", level, module, code))
        for module in (2, 4):
            folder = os.path.join(out, "clean", "gen-%s%d" % (level, module))
            for i, (path, code) in enumerate(draw_generated(level, module, folder)):
                if i % 4 == li:
                    manifest.append((path, "clean", level, module, code))
                else:
                    os.remove(path)

    # The sources of the distortions: 4 pixels per module (6 for blur and
    # noise, as a phone photo of a printed code), levels in turn.
    sources = []
    for level in LEVELS:
        for path, code in draw_examples(level, 4, os.path.join(out, "src", "ex-%s4" % level)):
            sources.append((path, code, level, 4))
        gen = draw_generated(level, 4, os.path.join(out, "src", "gen-%s4" % level))
        for path, code in gen[:40]:
            sources.append((path, code, level, 4))
    rng.shuffle(sources)

    def distort(kind, make, count=120):
        folder = os.path.join(out, kind)
        os.makedirs(folder, exist_ok=True)
        for i, (path, code, level, module) in enumerate(sources[:count]):
            target, args, param, ppm = make(i, os.path.join(folder, "%04d" % i), module)
            run([CONVERT, path] + args + [target])
            manifest.append((target, kind, param, ppm, code))

    angles = list(range(0, 360, 5))
    distort("rotate", lambda i, t, m: (t + ".png", ["-background", "white", "-rotate",
                                                   str(angles[i % len(angles)] + rng.random())],
                                      "%d" % angles[i % len(angles)], m))
    factors = [0.5, 0.55, 0.6, 0.7, 0.75, 0.85, 0.9, 1.25, 1.5, 2.0]
    distort("scale", lambda i, t, m: (t + ".png", ["-filter", "Triangle", "-resize",
                                                  "%g%%" % (100 * factors[i % len(factors)])],
                                     "%g" % factors[i % len(factors)], m * factors[i % len(factors)]))
    sigmas = [0.6, 0.9, 1.2, 1.5, 1.8]
    distort("blur", lambda i, t, m: (t + ".png", ["-scale", "150%", "-blur",
                                                 "0x%g" % sigmas[i % len(sigmas)]],
                                    "%g" % sigmas[i % len(sigmas)], m * 1.5))
    noise = [0.5, 1.0, 1.5, 2.0]
    distort("noise", lambda i, t, m: (t + ".png", ["-scale", "150%", "-attenuate",
                                                  "%g" % noise[i % len(noise)], "+noise", "Gaussian",
                                                  "-colorspace", "Gray"],
                                     "%g" % noise[i % len(noise)], m * 1.5))
    levels = [(35, 65), (40, 60), (42, 58), (30, 50), (60, 80)]
    distort("contrast", lambda i, t, m: (t + ".png", ["+level", "%d%%,%d%%" % levels[i % len(levels)]],
                                        "%d-%d" % levels[i % len(levels)], m))
    distort("invert", lambda i, t, m: (t + ".png", ["-negate"], "-", m))
    qualities = [20, 25, 30, 40, 60]
    distort("jpeg", lambda i, t, m: (t + ".jpg", ["-quality", str(qualities[i % len(qualities)])],
                                    "%d" % qualities[i % len(qualities)], m))

    def perspective(i, t, m):
        amount = [0.08, 0.12, 0.16, 0.2][i % 4]
        # The tool's image of module m: size from the file itself.
        size = int(run(["/usr/bin/identify", "-format", "%w", sources[i][0]],
                       capture_output=True).stdout)
        s = size - 1
        d = amount * size
        corners = [(0, 0, d, d * 0.5), (s, 0, s - d, 0), (s, s, s, s), (0, s, d * 0.3, s - d * 0.4)]
        points = " ".join("%g,%g %g,%g" % c for c in corners)
        return (t + ".png", ["-virtual-pixel", "white", "-distort", "Perspective", points],
                "%g" % amount, m)
    distort("perspective", perspective)

    # Several symbols on one page: three or four at different places and
    # sizes on a white sheet.
    folder = os.path.join(out, "multi")
    os.makedirs(folder, exist_ok=True)
    for page in range(40):
        picks = [sources[(page * 4 + k) % len(sources)] for k in range(3 + page % 2)]
        target = os.path.join(folder, "%04d.png" % page)
        args = [CONVERT, "-size", "1600x1300", "xc:white"]
        for k, (path, code, level, module) in enumerate(picks):
            x = 40 + (k % 2) * 780 + rng.randint(0, 60)
            y = 40 + (k // 2) * 620 + rng.randint(0, 60)
            args += ["(", path, "-resize", "%d%%" % rng.choice([75, 100, 125]), ")",
                     "-geometry", "+%d+%d" % (x, y), "-composite"]
        run(args + ["-colorspace", "Gray", target])
        manifest.append((target, "multi", str(len(picks)), 4, ",".join(p[1] for p in picks)))

    # Invoice-like PDF pages. Vector: the modules as filled squares of 0.5
    # to 1 mm among text-like bars. Raster: the same page drawn at 72 to
    # 300 dpi, a module at least two pixels, put in a PDF by img2pdf.
    folder = os.path.join(out, "pdf")
    os.makedirs(folder, exist_ok=True)
    mm = 72 / 25.4
    for i, (path, code, level, module) in enumerate(sources[:120]):
        module_mm = [0.5, 0.6, 0.8, 1.0][i % 4]
        modules = read_modules(path, module)
        if i % 2 == 0:
            target = os.path.join(folder, "v%04d.pdf" % i)
            ops = ["0.3 g"]
            for line in range(30):
                ops.append("%.2f %.2f %.2f 3 re" % (20 * mm, (270 - line * 6) * mm,
                                                     (30 + (line * 37) % 70) * mm))
            ops.append("f 0 g")
            # Right of the text lines (they end before 120 mm), within the
            # page with its quiet zone.
            left = min(130.0, 210 - 10 - len(modules) * module_mm)
            x0, y0 = left * mm, (297 - 30) * mm - len(modules) * module_mm * mm
            for r, row in enumerate(modules):
                for c, dark in enumerate(row):
                    if dark:
                        ops.append("%.3f %.3f %.3f %.3f re" % (
                            x0 + c * module_mm * mm,
                            y0 + (len(modules) - 1 - r) * module_mm * mm,
                            module_mm * mm, module_mm * mm))
            ops.append("f")
            write_pdf(target, "\n".join(ops).encode())
            manifest.append((target, "pdf-vector", "%gmm" % module_mm, module_mm, code))
        else:
            dpi = [72, 100, 150, 200, 300][(i // 2) % 5]
            px = max(2, round(module_mm * dpi / 25.4))
            w, h = round(8.27 * dpi), round(11.69 * dpi)
            png = os.path.join(folder, "r%04d.png" % i)
            draw = []
            for line in range(30):
                y = round((20 + line * 6) * dpi / 25.4)
                draw += ["-draw", "rectangle %d,%d %d,%d" % (
                    round(20 * dpi / 25.4), y,
                    round((50 + (line * 37) % 70) * dpi / 25.4), y + max(1, round(3 * dpi / 25.4)))]
            # The picture (quiet zone included) right of the text lines and
            # within the page.
            side = (len(modules) + 8) * px
            left = min(round(126 * dpi / 25.4), w - side - round(4 * dpi / 25.4))
            run([CONVERT, "-size", "%dx%d" % (w, h), "xc:white", "-fill", "gray30"] + draw +
                ["(", path, "-filter", "point", "-resize", "%d%%" % (100 * px // module), ")",
                 "-geometry", "+%d+%d" % (left, round(30 * dpi / 25.4)),
                 "-composite", "-colorspace", "Gray", "-depth", "8", png])
            target = os.path.join(folder, "r%04d.pdf" % i)
            run(["img2pdf", "--imgsize", "%ddpi" % dpi, "-o", target, png])
            os.remove(png)
            manifest.append((target, "pdf-raster", "%ddpi" % dpi, px * 25.4 / dpi, code))

    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        for path, kind, param, ppm, codes in manifest:
            f.write("%s\t%s\t%s\t%s\t%s\n" % (path, kind, param, ppm, codes))
    print("%d files in %s" % (len(manifest), out))


def read_modules(path, module):
    """The dark modules of one of the tool's PNG symbols (quiet zone 4)."""
    from PIL import Image
    image = Image.open(path).convert("L")
    w, h = image.size
    n = w // module - 8
    return [[image.getpixel(((4 + c) * module + module // 2, (4 + r) * module + module // 2)) < 128
             for c in range(n)] for r in range(n)]


def write_pdf(path, content):
    objects = [b"<</Type/Catalog/Pages 2 0 R>>",
               b"<</Type/Pages/Count 1/Kids[3 0 R]>>",
               b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R>>",
               b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream"]
    data = b"%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
