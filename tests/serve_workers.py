#!/usr/bin/python3
"""zarnex-serve's scanning workers against hostile files: PDF bombs that
take minutes or gigabytes answered 422 within the deadline with the
service's memory unchanged, /health answered while a scan runs on a
one-thread server, the sandbox of a worker, a worker killed from outside
replaced, a full pool answered 429, a scan stopped when its client goes,
and SIGTERM during a scan obeyed within the grace.

    serve_workers.py ZARNEX_SERVE SOURCE_DIR

Prints each case with its figures; exits non-zero on the first broken
promise.
"""
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SERVE, SOURCE = sys.argv[1:3]
TIMEOUT = 6  # --scan_timeout: the deadline of a scan
MEMORY = 512 << 20  # --scan_memory
OPTIONS = ["--threads=1", "--scan_workers=1", "--scan_queue=1", "--scan_memory=512M",
           "--scan_cpu=4", "--scan_timeout=%d" % TIMEOUT, "--grace=2", "--log=json"]


# The bombs: one page each, its content compressed.
def pdf_file(objects):
    body, offsets = b"%PDF-1.4\n", []
    for number, text in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n%s\nendobj\n" % (number, text)
    table = b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    return (body + b"xref\n0 %d\n0000000000 65535 f \n%s" % (len(objects) + 1, table) +
            b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
            % (len(objects) + 1, len(body)))


def flate_stream(dictionary, data):
    packed = zlib.compress(data, 9)
    return b"<< %s /Filter /FlateDecode /Length %d >>\nstream\n%s\nendstream" % (
        dictionary, len(packed), packed)


def one_page(content, resources=b"<< >>", *more):
    return pdf_file([b"<< /Type /Catalog /Pages 2 0 R >>",
                     b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s "
                     b"/Contents 4 0 R >>" % resources,
                     flate_stream(b"", content), *more])


# A 60000 x 60000 image drawn over the page (poppler would scale it for
# tens of seconds), and a million nested q operators (gigabytes of saved
# states): the scanning library refuses both before rendering; the worker's
# limits are the wall behind it.
HUGE_IMAGE = one_page(b"q 612 0 0 792 0 0 cm /Im0 Do Q", b"<< /XObject << /Im0 5 0 R >> >>",
                      flate_stream(b"/Type /XObject /Subtype /Image /Width 60000 /Height 60000 "
                                   b"/ColorSpace /DeviceGray /BitsPerComponent 8", b"\0" * 1000))
NESTED_Q = one_page(b"q " * 1000000)


