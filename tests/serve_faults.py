#!/usr/bin/python3
"""Malformed and hostile requests against zarnex-serve over raw sockets:
truncated and oversized requests, bodies without a length, endless header
lines, wrong content types, invalid UTF-8, slow senders, abrupt
disconnects and idle connections. The service must go on answering, never
answer bad input with a 5xx, keep its resident memory flat, and end with
no request left in flight.

Then attacks on its limits, each against a server of its own and within a
time limit: a burst of connections beyond the connection limit, 1,024
senders of a header byte now and then, heads that could be read two ways
(a request smuggled behind them must never be served), scan bodies of
60 MiB at once, and SIGHUP and SIGTERM while work is in progress.

    serve_faults.py ZARNEX_SERVE SOURCE_DIR [COUNT [IDLE]]

COUNT hostile requests (default 10000) and IDLE idle connections (default
1000). Prints a summary; exits non-zero on the first broken promise.
"""
import contextlib
import os
import random
import resource
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

SERVE, SOURCE = sys.argv[1:3]
COUNT = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
IDLE = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
TIMEOUT = 2  # the server's --timeout
REQUEST_TIMEOUT = 4  # and its --request_timeout
PORT = None
XML = open(os.path.join(SOURCE, "examples", "pay-one-off.xml"), "rb").read()


def connect():
    s = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def answer_status(s):
    """The status of the first answer on s; 0 when the server closed the
    connection without one (or reset it)."""
    data = b""
    try:
        while b"\r\n" not in data:
            part = s.recv(4096)
            if not part:
                break
            data += part
    except (ConnectionResetError, BrokenPipeError):
        pass
    match = re.match(rb"HTTP/1\.[01] (\d{3})", data)
    return int(match.group(1)) if match else 0


def exchange(payload, close_write=False):
    with connect() as s:
        try:
            s.sendall(payload)
            if close_write:
                s.shutdown(socket.SHUT_WR)
        except (BrokenPipeError, ConnectionResetError):
            pass
        return answer_status(s)


def reset(s):
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()


def post(path, body, content_type=b"application/xml", extra=b""):
    return (b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Type: %s\r\nContent-Length: %d\r\n%s\r\n"
            % (path, content_type, len(body), extra) + body)


# Each attack returns the status it got; the allowed statuses follow it
# (0: the server closed the connection, which is a fine answer to junk).
def truncated_body():
    with connect() as s:
        s.sendall(post(b"/v1/encode", XML)[:-200])
        s.shutdown(socket.SHUT_WR)
        return answer_status(s)


def truncated_headers():
    # The server waits for the rest until its timeout; the client is gone.
    with connect() as s:
        s.sendall(b"POST /v1/encode HTTP/1.1\r\nHost: x\r\nContent-Ty")
    return 0


def oversized_length():
    return exchange(b"POST /v1/encode HTTP/1.1\r\nHost: x\r\nContent-Type: application/xml\r\n"
                    b"Content-Length: 1000000000000\r\n\r\n<Pay>")


