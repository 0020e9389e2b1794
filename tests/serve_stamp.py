#!/usr/bin/python3
"""POST /v1/stamp of zarnex-serve against the tool: cairo-made invoices of
one and two pages stamped through the service, byte for byte what
zarnex --stamp writes for the same inputs and options, clean for qpdf
--check, the exact code read by zbarimg from the stamped page; the preview
of the stamped page; each refusal with its status and error name; hostile
files answered 422 with the server serving on; the requests counted.

    serve_stamp.py ZARNEX_SERVE ZARNEX_TOOL SOURCE_DIR
"""
import io
import json
import os
import socket
import subprocess
import sys
import tempfile
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The server is started as the end-to-end test starts it (same arguments).
import serve_e2e  # noqa: E402
from serve_e2e import SOURCE, TOOL, start_server, stop_server  # noqa: E402
from serve_workers import HUGE_IMAGE, NESTED_Q  # noqa: E402
from stamp_producers import cairo_invoice, signed_invoice  # noqa: E402

from PIL import Image, ImageChops  # noqa: E402

EXAMPLES = os.path.join(SOURCE, "examples")
SERVER = None
FILES = {}


def request(method, path, body=None, headers=None):
    return serve_e2e.request(method, path, body, headers, port=SERVER[1])


def read(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


def form(parts, boundary=None):
    """A multipart/form-data body of (name, content type or None, bytes)."""
    boundary = boundary or uuid.uuid4().hex
    body = b""
    for name, content_type, data in parts:
        body += b"--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n" % (
            boundary.encode(), name.encode(), name.encode())
        if content_type:
            body += b"Content-Type: %s\r\n" % content_type.encode()
        body += b"\r\n" + data + b"\r\n"
    body += b"--%s--\r\n" % boundary.encode()
    return body, "multipart/form-data; boundary=" + boundary


def stamp(parts, query=""):
    body, content_type = form(parts)
    path = "/v1/stamp" + ("?" + query if query else "")
    return request("POST", path, body, {"Content-Type": content_type})


def tool_stamp(pdf_path, document, *options, code=None):
    """The tool's stamped file for the same inputs, or its error line."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.pdf")
        mode = ["--decode=" + code] if code else ["--encode"]
        result = subprocess.run([TOOL, *mode, "--stamp=" + pdf_path, "--output=" + out, *options],
                                input=document, capture_output=True, timeout=120)
        if result.returncode != 0:
            return None, result.stderr.decode()
        with open(out, "rb") as f:
            return f.read(), ""


def code_of(document, *options):
    return subprocess.run([TOOL, "--encode", *options], input=document, capture_output=True,
                          check=True).stdout.decode().strip()


def page_png(pdf, page, dpi):
    out = subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-png", "-f", str(page), "-l",
                          str(page), "-"], input=pdf, capture_output=True, check=True).stdout
    return Image.open(io.BytesIO(out)).convert("L")


def setUpModule():
    global SERVER
    folder = tempfile.mkdtemp()
    for name, pages in (("one-page", 1), ("two-page", 2), ("full", 1)):
        path = os.path.join(folder, name + ".pdf")
        cairo_invoice(path, pages=pages, full=name == "full")
        FILES[name] = path
    FILES["signed"] = os.path.join(folder, "signed.pdf")
    signed_invoice(FILES["signed"], FILES["one-page"])
    FILES["encrypted"] = os.path.join(folder, "encrypted.pdf")
    subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", FILES["one-page"],
                    FILES["encrypted"]], check=True)
    # Freed memory of the ASan build waits in no quarantine (as for the
    # workers' test): the server's memory is not what is looked at here.
    os.environ["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                        "quarantine_size_mb=0"]))
    SERVER = start_server("--log=json", "--scan_timeout=20", "--scan_cpu=10",
                          "--max_bulk_body=4M")


def tearDownModule():
    status, log = stop_server(SERVER[0], SERVER[2])
    reports = [line for line in log.splitlines()
               if ("Sanitizer" in line or "runtime error" in line) and
               "hard rss limit exhausted" not in line]
    if status != 0 or reports:
        raise AssertionError("zarnex-serve exited %d:\n%s" % (status, log))


def pdf(name):
    with open(FILES[name], "rb") as f:
        return f.read()


class Stamped(unittest.TestCase):
    def test_the_services_file_is_the_tools_and_reads_back(self):
        xml, json_document = read("invoice.xml"), read(os.path.join("json", "invoice.json"))
        code = code_of(xml)
        cases = [
            # (file, parts' input, query, tool's options, page of the box)
            ("one-page", [("document", "application/xml", xml)], "", [], 1),
            ("one-page", [("document", None, json_document)], "size=40&read_back=false",
             ["--json", "--stamp_size=40", "--stamp_read_back=no"], 1),
            ("two-page", [("code", "text/plain", code.encode() + b"\r\n")], "page=last",
             ["--stamp_page=last"], 2),
            ("two-page", [("document", "application/xml", xml)], "page=2&at=20.5,30",
             ["--stamp_page=2", "--stamp_at=20.5,30"], 2),
            ("two-page", [("document", "text/xml", xml)], "page=new", ["--stamp_page=new"], 3),
        ]
        for name, parts, query, options, page in cases:
            with self.subTest(file=name, query=query):
                response, data = stamp([("pdf", "application/pdf", pdf(name))] + parts, query)
                self.assertEqual(response.status, 200, data[:300])
                self.assertEqual(response.getheader("Content-Type"), "application/pdf")
                self.assertEqual(response.getheader("Content-Disposition"),
                                 'attachment; filename="stamped.pdf"')
                is_code = parts[0][0] == "code"
                expected, error = tool_stamp(FILES[name], b"" if is_code else parts[0][2],
                                             *options, code=code if is_code else None)
                self.assertEqual(error, "")
                self.assertTrue(data == expected, "the service's file differs from the tool's")
                with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
                    f.write(data)
                    f.flush()
                    check = subprocess.run(["qpdf", "--check", f.name], capture_output=True)
                self.assertEqual(check.returncode, 0, check.stdout[-500:])
                picture = io.BytesIO()
                page_png(data, page, 150).save(picture, "PNG")
                read_back = subprocess.run(["zbarimg", "-q", "--raw", "-"],
                                           input=picture.getvalue(), capture_output=True)
                self.assertEqual(read_back.stdout.decode().strip(), code)

    def test_preview_is_the_stamped_page_at_96_dpi(self):
        xml = read("invoice.xml")
        stamped, _ = tool_stamp(FILES["two-page"], xml, "--stamp_page=last")
        for query, page in (("preview=png&page=last", 2), ("page=1&preview=png", 1)):
            with self.subTest(query=query):
                response, data = stamp([("pdf", "application/pdf", pdf("two-page")),
                                        ("document", "application/xml", xml)], query)
                self.assertEqual((response.status, response.getheader("Content-Type")),
                                 (200, "image/png"), data[:300])
                preview = Image.open(io.BytesIO(data))
                # The page (595 x 842 points) at 96 dots per inch.
                self.assertEqual(preview.size, (round(595 * 96 / 72), round(842 * 96 / 72)))
                if page == 2:
                    # The page with the box: as poppler draws the tool's
                    # file, and unlike the page without one.
                    boxed = ImageChops.difference(preview.convert("L"), page_png(stamped, 2, 96))
                    bare = ImageChops.difference(preview.convert("L"), page_png(stamped, 1, 96))
                    self.assertLess(sum(boxed.histogram()[32:]), 500)
                    self.assertGreater(sum(bare.histogram()[32:]), 5000)


class Refused(unittest.TestCase):
    def test_each_refusal_has_its_status_and_error_name(self):
        xml = read("invoice.xml")
        good = ("pdf", "application/pdf", pdf("one-page"))
        document = ("document", "application/xml", xml)
        decode_error = json.loads(request("POST", "/v1/decode", b"ZZZ",
                                          {"Content-Type": "text/plain"})[1])["error_name"]
        encode_error = json.loads(request("POST", "/v1/encode", b"<Pay>",
                                          {"Content-Type": "application/xml"})[1])["error_name"]
        cases = [
            # (parts, query, status, error name, a text of the detail)
            ([("pdf", None, xml), document], "", 422, "ERROR_PDF", "Not a PDF file"),
            ([("pdf", None, pdf("encrypted")), document], "", 422, "ERROR_PDF", "encrypted"),
            ([("pdf", None, pdf("signed")), document], "", 422, "ERROR_PDF", "signatures"),
            ([good, document], "page=3", 422, "ERROR_PDF", "has no page 3"),
            ([("pdf", None, pdf("full")), document], "", 422, "ERROR_PDF", "--stamp_page=new"),
            ([good, ("document", "application/xml", b"<Pay>")], "", 422, encode_error, ""),
            ([good, ("code", None, b"ZZZ")], "", 422, decode_error, ""),
            ([good], "", 400, "BAD_REQUEST", "part"),
            ([document], "", 400, "BAD_REQUEST", "part"),
            ([good, document, ("code", None, b"ZZZ")], "", 400, "BAD_REQUEST", "one at a time"),
            ([good, document, ("logo", None, b"")], "", 400, "BAD_REQUEST", "'logo'"),
            ([good, document], "page=0", 400, "BAD_REQUEST", "argument page"),
            ([good, document], "at=1,x", 400, "BAD_REQUEST", "argument at"),
            ([good, document], "size=5", 400, "BAD_REQUEST", "argument size"),
            ([good, document], "preview=jpeg", 400, "BAD_REQUEST", "argument preview"),
        ]
        for parts, query, status, name, text in cases:
            with self.subTest(parts=[p[0] for p in parts], query=query, expected=name):
                response, data = stamp(parts, query)
                problem = json.loads(data)
                self.assertEqual((response.status, response.getheader("Content-Type")),
                                 (status, "application/problem+json"), data[:300])
                self.assertEqual(problem["error_name"], name)
                self.assertIn(text, problem["detail"])
        # Every refusal of the PDF file is the tool's error line.
        _, error = tool_stamp(FILES["encrypted"], xml)
        response, data = stamp([("pdf", None, pdf("encrypted")), document])
        self.assertEqual(json.loads(data)["detail"], error.strip("\n"))

    def test_bodies_that_are_not_a_form(self):
        body, content_type = form([("pdf", None, b"%PDF-")])
        cases = [
            (body, "application/pdf", 415, "UNSUPPORTED_MEDIA_TYPE"),
            (body, "multipart/form-data", 400, "BAD_REQUEST"),
            (body[:-8], content_type, 400, "BAD_REQUEST"),
        ]
        for data, content_type, status, name in cases:
            with self.subTest(content_type=content_type, size=len(data)):
                response, answer = request("POST", "/v1/stamp", data,
                                           {"Content-Type": content_type})
                self.assertEqual((response.status, json.loads(answer)["error_name"]),
                                 (status, name))
        # A body larger than --max_bulk_body is refused by its length, unread.
        with socket.create_connection(("127.0.0.1", SERVER[1]), timeout=30) as s:
            s.sendall(b"POST /v1/stamp HTTP/1.1\r\nHost: x\r\nContent-Type: %s\r\n"
                      b"Content-Length: %d\r\n\r\n" % (content_type.encode(), 5 << 20))
            answer = s.makefile("rb").read()
        self.assertRegex(answer, rb"(?s)^HTTP/1.1 413 .*PAYLOAD_TOO_LARGE")

    def test_hostile_files_are_422_and_the_server_goes_on(self):
        code = code_of(read("pay-one-off.xml"))
        cases = [
            # Refused by the stamping library before it renders the page.
            ("60000 x 60000 image", HUGE_IMAGE, "ERROR_PDF", "draws more than is read"),
            # Rendering it takes gigabytes: its worker is stopped.
            ("1,000,000 nested q", NESTED_Q, "ERROR_SCAN", "Stamping the file was stopped"),
        ]
        for name, bomb, error, text in cases:
            with self.subTest(file=name):
                response, data = stamp([("pdf", None, bomb), ("code", None, code.encode())])
                self.assertEqual((response.status, json.loads(data)["error_name"]), (422, error),
                                 data[:300])
                self.assertIn(text, json.loads(data)["detail"])
        response, data = stamp([("pdf", None, pdf("one-page")), ("code", None, code.encode())])
        self.assertEqual(response.status, 200, data[:300])


class Counted(unittest.TestCase):
    def test_stamps_are_counted_by_status_and_error(self):
        stamp([("pdf", None, b"not a pdf"), ("code", None, b"ZZZ")])
        _, text = request("GET", "/metrics")
        text = text.decode()
        self.assertRegex(text, r'zarnex_http_requests_total\{endpoint="stamp",status="422"\} \d+')
        self.assertRegex(text, r'zarnex_http_errors_total\{endpoint="stamp",error="ERROR_[A-Z_]+"\}')


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