# No bomb but a long scan (minutes): a thousand pages, each drawing one
# 9000 x 9000 image within the bounds; it keeps a worker busy.
def long_scan(pages=1000):
    kids = b" ".join(b"%d 0 R" % (5 + i) for i in range(pages))
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
            b"/Resources << /XObject << /Im0 4 0 R >> >> /Contents 3 0 R >>")
    return pdf_file([b"<< /Type /Catalog /Pages 2 0 R >>",
                     b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages),
                     flate_stream(b"", b"q 612 0 0 792 0 0 cm /Im0 Do Q"),
                     flate_stream(b"/Type /XObject /Subtype /Image /Width 9000 /Height 9000 "
                                  b"/ColorSpace /DeviceGray /BitsPerComponent 1",
                                  b"\0" * (9000 * 9000 // 8))] + [page] * pages)


LONG_SCAN = long_scan()


class Server:
    def __init__(self, *extra):
        self.log = tempfile.TemporaryFile()
        # Under AddressSanitizer freed memory waits in a quarantine before
        # it is reused, which would read as growth here; the server runs
        # without one (other builds ignore the setting).
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                     "quarantine_size_mb=0"]))
        self.process = subprocess.Popen([SERVE, "--port=0", *OPTIONS, *extra],
                                        stdout=subprocess.DEVNULL, stderr=self.log, env=env)
        for _ in range(400):
            match = re.search(rb'"port":(\d+)', self.text())
            if match:
                self.port = int(match.group(1))
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.process.kill()
        raise SystemExit("zarnex-serve did not start: %r" % self.text())

    def text(self):
        self.log.seek(0)
        return self.log.read()

    def send(self, path, body=b"", content_type=b"application/pdf"):
        """A socket that has sent the request."""
        s = socket.create_connection(("127.0.0.1", self.port), timeout=TIMEOUT + 30)
        method = b"POST" if body else b"GET"
        s.sendall(b"%s %s HTTP/1.1\r\nHost: x\r\nContent-Type: %s\r\nContent-Length: %d\r\n"
                  b"Connection: close\r\n\r\n%s" % (method, path, content_type, len(body), body))
        return s

    def ask(self, path, body=b"", content_type=b"application/pdf"):
        """(status, headers, body, seconds) of one request."""
        start = time.monotonic()
        with self.send(path, body, content_type) as s, s.makefile("rb") as answer_file:
            answer = answer_file.read()
        head, _, data = answer.partition(b"\r\n\r\n")
        status = int(head.split(b" ", 2)[1]) if head else 0
        return status, head.decode("latin-1"), data, time.monotonic() - start

    def rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))

    def workers(self):
        pids = []
        for task in os.listdir("/proc/%d/task" % self.process.pid):
            with open("/proc/%d/task/%s/children" % (self.process.pid, task)) as f:
                pids += [int(p) for p in f.read().split()]
        return pids

    def wait_workers(self, count, unlike=()):
        """The workers once @a count run that are not in @a unlike."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            pids = [p for p in self.workers() if p not in unlike]
            if len(pids) == count:
                return pids
            time.sleep(0.02)
        fail("%d workers expected, found %r" % (count, self.workers()))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=30)
        # A worker that outgrows its resident limit under AddressSanitizer
        # says so; any other report is a fault.
        reports = [line for line in self.text().splitlines()
                   if (b"Sanitizer" in line or b"runtime error" in line) and
                   b"hard rss limit exhausted" not in line]
        if reports:
            fail("a sanitizer report in the log:\n" + self.text().decode(errors="replace"))


def fail(message):
    print("FAILED: " + message, flush=True)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def in_background(function, *args):
    results = []
    thread = threading.Thread(target=lambda: results.append(function(*args)))
    thread.start()
    return thread, results


def picture_of_a_code(server):
    with open(os.path.join(SOURCE, "examples", "pay-one-off.xml"), "rb") as f:
        status, _, code, _ = server.ask(b"/v1/encode", f.read(), b"application/xml")
    expect(status == 200, "encode: %d" % status)
    status, _, png, _ = server.ask(b"/v1/qr", code, b"text/plain")
    expect(status == 200, "qr: %d" % status)
    return code.decode(), png


def scan_finds(server, png, code, what):
    status, _, data, _ = server.ask(b"/v1/scan", png, b"image/png")
    expect(status == 200 and json.loads(data)["symbols"][0]["text"] == code,
           "%s: the scan answered %d %r" % (what, status, data[:300]))


def sandboxed_worker(server):
    worker = server.wait_workers(1)[0]
    with open("/proc/%d/status" % worker) as f:
        status = f.read()
    with open("/proc/%d/limits" % worker) as f:
        limits = f.read()
    expect(re.search(r"Seccomp:\s+2", status) and re.search(r"NoNewPrivs:\s+1", status),
           "the worker runs without its filter:\n" + status)
    sanitized = b"__asan_init" in open(SERVE, "rb").read()
    expect(sanitized or re.search(r"Max address space\s+%d" % MEMORY, limits),
           "the worker's address space is not limited:\n" + limits)
    print("worker %d: seccomp filter, no new privileges, address space %s" %
          (worker, "by resident size (ASan)" if sanitized else "%d MiB" % (MEMORY >> 20)))


def bombs(server, start_kib):
    for name, bomb in (("60000 x 60000 image", HUGE_IMAGE), ("1,000,000 nested q", NESTED_Q)):
        status, _, data, seconds = server.ask(b"/v1/scan", bomb)
        rss = server.rss_kib()
        print("%s (%d bytes): %d in %.1f s, %r; service %d KiB (%d at start)" %
              (name, len(bomb), status, seconds, json.loads(data).get("detail"), rss, start_kib))
        expect(status == 422 and json.loads(data)["error_name"] == "ERROR_SCAN",
               "%s: %d %r" % (name, status, data))
        expect(seconds < TIMEOUT + 5, "%s: answered after %.1f s" % (name, seconds))
        expect(rss <= start_kib * 1.1, "%s: the service keeps %d KiB" % (name, rss))


def health_while_scanning(server):
    # One HTTP thread, and a scan running: the thread is not the scan's.
    scan, results = in_background(server.ask, b"/v1/scan", LONG_SCAN)
    time.sleep(0.5)
    slowest = 0
    for _ in range(5):
        status, _, _, seconds = server.ask(b"/health")
        expect(status == 200 and seconds < 1, "/health: %d after %.2f s" % (status, seconds))
        slowest = max(slowest, seconds)
        time.sleep(0.2)
    scan.join()
    expect(results[0][0] == 422, "the long scan answered %d" % results[0][0])
    print("/health during a scan with --threads=1: slowest of 5 in %.3f s" % slowest)


def killed_worker_replaced(server, png, code):
    worker = server.wait_workers(1)[0]
    os.kill(worker, signal.SIGKILL)
    scan_finds(server, png, code, "after worker %d was killed" % worker)
    print("worker %d killed: replaced by %r, the next scan found the code" %
          (worker, server.workers()))


def full_pool_and_gone_clients(server):
    # One worker, one place in the queue: the third scan is refused; the
    # first two clients then go, and their worker is killed at once.
    worker = server.wait_workers(1)[0]
    running = server.send(b"/v1/scan", LONG_SCAN)
    time.sleep(0.5)
    waiting = server.send(b"/v1/scan", LONG_SCAN)
    time.sleep(0.5)
    status, head, _, _ = server.ask(b"/v1/scan", LONG_SCAN)
    expect(status == 429 and "Retry-After: 1" in head, "a full pool answered %d" % status)
    waiting.close()
    running.close()
    start = time.monotonic()
    replaced = server.wait_workers(1, unlike=[worker])
    seconds = time.monotonic() - start
    expect(seconds < 2, "the scan went on %.1f s after its client had gone" % seconds)
    print("full pool: 429 with Retry-After; the running scan's worker %d killed %.2f s after "
          "its client went, replaced by %d" % (worker, seconds, replaced[0]))


def stop_during_scan():
    server = Server("--scan_timeout=120", "--scan_cpu=120")
    running = server.send(b"/v1/scan", LONG_SCAN)
    worker = server.wait_workers(1)[0]
    time.sleep(1)
    start = time.monotonic()
    server.process.send_signal(signal.SIGTERM)
    try:
        server.process.wait(timeout=2 + 3)
    except subprocess.TimeoutExpired:
        server.process.kill()
        fail("SIGTERM during a scan: still running after %.1f s" % (time.monotonic() - start))
    seconds = time.monotonic() - start
    running.close()
    expect(not os.path.exists("/proc/%d/status" % worker) or
           "zombie" in open("/proc/%d/status" % worker).read(),
           "worker %d outlived the service" % worker)
    server.stop()
    print("SIGTERM during a scan (--grace=2): exited %d after %.1f s, its worker gone" %
          (server.process.returncode, seconds))


def damaged_jpeg_is_quiet(server):
    # poppler decodes a JPEG image of a page with libjpeg, whose warnings
    # about damaged data would otherwise reach the log as lines of their own.
    import io
    from PIL import Image
    picture = io.BytesIO()
    Image.new("L", (200, 200), 128).save(picture, "JPEG", quality=90)
    jpeg = bytearray(picture.getvalue())
    for i in range(jpeg.find(b"\xff\xda") + 40, len(jpeg) - 2, 2):
        jpeg[i] = 0xFF
    pdf = one_page(b"q 300 0 0 300 100 400 cm /Im0 Do Q", b"<< /XObject << /Im0 5 0 R >> >>",
                   b"<< /Type /XObject /Subtype /Image /Width 200 /Height 200 /ColorSpace "
                   b"/DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length %d >>\n"
                   b"stream\n%s\nendstream" % (len(jpeg), bytes(jpeg)))
    status, _, body, _ = server.ask(b"/v1/scan", pdf)
    expect(status == 422 and b"No QR symbol found" in body,
           "a damaged JPEG gave %d %r" % (status, body[:200]))
    expect(b"Corrupt JPEG" not in server.text(), "libjpeg's warning reached the log")
    print("a damaged JPEG in a PDF: 422, nothing of libjpeg's in the log")


def main():
    server = Server()
    try:
        code, png = picture_of_a_code(server)
        scan_finds(server, png, code, "a picture")
        damaged_jpeg_is_quiet(server)
        start_kib = server.rss_kib()
        sandboxed_worker(server)
        bombs(server, start_kib)
        health_while_scanning(server)
        killed_worker_replaced(server, png, code)
        full_pool_and_gone_clients(server)
        scan_finds(server, png, code, "at the end")
        expect(server.rss_kib() <= start_kib * 1.1, "the service grew to %d KiB from %d" %
               (server.rss_kib(), start_kib))
    finally:
        server.stop()
    stop_during_scan()
    print("serve_workers: passed")


if __name__ == "__main__":
    main()