def chunked_without_end():
    chunk = b"%x\r\n%s\r\n" % (16384, b"x" * 16384)
    with connect() as s:
        s.sendall(b"POST /v1/encode HTTP/1.1\r\nHost: x\r\nContent-Type: application/xml\r\n"
                  b"Transfer-Encoding: chunked\r\n\r\n")
        try:
            for _ in range(12):  # 192 KiB, three times the limit
                s.sendall(chunk)
            s.sendall(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            return 0
        return answer_status(s)


def endless_header_line():
    with connect() as s:
        try:
            s.sendall(b"GET /health HTTP/1.1\r\nHost: x\r\nX-Long: " + b"a" * 200000)
        except (BrokenPipeError, ConnectionResetError):
            return 0
        return answer_status(s)


def many_headers():
    return exchange(b"GET /health HTTP/1.1\r\nHost: x\r\n" +
                    b"".join(b"X-H%d: v\r\n" % i for i in range(4000)) + b"\r\n")


def wrong_content_type():
    return exchange(post(b"/v1/encode", XML, b"text/html"))


def invalid_utf8_xml():
    return exchange(post(b"/v1/encode", b"<Pay><Payments><Payment><PaymentNote>\xff\xfe\xc0\xaf"
                                        b"</PaymentNote></Payment></Payments></Pay>"))


def invalid_utf8_json():
    return exchange(post(b"/v1/check", b'{"type":"Pay","Payments":[{"PaymentNote":"\xed\xa0\x80"}]}',
                         b"application/json"))


def garbage_request_line():
    return exchange(bytes(random.getrandbits(8) for _ in range(200)) + b"\r\n\r\n")


def unknown_method():
    return exchange(b"BREW /v1/encode HTTP/1.1\r\nHost: x\r\n\r\n")


def bad_chunk_size():
    return exchange(b"POST /v1/encode HTTP/1.1\r\nHost: x\r\nContent-Type: application/xml\r\n"
                    b"Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n")


def reset_mid_body():
    s = connect()
    s.sendall(post(b"/v1/encode", XML)[:300])
    reset(s)
    return 0


def reset_before_reading_answer():
    s = connect()
    codes = b"\n".join([b"00092000AGERVBD2R9E52CQLO5HSUF37AP14RJUH3M9OG92OL51L"] * 2000)
    s.sendall(post(b"/v1/bulk/decode", codes, b"text/plain"))
    reset(s)
    return 0


def nul_in_path():
    return exchange(b"GET /hea\x00lth HTTP/1.1\r\nHost: x\r\n\r\n")


def huge_query():
    return exchange(b"POST /v1/encode?strict=" + b"x" * 60000 + b" HTTP/1.1\r\nHost: x\r\n"
                    b"Content-Type: application/xml\r\nContent-Length: 5\r\n\r\n<Pay>")


def deep_xml():
    return exchange(post(b"/v1/encode", b"<Pay>" + b"<a>" * 8000 + b"</a>" * 8000 + b"</Pay>"))


def deep_json():
    return exchange(post(b"/v1/encode", b'{"type":"Pay","x":' + b"[" * 30000, b"application/json"))


def garbage_code():
    code = bytes(random.choice(b"0123456789ABCDEFGHIJKLMNOPQRSTUV") for _ in range(120))
    return exchange(post(b"/v1/decode", code, b"text/plain"))


def read_to_close(s):
    """Everything s receives until the server closes it."""
    data = b""
    while True:
        part = s.recv(65536)
        if not part:
            return data
        data += part


def pipelined_mix():
    with connect() as s:
        s.sendall(post(b"/v1/encode", XML) + b"GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n" +
                  post(b"/v1/decode", b"!!", b"text/plain") +
                  b"GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        data = read_to_close(s)
    statuses = [int(m) for m in re.findall(rb"HTTP/1\.1 (\d{3})", data)]
    return 1 if statuses == [200, 404, 422, 200] else 999


def lying_content_length():
    # Says 10 bytes and sends a whole request more: the rest is read as a
    # request of its own.
    return exchange(b"POST /v1/decode HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nABCGARBAGE\r\n\r\n")


ATTACKS = [
    (truncated_body, {0, 400}), (truncated_headers, {0, 400}), (oversized_length, {413}),
    (chunked_without_end, {0, 413}), (endless_header_line, {0, 400, 414, 431}),
    (many_headers, {0, 400, 431}), (wrong_content_type, {415}), (invalid_utf8_xml, {422}),
    (invalid_utf8_json, {422}), (garbage_request_line, {0, 400, 404, 405, 505}),
    (unknown_method, {405}), (bad_chunk_size, {0, 400}), (reset_mid_body, {0}),
    (reset_before_reading_answer, {0}), (nul_in_path, {0, 400, 404}),
    (huge_query, {0, 400, 414, 431}), (deep_xml, {422}), (deep_json, {422}),
    (garbage_code, {422}), (pipelined_mix, {1}), (lying_content_length, {422}),
]


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def health_ms():
    start = time.monotonic()
    status = exchange(b"GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    if status != 200:
        raise AssertionError("the service stopped answering: %d" % status)
    return (time.monotonic() - start) * 1000


def in_flight():
    with connect() as s:
        s.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        data = read_to_close(s)
    return int(re.search(rb"zarnex_http_requests_in_flight (\d+)", data).group(1))


def slow_sender(pause):
    """A valid request sent a few bytes at a time. With pauses shorter than
    the server's timeout it is answered; with longer ones it is cut off."""
    payload = post(b"/v1/encode", XML)
    with connect() as s:
        try:
            for i in range(0, 60, 3):
                s.sendall(payload[i:i + 3])
                time.sleep(pause)
            s.sendall(payload[60:])
        except (BrokenPipeError, ConnectionResetError):
            return 0
        return answer_status(s)


def trickling_body():
    """Headers whole, then the body a few bytes at a time, each part well
    within the silence allowed: cut off once the body has taken longer than
    the request timeout, long before it would be whole."""
    payload = post(b"/v1/encode", XML)
    head = payload.index(b"\r\n\r\n") + 4
    started = time.monotonic()
    with connect() as s:
        s.sendall(payload[:head])
        try:
            for i in range(head, len(payload), 2):
                s.sendall(payload[i:i + 2])
                time.sleep(TIMEOUT / 4)
                if time.monotonic() - started > REQUEST_TIMEOUT + 3 * TIMEOUT:
                    break
        except (BrokenPipeError, ConnectionResetError):
            pass
        return answer_status(s), time.monotonic() - started


def start_server(*options):
    """zarnex-serve on a free port with these options; sets PORT and
    returns the process and its log (a file)."""
    global PORT
    log = tempfile.TemporaryFile()
    # Under AddressSanitizer freed memory waits in a quarantine of up to
    # 256 MiB before it is reused, which would read as growth here; the
    # server is run without one (other builds ignore the setting).
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "quarantine_size_mb=0"]))
    server = subprocess.Popen([SERVE, "--port=0"] + list(options), stderr=log, env=env)
    for _ in range(400):
        log.seek(0)
        match = re.search(rb"127\.0\.0\.1:(\d+)/", log.read())
        if match:
            PORT = int(match.group(1))
            return server, log
        time.sleep(0.05)
    server.kill()
    raise AssertionError("zarnex-serve did not start")


