#!/usr/bin/python3
"""Reads the scanning test set with zarnex and with zbarimg and prints the
read rate per distortion and the time per file.

    bench/scan_measure.py ZARNEX SET_FOLDER [--limit=N]

A file counts as read when every code it holds is found: for zarnex, each
code's document (decode of the code) among the documents written; for
zbarimg, each code among the texts it prints. Each file is read by a
process of its own for both tools, so the times compare alike (start,
loading, reading); PDF files are rendered for zbarimg by pdftoppm at
300 dpi first (zbarimg reads no PDF), its time counted. zarnex's time in a
single bulk run (--scan --lines) over each kind is given too.
"""
import collections
import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zarnex, folder = sys.argv[1:3]
    limit = None
    for arg in sys.argv[3:]:
        if arg.startswith("--limit="):
            limit = int(arg.split("=", 1)[1])
    rows = []
    with open(os.path.join(folder, "manifest.tsv")) as f:
        for line in f:
            path, kind, param, ppm, codes = line.rstrip("\n").split("\t")
            rows.append((path, kind, param, float(ppm), codes.split(",")))
    if limit:
        per_kind = collections.Counter()
        kept = []
        for row in rows:
            if per_kind[row[1]] < limit:
                per_kind[row[1]] += 1
                kept.append(row)
        rows = kept

    # The document of every code, from the tool itself.
    codes = sorted({c for row in rows for c in row[4]})
    decoded = subprocess.run([zarnex, "--decode", "--lines"], input="\n".join(codes) + "\n",
                             capture_output=True, text=True, check=True).stdout.split("\n")
    document = dict(zip(codes, decoded))

    stats = collections.OrderedDict()
    failures = []
    work = tempfile.mkdtemp()
    try:
        for path, kind, param, ppm, want in rows:
            s = stats.setdefault(kind, collections.Counter())
            s["files"] += 1
            pdf = path.endswith(".pdf")

            start = time.perf_counter()
            r = subprocess.run([zarnex, "--scan=" + path], capture_output=True, text=True)
            s["zarnex_time"] += time.perf_counter() - start
            got = collections.Counter(line.split("\t", 2)[2] for line in r.stdout.splitlines())
            ok = got == collections.Counter(document[c] for c in want)
            s["zarnex"] += ok
            if not ok:
                failures.append((kind, param, ppm, path, r.stderr.strip()[:160]))

            start = time.perf_counter()
            images = [path]
            if pdf:
                base = os.path.join(work, "page")
                subprocess.run(["pdftoppm", "-r", "300", "-gray", "-png", path, base],
                               capture_output=True)
                images = sorted(os.path.join(work, n) for n in os.listdir(work))
            texts = []
            for image in images:
                z = subprocess.run(["zbarimg", "--raw", "-q", "-Sdisable", "-Sqrcode.enable",
                                    image], capture_output=True, text=True)
                texts += [t for t in z.stdout.splitlines() if t]
            s["zbar_time"] += time.perf_counter() - start
            for image in images:
                if image != path:
                    os.remove(image)
            s["zbarimg"] += collections.Counter(texts) == collections.Counter(want)

        # zarnex in one bulk run per kind: the time of reading alone.
        for kind, s in stats.items():
            paths = [row[0] for row in rows if row[1] == kind]
            start = time.perf_counter()
            subprocess.run([zarnex, "--scan", "--lines"], input="\n".join(paths) + "\n",
                           capture_output=True, text=True)
            s["bulk_time"] = time.perf_counter() - start
    finally:
        shutil.rmtree(work)

    print("%-12s %6s %14s %14s %12s %12s %12s" % (
        "kind", "files", "zarnex read", "zbarimg read", "zarnex ms", "zbarimg ms", "bulk ms"))
    total = collections.Counter()
    for kind, s in stats.items():
        n = s["files"]
        print("%-12s %6d %8d %5.1f%% %8d %5.1f%% %12.1f %12.1f %12.1f" % (
            kind, n, s["zarnex"], 100.0 * s["zarnex"] / n, s["zbarimg"], 100.0 * s["zbarimg"] / n,
            1000 * s["zarnex_time"] / n, 1000 * s["zbar_time"] / n, 1000 * s["bulk_time"] / n))
        if kind != "clean" and not kind.startswith("pdf"):
            total.update({k: s[k] for k in ("files", "zarnex", "zbarimg")})
    if total["files"]:
        print("%-12s %6d %8d %5.1f%% %8d %5.1f%%" % (
            "distorted", total["files"], total["zarnex"], 100.0 * total["zarnex"] / total["files"],
            total["zbarimg"], 100.0 * total["zbarimg"] / total["files"]))
    print("(times per file: a process per file for each tool; bulk: zarnex --scan --lines)")
    for kind, param, ppm, path, err in failures:
        print("not read by zarnex: %s %s (%.2f per module) %s: %s" % (kind, param, ppm, path, err))


if __name__ == "__main__":
    main()
