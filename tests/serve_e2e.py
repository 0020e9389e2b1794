#!/usr/bin/python3
"""End-to-end test of zarnex-serve: starts the built binary on a free
loopback port and exercises every endpoint and each error status over real
HTTP, comparing results with the command-line tool's.

    serve_e2e.py ZARNEX_SERVE ZARNEX_TOOL SOURCE_DIR
"""
import glob
import http.client
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

SERVE, TOOL, SOURCE = sys.argv[1:4]
EXAMPLES = os.path.join(SOURCE, "examples")
SERVER = None  # the running server: (process, port, stderr file)


def start_server(*extra):
    """Starts zarnex-serve on a free port; returns (process, port, log file)."""
    log = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen([SERVE, "--port=0", "--threads=2", *extra],
                               stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.time() + 20
    while time.time() < deadline:
        log.seek(0)
        match = re.search(r'127\.0\.0\.1:(\d+)/|"port":(\d+)', log.read())
        if match:
            return process, int(match.group(1) or match.group(2)), log
        if process.poll() is not None:
            break
        time.sleep(0.05)
    process.kill()
    log.seek(0)
    raise RuntimeError("zarnex-serve did not start: " + log.read())


def stop_server(process, log):
    process.send_signal(signal.SIGTERM)
    status = process.wait(timeout=30)
    log.seek(0)
    return status, log.read()


def request(method, path, body=None, headers=None, port=None):
    connection = http.client.HTTPConnection("127.0.0.1", port or SERVER[1], timeout=30)
    connection.request(method, path, body=body, headers=headers or {})
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response, data


def tool(*args, data=b""):
    result = subprocess.run([TOOL, *args], input=data, capture_output=True, timeout=60)
    return result.returncode, result.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def setUpModule():
    global SERVER
    SERVER = start_server("--max_body=64k", "--max_bulk_body=1M", "--max_bulk_requests=1",
                          "--timeout=5")


def tearDownModule():
    process, _, log = SERVER
    status, text = stop_server(process, log)
    log.close()
    assert status == 0, text
    # One log line per request, in the documented form.
    lines = [l for l in text.splitlines() if not l.startswith("zarnex-serve")]
    line_form = re.compile(
        r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \S+ [A-Z]+ \S+ \d+ \d+ \d+\.\d{3} \S+( aborted)?$")
    bad = [l for l in lines if not line_form.match(l)]
    assert not bad, bad[:3]
    assert len(lines) >= 60, len(lines)


class Problems(unittest.TestCase):
    """Each error status, as application/problem+json with its error name."""

    def assertProblem(self, response, data, status, name):
        self.assertEqual(response.status, status, data)
        self.assertEqual(response.getheader("Content-Type"), "application/problem+json")
        problem = json.loads(data)
        self.assertEqual(problem["status"], status)
        self.assertEqual(problem["error_name"], name)
        for member in ("type", "title", "detail", "subject", "message"):
            self.assertIn(member, problem)
        return problem

    def test_not_found(self):
        self.assertProblem(*request("GET", "/v1/nothing"), 404, "NOT_FOUND")
        self.assertProblem(*request("POST", "/v2/encode", b"x"), 404, "NOT_FOUND")

    def test_method_not_allowed_names_the_allowed_ones(self):
        response, data = request("GET", "/v1/encode")
        self.assertProblem(response, data, 405, "METHOD_NOT_ALLOWED")
        self.assertEqual(response.getheader("Allow"), "POST")
        response, data = request("DELETE", "/health")
        self.assertProblem(response, data, 405, "METHOD_NOT_ALLOWED")
        self.assertEqual(response.getheader("Allow"), "GET, HEAD")

    def test_unsupported_media_type(self):
        xml = read(os.path.join(EXAMPLES, "pay-one-off.xml"))
        for path, content_type in (("/v1/encode", "text/html"), ("/v1/encode", ""),
                                   ("/v1/check", "text/plain"),
                                   ("/v1/decode", "application/xml"),
                                   ("/v1/scan", "text/plain")):
            headers = {"Content-Type": content_type} if content_type else {}
            self.assertProblem(*request("POST", path, xml, headers), 415,
                               "UNSUPPORTED_MEDIA_TYPE")

    def test_not_acceptable(self):
        xml = read(os.path.join(EXAMPLES, "pay-one-off.xml"))
        self.assertProblem(*request("POST", "/v1/encode", xml,
                                    {"Content-Type": "application/xml", "Accept": "image/gif"}),
                           406, "NOT_ACCEPTABLE")
        # A quality of 0 refuses a type.
        self.assertProblem(*request("POST", "/v1/qr", xml,
                                    {"Content-Type": "application/xml",
                                     "Accept": "image/png;q=0, image/svg+xml;q=0"}),
                           406, "NOT_ACCEPTABLE")

    def test_bad_query_arguments(self):
        xml = read(os.path.join(EXAMPLES, "pay-one-off.xml"))
        headers = {"Content-Type": "application/xml"}
        for query in ("?colour=red", "?strict=maybe", "?level=X", "?module_size=0",
                      "?margin=65", "?module_size=4x"):
            path = ("/v1/qr" if "size" in query or "margin" in query or "level" in query
                    else "/v1/encode") + query
            problem = self.assertProblem(*request("POST", path, xml, headers), 400,
                                         "BAD_REQUEST")
            self.assertIn(query[1:query.index("=")], problem["detail"])

    def test_library_errors_are_422_with_their_parts(self):
        response, data = request("POST", "/v1/decode", b"0009200")
        problem = self.assertProblem(response, data, 422, json.loads(data)["error_name"])
        self.assertTrue(problem["error_name"].startswith("ERROR_"))
        problem = self.assertProblem(*request("POST", "/v1/decode", b"ab%cd"), 422,
                                     "ERROR_BASE32HEX")
        self.assertEqual(problem["error_status"], 1)
        status, _ = tool("--decode=ab%cd")
        self.assertEqual(problem["error_status"], status)
        # A document that breaks a rule: the error text whole and in parts.
        problem = self.assertProblem(
            *request("POST", "/v1/encode", b"<Pay><Payments><Payment><Amount>1</Amount>"
                     b"</Payment></Payments></Pay>", {"Content-Type": "application/xml"}),
            422, "ERROR_INVALID_VALUE")
        self.assertTrue(problem["detail"].startswith("ERROR_INVALID_VALUE: "))
        self.assertTrue(problem["detail"].endswith(problem["message"]))
        self.assertIn(problem["subject"], problem["detail"])
        # Not XML at all, and bytes that are not UTF-8.
        self.assertProblem(*request("POST", "/v1/encode", b"<Pay", {"Content-Type": "text/xml"}),
                           422, "ERROR_XML")
        self.assertProblem(*request("POST", "/v1/encode", b'{"type":"Pay\xff"}',
                                    {"Content-Type": "application/json"}), 422, "ERROR_JSON")
        # An InvoiceID asked for and missing.
        xml = re.sub(rb"<InvoiceID>[^<]*</InvoiceID>", b"",
                     read(os.path.join(EXAMPLES, "pay-one-off.xml")))
        problem = self.assertProblem(*request("POST", "/v1/encode?invoice_id=true", xml,
                                              {"Content-Type": "application/xml"}),
                                     422, "ERROR_NULL_POINTER")
        self.assertEqual(problem["error_status"], -2)

    def test_payload_too_large(self):
        big = b"<Pay>" + b" " * (70 * 1024) + b"</Pay>"
        # Told by the Content-Length: answered before the body is read.
        with socket.create_connection(("127.0.0.1", SERVER[1]), timeout=10) as s:
            s.sendall(b"POST /v1/encode HTTP/1.1\r\nHost: x\r\nContent-Type: application/xml\r\n"
                      b"Content-Length: %d\r\nExpect: 100-continue\r\n\r\n" % len(big))
            answer = s.recv(65536)
        self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer[:100])
        self.assertIn(b"PAYLOAD_TOO_LARGE", answer)
        # A body without a length (chunked) that outgrows the limit.
        with socket.create_connection(("127.0.0.1", SERVER[1]), timeout=10) as s:
            s.sendall(b"POST /v1/encode HTTP/1.1\r\nHost: x\r\nContent-Type: application/xml\r\n"
                      b"Transfer-Encoding: chunked\r\n\r\n")
            chunk = b"x" * 8192
            for _ in range(10):
                s.sendall(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            s.sendall(b"0\r\n\r\n")
            answer = s.recv(65536)
        self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer[:100])

    def test_too_many_bulk_requests(self):
        # The one bulk slot is held by a request whose body has not all come.
        # The server's "100 Continue" says it has taken the request's
        # headers, and with them the slot: a request sent before that could
        # take the slot first, leaving the held one the 429.
        with socket.create_connection(("127.0.0.1", SERVER[1]), timeout=10) as held:
            held.sendall(b"POST /v1/bulk/decode HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain"
                         b"\r\nContent-Length: 100\r\nExpect: 100-continue\r\n\r\n")
            self.assertTrue(held.recv(64).startswith(b"HTTP/1.1 100 Continue"))
            held.sendall(b"ABC")
            response, data = request("POST", "/v1/bulk/decode", b"X\n",
                                     {"Content-Type": "text/plain"})
            self.assertProblem(response, data, 429, "TOO_MANY_REQUESTS")
            self.assertEqual(response.getheader("Retry-After"), "1")
        time.sleep(0.3)
        response, _ = request("POST", "/v1/bulk/decode", b"X\n", {"Content-Type": "text/plain"})
        self.assertEqual(response.status, 200)


class Endpoints(unittest.TestCase):
    """Every endpoint gives what the tool gives."""

    def test_encode_every_example_as_the_tool(self):
        for path in sorted(glob.glob(os.path.join(EXAMPLES, "*.xml"))):
            xml = read(path)
            _, expected = tool("--encode", data=xml)
            response, code = request("POST", "/v1/encode", xml, {"Content-Type": "application/xml"})
            self.assertEqual(response.status, 200, path)
            self.assertEqual(response.getheader("Content-Type"), "text/plain; charset=utf-8")
            self.assertEqual(code, expected, path)
        for path in sorted(glob.glob(os.path.join(EXAMPLES, "json", "*.json"))):
            document = read(path)
            _, expected = tool("--encode", "--json", data=document)
            response, code = request("POST", "/v1/encode", document,
                                     {"Content-Type": "application/json; charset=utf-8"})
            self.assertEqual((response.status, code), (200, expected), path)

    def test_encode_with_invoice_id_and_strict(self):
        xml = read(os.path.join(EXAMPLES, "invoice.xml"))
        _, expected = tool("--encode", "--invoice_id", data=xml)
        _, text = request("POST", "/v1/encode?invoice_id=true", xml,
                          {"Content-Type": "application/xml"})
        self.assertEqual(text, expected)
        response, data = request("POST", "/v1/encode?invoice_id=1&strict=1", xml,
                                 {"Content-Type": "application/xml",
                                  "Accept": "text/html;q=0.9, application/json"})
        self.assertEqual(response.getheader("Content-Type"), "application/json")
        answer = json.loads(data)
        invoice_id, code = expected.decode().split("\t")
        self.assertEqual(answer, {"code": code, "InvoiceID": invoice_id})
        # Strict reading refuses what the default one skips.
        odd = xml.replace(b"</Invoice>", b"<Colour>red</Colour></Invoice>", 1)
        self.assertEqual(request("POST", "/v1/encode", odd,
                                 {"Content-Type": "application/xml"})[0].status, 200)
        self.assertEqual(request("POST", "/v1/encode?strict=true", odd,
                                 {"Content-Type": "application/xml"})[0].status, 422)

    def test_encode_field_sequence(self):
        with open(os.path.join(EXAMPLES, "sequences.txt"), "rb") as f:
            line = next(l for l in f if l.strip() and not l.startswith(b"#")).rstrip(b"\n")
        _, expected = tool("--sequence", data=line)
        response, code = request("POST", "/v1/encode", line,
                                 {"Content-Type": "text/tab-separated-values"})
        self.assertEqual((response.status, code), (200, expected))

    def test_decode_into_xml_and_json(self):
        for name in ("pay-standing-order.xml", "invoice.xml", "invoice-items-full.xml"):
            _, code = tool("--encode", data=read(os.path.join(EXAMPLES, name)))
            _, xml = tool("--decode", data=code)
            _, document = tool("--decode", "--json", data=code)
            response, data = request("POST", "/v1/decode", code + b"\r\n",
                                     {"Content-Type": "text/plain"})
            self.assertEqual(response.getheader("Content-Type"), "application/xml; charset=utf-8")
            self.assertEqual(data, xml)
            response, data = request("POST", "/v1/decode", code, {"Accept": "application/json"})
            self.assertEqual((response.getheader("Content-Type"), data),
                             ("application/json", document))
            response, data = request("POST", "/v1/decode", code, {"Accept": "text/xml"})
            self.assertEqual((response.getheader("Content-Type"), data),
                             ("text/xml; charset=utf-8", xml))

    def test_qr_of_a_document_and_of_a_code(self):
        xml = read(os.path.join(EXAMPLES, "pay-one-off.xml"))
        _, code = tool("--encode", data=xml)
        response, png = request("POST", "/v1/qr", xml, {"Content-Type": "application/xml"})
        self.assertEqual(response.getheader("Content-Type"), "image/png")
        self.assertEqual(response.getheader("X-Zarnex-Code").encode(), code)
        self.assertTrue(png.startswith(b"\x89PNG"))
        if shutil.which("zbarimg"):
            with tempfile.NamedTemporaryFile(suffix=".png") as f:
                f.write(png)
                f.flush()
                scanned = subprocess.run(["zbarimg", "-q", "--raw", f.name],
                                         capture_output=True).stdout.strip()
            self.assertEqual(scanned, code)
        # The options change the picture: larger modules, larger image.
        _, small = request("POST", "/v1/qr?module_size=2&margin=0&level=L", code,
                           {"Content-Type": "text/plain"})
        _, large = request("POST", "/v1/qr?module_size=8&level=H", code,
                           {"Content-Type": "text/plain"})
        width = lambda p: int.from_bytes(p[16:20], "big")
        self.assertLess(width(small), width(png))
        self.assertGreater(width(large), width(png))
        response, svg = request("POST", "/v1/qr", code,
                                {"Content-Type": "text/plain", "Accept": "image/svg+xml"})
        self.assertEqual(response.getheader("Content-Type"), "image/svg+xml")
        self.assertIn(b"<svg", svg)
        # A code that does not decode is not drawn.
        broken = code[:-4] + (b"AAAA" if not code.endswith(b"AAAA") else b"BBBB")
        response, data = request("POST", "/v1/qr", broken, {"Content-Type": "text/plain"})
        self.assertEqual(response.status, 422, data)

    def test_check_lists_findings(self):
        xml = read(os.path.join(EXAMPLES, "invoice.xml"))
        response, data = request("POST", "/v1/check", xml, {"Content-Type": "application/xml"})
        self.assertEqual(response.status, 200, data)
        self.assertEqual(json.loads(data)["status"], 0)
        wrong = xml.replace(b"<LocalCurrencyCode>EUR</LocalCurrencyCode>",
                            b"<LocalCurrencyCode>EURO</LocalCurrencyCode>", 1)
        self.assertNotEqual(wrong, xml)
        response, data = request("POST", "/v1/check?strict", wrong,
                                 {"Content-Type": "application/xml"})
        self.assertEqual(response.status, 422, data)
        problem = json.loads(data)
        self.assertTrue(problem["findings"])
        first = problem["findings"][0]
        self.assertEqual(first["severity"], "problem")
        self.assertIn("CurrencyCode", first["path"])
        self.assertGreater(first["line"], 0)
        self.assertEqual(problem["error_name"], first["error_name"])

    def test_bulk_encode_and_decode(self):
        names = ("pay-one-off.xml", "invoice.xml", "invoice-items.xml")
        documents = [read(os.path.join(EXAMPLES, "json", n.replace(".xml", ".json"))).strip()
                     for n in names]
        body = documents[0] + b"\n\n" + b'{"type":"Pay"' + b"\n" + b"\r\n".join(documents[1:])
        response, data = request("POST", "/v1/bulk/encode", body,
                                 {"Content-Type": "application/x-ndjson"})
        self.assertEqual(response.status, 200)
        self.assertEqual(response.getheader("Content-Type"), "application/x-ndjson")
        lines = [json.loads(l) for l in data.decode().splitlines()]
        self.assertEqual([l["line"] for l in lines], [1, 3, 4, 5])
        self.assertEqual(lines[1]["error"], "ERROR_JSON")
        codes = []
        for name, line in zip(names, (lines[0], lines[2], lines[3])):
            _, expected = tool("--encode", data=read(os.path.join(EXAMPLES, name)))
            self.assertEqual(line["code"].encode(), expected, name)
            codes.append(expected)
        self.assertEqual(lines[2]["invoice_id"], json.loads(documents[1])["InvoiceID"])

        body = b"\n".join(codes) + b"\nnot a code\n"
        response, data = request("POST", "/v1/bulk/decode?form=json", body,
                                 {"Content-Type": "text/plain"})
        lines = [json.loads(l) for l in data.decode().splitlines()]
        self.assertEqual(len(lines), 4)
        for code, line in zip(codes, lines):
            _, expected = tool("--decode", "--json", data=code)
            self.assertEqual(line["document"], json.loads(expected))
        self.assertEqual((lines[3]["line"], lines[3]["status"]), (4, 1))
        response, data = request("POST", "/v1/bulk/decode", codes[0], {})
        _, xml = tool("--decode", data=codes[0])
        self.assertEqual(json.loads(data)["document"], xml.decode())

    def test_bulk_answer_is_streamed_in_chunks(self):
        _, code = tool("--encode", data=read(os.path.join(EXAMPLES, "invoice-items-full.xml")))
        body = (code + b"\n") * 1000
        connection = http.client.HTTPConnection("127.0.0.1", SERVER[1], timeout=30)
        connection.request("POST", "/v1/bulk/decode", body, {"Content-Type": "text/plain"})
        response = connection.getresponse()
        self.assertEqual(response.getheader("Transfer-Encoding"), "chunked")
        lines = response.read().splitlines()
        self.assertEqual(len(lines), 1000)
        self.assertEqual(json.loads(lines[-1])["line"], 1000)

    def test_scan_a_picture(self):
        _, code = tool("--encode", data=read(os.path.join(EXAMPLES, "pay-one-off.xml")))
        _, png = request("POST", "/v1/qr", code, {"Content-Type": "text/plain"})
        response, data = request("POST", "/v1/scan?form=json", png, {"Content-Type": "image/png"})
        self.assertEqual(response.status, 200, data)
        symbols = json.loads(data)["symbols"]
        self.assertEqual(symbols[0]["text"].encode(), code)
        self.assertEqual(symbols[0]["document"]["type"], "Pay")
        response, data = request("POST", "/v1/scan", b"not a picture",
                                 {"Content-Type": "image/png"})
        self.assertEqual((response.status, json.loads(data)["error_name"]),
                         (422, "ERROR_SCAN"))

    def test_scan_answers_as_the_tool_scans(self):
        # Two codes on the two pages of a PDF file and a picture without a
        # symbol: the symbols, in order, and the problem of the tool's --scan.
        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data)))
        blank = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 0, 0, 0, 0))
                 + chunk(b"IDAT", zlib.compress((b"\0" + b"\xff" * 64) * 64)) + chunk(b"IEND", b""))
        with tempfile.TemporaryDirectory() as folder:
            pictures = [os.path.join(folder, name + ".png") for name in ("invoice", "pay-one-off")]
            for picture in pictures:
                tool("--encode", "--qr=" + picture,
                     data=read(os.path.join(EXAMPLES, os.path.basename(picture)[:-4] + ".xml")))
            pdf = os.path.join(folder, "two.pdf")
            subprocess.run(["/usr/bin/img2pdf", "-o", pdf, *pictures], check=True)
            blank_file = os.path.join(folder, "blank.png")
            with open(blank_file, "wb") as f:
                f.write(blank)
            for picture, form in ((pdf, "xml"), (pdf, "json"), (blank_file, "xml")):
                scanned = subprocess.run([TOOL, "--scan=" + picture] + ["--json"] * (form == "json"),
                                         capture_output=True, timeout=60)
                response, data = request("POST", "/v1/scan?form=" + form, read(picture),
                                         {"Content-Type": "application/octet-stream"})
                answer = json.loads(data)
                if scanned.returncode != 0:
                    self.assertEqual((response.status, answer["error_status"], answer["detail"]),
                                     (422, scanned.returncode,
                                      scanned.stderr.decode().split(": ", 1)[1].rstrip("\n")))
                    continue
                lines = [line.split("\t") for line in scanned.stdout.decode().splitlines()]
                expected = [[int(page), xy, json.loads(document) if form == "json" else document]
                            for page, xy, document in lines]
                self.assertEqual(answer["pages"], 2)
                self.assertEqual([[s["page"], "%d,%d" % (s["x"], s["y"]), s["document"]]
                                  for s in answer["symbols"]], expected)
                self.assertEqual(len(expected), 2)

    def test_health_page_openapi_and_head(self):
        response, data = request("GET", "/health")
        self.assertEqual(json.loads(data)["status"], "ok")
        response, data = request("HEAD", "/health")
        self.assertEqual((response.status, data), (200, b""))
        response, page = request("GET", "/")
        self.assertEqual(response.getheader("Content-Type"), "text/html; charset=utf-8")
        self.assertIn("default-src 'none'", response.getheader("Content-Security-Policy"))
        self.assertIn(b"<html", page)
        # No external resources: nothing is fetched from another origin.
        self.assertIsNone(re.search(rb'(src|href)\s*=\s*["\']?(https?:)?//', page))
        response, data = request("GET", "/v1/openapi.json")
        description = json.loads(data)
        self.assertTrue(description["openapi"].startswith("3."))
        for path, method in (("/v1/encode", "post"), ("/v1/decode", "post"), ("/v1/qr", "post"),
                             ("/v1/check", "post"), ("/v1/scan", "post"), ("/v1/stamp", "post"),
                             ("/v1/bulk/encode", "post"), ("/v1/bulk/decode", "post"),
                             ("/health", "get"), ("/metrics", "get"),
                             ("/v1/openapi.json", "get"), ("/", "get")):
            self.assertIn(method, description["paths"].get(path, {}), path)

    def test_keep_alive_serves_many_requests_on_one_connection(self):
        connection = http.client.HTTPConnection("127.0.0.1", SERVER[1], timeout=10)
        xml = read(os.path.join(EXAMPLES, "pay-one-off.xml"))
        for _ in range(20):
            connection.request("POST", "/v1/encode", xml, {"Content-Type": "application/xml"})
            response = connection.getresponse()
            response.read()
            self.assertEqual(response.status, 200)
        connection.request("GET", "/nope")
        response = connection.getresponse()
        response.read()
        connection.request("GET", "/health")
        self.assertEqual(connection.getresponse().status, 200)
        connection.close()

    def test_metrics_count_requests_errors_and_latency(self):
        request("GET", "/v1/missing")
        request("POST", "/v1/decode", b"0")
        response, data = request("GET", "/metrics")
        self.assertTrue(response.getheader("Content-Type").startswith("text/plain; version=0.0.4"))
        text = data.decode()
        self.assertRegex(text, r'zarnex_http_requests_total\{endpoint="other",status="404"\} \d+')
        self.assertRegex(text, r'zarnex_http_errors_total\{endpoint="decode",error="ERROR_[A-Z_]+"\}')
        self.assertRegex(text, r'zarnex_http_request_duration_seconds_bucket\{endpoint="decode",le="\+Inf"\} \d+')
        self.assertRegex(text, r"zarnex_http_requests_in_flight 1\n")
        # Every sample line is "name{labels} value".
        for line in text.splitlines():
            if not line.startswith("#"):
                self.assertRegex(line, r'^[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? [0-9.e+-]+$')