def log_text(log):
    log.seek(0)
    return log.read().decode(errors="replace")


def main():
    random.seed(29)
    server, log = start_server("--threads=2", "--max_body=64k", "--timeout=%d" % TIMEOUT,
                               "--request_timeout=%d" % REQUEST_TIMEOUT,
                               "--max_connections=%d" % (IDLE + 500), "--max_per_address=0",
                               "--log=off")
    try:
        failures = []
        counts = {}

        def run(i):
            attack, allowed = ATTACKS[i % len(ATTACKS)]
            status = attack()
            counts[attack.__name__] = counts.get(attack.__name__, 0) + 1
            if status not in allowed or status >= 500:
                failures.append("%s: %d" % (attack.__name__, status))

        started = time.monotonic()
        rounds = 5
        per_round = COUNT // rounds
        samples = []
        for r in range(rounds):
            with ThreadPoolExecutor(16) as pool:
                list(pool.map(run, range(r * per_round, (r + 1) * per_round)))
            if failures:
                raise AssertionError("unexpected answers: %s" % failures[:10])
            samples.append(rss_kib(server.pid))
            health_ms()
        # Slow senders beside healthy traffic: the service keeps answering
        # quickly, the patient ones are answered, the stalled ones cut off.
        with ThreadPoolExecutor(40) as pool:
            patient = [pool.submit(slow_sender, 0.05) for _ in range(20)]
            stalled = [pool.submit(slow_sender, TIMEOUT + 1.5) for _ in range(10)]
            trickling = [pool.submit(trickling_body) for _ in range(5)]
            worst = max(health_ms() for _ in range(20))
            patient_statuses = [f.result() for f in patient]
            stalled_statuses = [f.result() for f in stalled]
            trickled = [f.result() for f in trickling]
        if set(patient_statuses) != {200}:
            raise AssertionError("slow but steady senders: %s" % patient_statuses)
        if set(stalled_statuses) != {0}:
            raise AssertionError("stalled senders were not cut off: %s" % stalled_statuses)
        if any(status != 0 or not REQUEST_TIMEOUT <= seconds < REQUEST_TIMEOUT + 2 * TIMEOUT
               for status, seconds in trickled):
            raise AssertionError("trickled bodies were not cut off in time: %s" % trickled)
        # Idle connections: the service answers beside them, and closes them
        # when they have been silent for its timeout.
        idle = [connect() for _ in range(IDLE)]
        idle_health = max(health_ms() for _ in range(5))
        time.sleep(TIMEOUT + 1.5)
        closed = 0
        for s in idle:
            s.settimeout(2)
            try:
                closed += s.recv(1) == b""
            except (ConnectionResetError, socket.timeout):
                closed += 1
            s.close()
        if closed != IDLE:
            raise AssertionError("%d of %d idle connections still open" % (IDLE - closed, IDLE))
        # Nothing left behind, memory flat, and the right answers still.
        time.sleep(0.2)
        left = in_flight()
        if left != 1:  # the request asking
            raise AssertionError("%d requests left in flight" % (left - 1))
        status = exchange(post(b"/v1/encode", XML))
        if status != 200:
            raise AssertionError("encoding after the attacks: %d" % status)
        final = rss_kib(server.pid)
        growth = final - samples[0]
        print("serve_faults: %d hostile requests of %d kinds in %.1f s, %d idle connections, "
              "30 slow senders" % (COUNT, len(ATTACKS), time.monotonic() - started, IDLE))
        print("serve_faults: health answered in at most %.1f ms beside slow senders, %.1f ms "
              "beside idle connections" % (worst, idle_health))
        print("serve_faults: resident memory after each fifth (KiB): %s, at the end %d "
              "(growth %+d KiB)" % (" ".join(map(str, samples)), final, growth))
        if growth > max(8192, samples[0] // 4):
            raise AssertionError("resident memory grew by %d KiB: %s, %d" % (growth, samples, final))
    finally:
        server.send_signal(signal.SIGTERM)
        status = server.wait(timeout=60)
        tail = log_text(log)
        log.close()
    if status != 0:
        raise AssertionError("zarnex-serve ended with %d: %s" % (status, tail[-2000:]))
    for attack in LIMIT_ATTACKS:
        started = time.monotonic()
        figures = attack()
        print("serve_faults: %s passed in %.1f s: %s"
              % (attack.__name__, time.monotonic() - started, figures))
    print("serve_faults: passed")



# Attacks on the limits, each against a server of its own.

@contextlib.contextmanager
def own_server(*options):
    """A server of its own for one attack; it must end with 0 (a sanitizer's
    report ends it otherwise)."""
    server, log = start_server(*options)
    try:
        yield server, log
        if server.poll() is None:
            server.send_signal(signal.SIGTERM)
        status = server.wait(timeout=30)
        if status != 0:
            raise AssertionError("zarnex-serve ended with %d: %s" % (status, log_text(log)[-2000:]))
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
        log.close()


def connect_from(address, timeout=10):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    s.bind((address, 0))
    s.connect(("127.0.0.1", PORT))
    return s


PROBE_TIMES = []  # milliseconds of the answered probes


def probe(timeout=1.0):
    """The status of GET /health from 127.0.0.1, 0 when it is refused or
    not answered within timeout."""
    started = time.monotonic()
    try:
        with connect_from("127.0.0.1", timeout) as s:
            s.sendall(b"GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            status = answer_status(s)
    except OSError:
        return 0
    if status == 200:
        PROBE_TIMES.append((time.monotonic() - started) * 1000)
    return status


def probe_figures():
    worst = max(PROBE_TIMES, default=0)
    PROBE_TIMES.clear()
    return "probes answered in at most %.1f ms" % worst


def closed_by_server(s):
    """True once the server has closed or reset s (s is non-blocking)."""
    try:
        return s.recv(1) == b""
    except BlockingIOError:
        return False
    except OSError:
        return True


def burst_at_the_connection_limit():
    # 220 connections against a limit of 64, from five addresses (the last
    # one over its own limit of 48), held for a second and closed: the
    # server must answer at once afterwards.
    with own_server("--threads=2", "--max_connections=64", "--max_per_address=48",
                    "--log=off") as (server, _):
        start = rss_kib(server.pid)
        held = []
        for n, count in enumerate([40, 40, 40, 40, 60]):
            for _ in range(count):
                try:
                    held.append(connect_from("127.0.0.%d" % (n + 2)))
                except OSError:
                    pass
        time.sleep(1)
        peak = rss_kib(server.pid)
        for s in held:
            s.close()
        closed = time.monotonic()
        while probe() != 200:
            if time.monotonic() - closed > 1:
                raise AssertionError("no answer within 1 s after a burst at the connection limit")
        first = time.monotonic() - closed
        statuses = [probe(timeout=2) for _ in range(10)]
        if set(statuses) != {200}:
            raise AssertionError("after a burst at the connection limit: %s" % statuses)
    return ("first answer %.0f ms after the burst, %s, resident %d -> %d KiB"
            % (first * 1000, probe_figures(), start, peak))


def slow_header_senders():
    # 1,024 connections from four addresses, each sending its head a byte
    # at a time, more often than the silence allowed: the deadline of the
    # whole request cuts them all, and the server answers others meanwhile.
    deadline = 3
    with own_server("--threads=2", "--max_connections=1100", "--max_per_address=256",
                    "--timeout=2", "--request_timeout=%d" % deadline,
                    "--log=off") as (server, _):
        start = rss_kib(server.pid)
        senders = [connect_from("127.0.0.%d" % (n // 256 + 2)) for n in range(1024)]
        started = time.monotonic()
        for s in senders:
            s.setblocking(False)
        head = b"GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 100
        cut = {}
        statuses = []
        peak = start
        position = 0
        while len(cut) < len(senders) and time.monotonic() - started < deadline + 5:
            for n, s in enumerate(senders):
                if n in cut:
                    continue
                if closed_by_server(s):
                    cut[n] = time.monotonic() - started
                    continue
                try:
                    s.send(head[position:position + 1])
                except OSError:
                    cut[n] = time.monotonic() - started
            position += 1
            statuses.append(probe(timeout=2))
            if position == 4:
                peak = rss_kib(server.pid)
            time.sleep(0.5)
        for s in senders:
            s.close()
        if len(cut) < len(senders):
            raise AssertionError("%d of 1024 slow header senders still open %d s after the "
                                 "deadline" % (len(senders) - len(cut), 5))
        if min(cut.values()) < deadline - 0.5:
            raise AssertionError("slow header senders cut before the deadline: %.1f s"
                                 % min(cut.values()))
        if set(statuses) != {200}:
            raise AssertionError("probes beside slow header senders: %s" % statuses)
    return ("senders cut %.1f-%.1f s after they connected, %s, resident %d -> %d KiB"
            % (min(cut.values()), max(cut.values()), probe_figures(), start, peak))


SMUGGLED = b"GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n"
DECODE_HEAD = b"POST /v1/decode HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
# Heads a proxy in front could read otherwise, each followed by a request
# that must never be served.
AMBIGUOUS_HEADS = [
    ("two Content-Lengths", DECODE_HEAD + b"Content-Length: 0\r\nContent-Length: %d\r\n\r\n"
     % len(SMUGGLED)),
    ("Content-Length and chunked", DECODE_HEAD + b"Content-Length: 5\r\n"
     b"Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"),
    ("a blank before the colon", DECODE_HEAD + b"Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n"),
    ("a coding before chunked", DECODE_HEAD + b"Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"),
    ("a folded header", b"POST /v1/decode HTTP/1.1\r\nHost: x\r\nContent-Type: text/\r\n plain\r\n"
     b"Content-Length: 2\r\n\r\n!!"),
    ("no Host", b"GET /health HTTP/1.1\r\n\r\n"),
    ("two Hosts", b"GET /health HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n"),
    ("a control byte in a value", b"GET /health HTTP/1.1\r\nHost: x\r\nX-A: a\x01b\r\n\r\n"),
    ("an escaped NUL in the path", b"GET /metrics%00.png HTTP/1.1\r\nHost: x\r\n\r\n"),
    ("an escaped NUL before a suffix", b"POST /v1/decode%00/static/x.css HTTP/1.1\r\nHost: x\r\n"
     b"Content-Type: text/plain\r\nContent-Length: 2\r\n\r\n!!"),
    ("a NUL in the path", b"GET /health\x00.png HTTP/1.1\r\nHost: x\r\n\r\n"),
    ("an escaped line feed in the path", b"GET /health%0a HTTP/1.1\r\nHost: x\r\n\r\n"),
]


def ambiguous_heads_and_answer_headers():
    with own_server("--threads=2", "--log=off"):
        wrong = []
        for name, head in AMBIGUOUS_HEADS:
            with connect() as s:
                s.sendall(head + SMUGGLED)
                data = read_to_close(s)
            statuses = re.findall(rb"HTTP/1\.1 (\d{3})", data)
            if statuses != [b"400"] or b"\r\nConnection: close\r\n" not in data:
                wrong.append("%s: %s" % (name, data[:200]))
        if wrong:
            raise AssertionError("ambiguous heads: %s" % wrong)
        # Every answer is kept by nobody and tells no referrer; the page
        # runs its own script only; a long path is echoed once, shortened.
        for path in [b"/health", b"/metrics", b"/", b"/page.js", b"/nothing"]:
            with connect() as s:
                s.sendall(b"GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path)
                data = read_to_close(s)
            head = data[:data.index(b"\r\n\r\n")]
            for header in [b"Cache-Control: no-store", b"Referrer-Policy: no-referrer"]:
                if b"\r\n" + header + b"\r\n" not in head:
                    raise AssertionError("%s answered without %s" % (path, header))
            if path == b"/" and re.search(rb"script-src ([^;\r]*)", head).group(1) != b"'self'":
                raise AssertionError("the page's policy: %s" % head)
            if path == b"/page.js" and b"Content-Type: text/javascript" not in head:
                raise AssertionError("the page's script: %s" % head)
        long_path = b"/" + b"x" * 40000
        with connect() as s:
            s.sendall(b"GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % long_path)
            data = read_to_close(s)
        echoed = len(re.findall(rb"x{8,}", data))
        if not data.startswith(b"HTTP/1.1 404") or len(data) > 1024 or echoed != 1:
            raise AssertionError("a 404 for a long path: %d bytes" % len(data))
    return "%d heads refused alone, a 404 for a 40,001-byte path of %d bytes" % (
        len(AMBIGUOUS_HEADS), len(data))


def concurrent_scan_bodies():
    # 20 scan bodies of 60 MiB at once, each but its last byte: the bodies
    # held at once are bounded by the slots, and so is memory.
    size = 60 << 20
    chunk = b"\0" * (1 << 20)
    with own_server("--threads=2", "--log=off") as (server, _):
        start = rss_kib(server.pid)

        def send(_):
            s = connect()
            try:
                s.sendall(b"POST /v1/scan HTTP/1.1\r\nHost: x\r\nContent-Type: application/pdf\r\n"
                          b"Content-Length: %d\r\n\r\n" % size)
                for _ in range(size // len(chunk) - 1):
                    s.sendall(chunk)
                s.sendall(chunk[:-1])
                return s, True
            except OSError:
                return s, False

        with ThreadPoolExecutor(20) as pool:
            sent = list(pool.map(send, range(20)))
        time.sleep(0.5)
        peak = rss_kib(server.pid)
        held = [s for s, whole in sent if whole]
        for s in held:
            s.sendall(b"\0")
        statuses = [answer_status(s) for s in held]
        for s, _ in sent:
            s.close()
        if len(held) > 2 or set(statuses) - {422}:
            raise AssertionError("scan bodies taken at once: %d, answered %s"
                                 % (len(held), statuses))
        if peak - start > 256 * 1024:
            raise AssertionError("20 scan bodies of 60 MiB: resident memory grew by %d KiB"
                                 % (peak - start))
    return "%d bodies taken, resident %d -> %d KiB" % (len(held), start, peak)


def code_of(document):
    with connect() as s:
        s.sendall(post(b"/v1/encode", document, extra=b"Connection: close\r\n"))
        data = read_to_close(s)
    return data[data.index(b"\r\n\r\n") + 4:]


def sighup_during_bulk():
    # SIGHUP while a bulk answer streams: the answer ends whole, every
    # request is logged, and the process ends with 0.
    lines = 50000
    with own_server("--threads=2", "--grace=60", "--log=text") as (server, log):
        code = code_of(XML)
        for _ in range(200):
            health_ms()
        with connect() as s:
            s.sendall(post(b"/v1/bulk/decode", b"\n".join([code] * lines), b"text/plain"))
            data = bytearray(s.recv(65536))
            server.send_signal(signal.SIGHUP)
            s.settimeout(60)
            while not data.endswith(b"\r\n0\r\n\r\n"):
                part = s.recv(1 << 20)
                if not part:
                    break
                data += part
        status = server.wait(timeout=60)
        text = log_text(log)
    parts, at = [], data.index(b"\r\n\r\n") + 4
    while at < len(data):
        line_end = data.index(b"\r\n", at)
        size = int(data[at:line_end], 16)
        parts.append(data[line_end + 2:line_end + 2 + size])
        at = line_end + 4 + size
    answered = b"".join(parts).count(b'{"line":')
    if answered != lines:
        raise AssertionError("a bulk answer cut by SIGHUP at %d of %d lines" % (answered, lines))
    logged = text.count(" GET /health 200 ")
    if status != 0 or logged != 200 or "SIGHUP: stopping" not in text or \
            " POST /v1/bulk/decode 200 " not in text:
        raise AssertionError("SIGHUP: status %d, %d of 200 lines logged: %s"
                             % (status, logged, text[-1000:]))
    return "%d of %d lines answered, %d of 200 requests logged" % (answered, lines, logged)


def slow_pdf():
    """A PDF of a thousand pages, each drawing one 9000 pixels square image
    within the scanner's bounds: a scan of it takes minutes."""
    import io
    import zlib
    import pikepdf
    pdf = pikepdf.new()
    image = pikepdf.Stream(pdf, zlib.compress(b"\0" * (9000 * 9000 // 8)))
    image.Type, image.Subtype = pikepdf.Name.XObject, pikepdf.Name.Image
    image.Width, image.Height, image.BitsPerComponent = 9000, 9000, 1
    image.ColorSpace, image.Filter = pikepdf.Name.DeviceGray, pikepdf.Name.FlateDecode
    contents = pikepdf.Stream(pdf, b"q 600 0 0 800 0 0 cm /Im0 Do Q")
    for _ in range(1000):
        page = pikepdf.Dictionary(
            Type=pikepdf.Name.Page, MediaBox=[0, 0, 600, 800],
            Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=image)),
            Contents=contents)
        pdf.pages.append(pikepdf.Page(page))
    out = io.BytesIO()
    pdf.save(out)
    return out.getvalue()


def sigterm_during_scan():
    # SIGTERM while a scan runs long: the process ends within its grace and
    # two seconds, whatever the scan is doing.
    grace = 1
    with own_server("--threads=2", "--grace=%d" % grace, "--log=text") as (server, log):
        with connect() as s:
            s.sendall(post(b"/v1/scan", slow_pdf(), b"application/pdf"))
            time.sleep(1)
            sent = time.monotonic()
            server.send_signal(signal.SIGTERM)
            try:
                status = server.wait(timeout=grace + 10)
            except subprocess.TimeoutExpired:
                raise AssertionError("zarnex-serve still running %d s after SIGTERM" % (grace + 10))
            took = time.monotonic() - sent
        text = log_text(log)
    if status != 0 or took > grace + 4 or "SIGTERM: stopping, 1 requests in progress" not in text:
        raise AssertionError("SIGTERM during a scan: status %d after %.1f s: %s"
                             % (status, took, text[-1000:]))
    return "ended %.1f s after SIGTERM with --grace=%d" % (took, grace)


LIMIT_ATTACKS = [burst_at_the_connection_limit, slow_header_senders,
                 ambiguous_heads_and_answer_headers, concurrent_scan_bodies, sighup_during_bulk,
                 sigterm_during_scan]

if __name__ == "__main__":
    # A connection takes a descriptor; the slow senders alone take 1,024.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if len(sys.argv) > 5:  # run only the attacks named
        LIMIT_ATTACKS[:] = [a for a in LIMIT_ATTACKS if a.__name__ in sys.argv[5:]]
    main()