class Lifecycle(unittest.TestCase):
    """A server of its own: the JSON log, options, and the graceful stop."""

    def test_stop_lets_a_request_in_progress_finish(self):
        process, port, log = start_server("--log=json", "--grace=10")
        xml = read(os.path.join(EXAMPLES, "pay-one-off.xml"))
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(b"POST /v1/encode HTTP/1.1\r\nHost: x\r\nContent-Type: application/xml\r\n"
                      b"Content-Length: %d\r\n\r\n" % len(xml) + xml[:50])
            in_flight = lambda: re.search(rb"zarnex_http_requests_in_flight (\d+)",
                                          request("GET", "/metrics", port=port)[1]).group(1)
            for _ in range(100):
                if in_flight() == b"2":  # the held request and the asking one
                    break
                time.sleep(0.05)
            process.send_signal(signal.SIGTERM)
            # No new connection is taken...
            refused = False
            for _ in range(100):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=2).close()
                    time.sleep(0.05)
                except OSError:
                    refused = True
                    break
            self.assertTrue(refused)
            # ... and the one in progress gets its answer, then is closed.
            s.sendall(xml[50:])
            answer = b""
            while True:
                part = s.recv(65536)
                if not part:
                    break
                answer += part
        self.assertTrue(answer.startswith(b"HTTP/1.1 200"), answer[:200])
        self.assertIn(b"Connection: close", answer)
        self.assertEqual(process.wait(timeout=30), 0)
        log.seek(0)
        events = [json.loads(l) for l in log.read().splitlines()]
        log.close()
        self.assertEqual(events[0]["event"], "listening")
        requests = [e for e in events if "status" in e and e["path"] == "/v1/encode"]
        self.assertEqual(len(requests), 1)
        self.assertEqual((requests[0]["method"], requests[0]["status"], requests[0]["error"]),
                         ("POST", 200, None))
        self.assertEqual(events[-1], {"event": "stopped", "unfinished": 0})

    def test_options(self):
        result = subprocess.run([SERVE, "--help"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0)
        self.assertIn("--max_body", result.stdout)
        result = subprocess.run([SERVE, "--port=70000"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("--port", result.stderr)
        result = subprocess.run([SERVE, "--colour"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        # A port that is taken.
        result = subprocess.run([SERVE, "--port=%d" % SERVER[1]], capture_output=True,
                                text=True, timeout=10)
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot listen", result.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
