"""Python threads calling the package at once, and memory over many calls."""

import gc
import signal
import subprocess
import sys
import threading
import time

import pytest

import zarnex
from conftest import EXAMPLES, example_files

PAY = (EXAMPLES / "pay-one-off.xml").read_text()
CODE = zarnex.encode(PAY)

CALLS = {
    "encode": lambda: zarnex.encode(PAY),
    "decode": lambda: zarnex.decode(CODE, to="xml"),
    "check": lambda: zarnex.check(PAY, strict=True),
    "decode_header": lambda: zarnex.decode_header(CODE),
    "qr_png": lambda: zarnex.qr_png(CODE),
    "encode_many": lambda: zarnex.encode_many([PAY] * 50, threads=1),
    "decode_many": lambda: zarnex.decode_many([CODE] * 50, to="xml", threads=1),
}


@pytest.mark.parametrize("name", sorted(CALLS))
def test_each_call_lets_other_threads_run(name):
    # With a switch interval of minutes the interpreter never takes the
    # lock from a thread: another thread runs only while the calling one
    # has released it. The spinning thread gives it back at each sleep(0).
    call = CALLS[name]
    call()
    counter = [0]
    stop = threading.Event()

    def spin():
        while not stop.is_set():
            counter[0] += 1
            time.sleep(0)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(300)
    spinner = threading.Thread(target=spin)
    try:
        spinner.start()
        time.sleep(0.05)
        ran = 0
        deadline = time.monotonic() + 0.5
        while time.monotonic() < deadline:
            before = counter[0]
            call()
            ran += counter[0] - before
    finally:
        stop.set()
        spinner.join()
        sys.setswitchinterval(interval)
    assert ran > 0, f"no other thread ran during {name}"


def _work():
    documents = [path.read_text() for path in example_files()]
    documents += [document.replace("<Payments>", "<Payments><X/>", 1) for document in documents]
    documents += ["<Pay/>", "{", "7\t0\t"]
    return documents


def _outcome(call, *args, **kwargs):
    try:
        return call(*args, **kwargs)
    except zarnex.Error as error:
        return (type(error), str(error))


def _run_all(documents):
    codes = [_outcome(zarnex.encode, document) for document in documents]
    decoded = [_outcome(zarnex.decode, code, to="xml") for code in codes if isinstance(code, str)]
    findings = [zarnex.check(document, strict=True) for document in documents]
    return codes, decoded, findings


def test_eight_threads_give_what_one_gives():
    documents = _work()
    expected = _run_all(documents)
    results = [None] * 8
    failures = []
    start = threading.Barrier(8)

    def worker(k):
        try:
            start.wait()
            for _ in range(20):
                outcome = _run_all(documents)
                if outcome != expected:
                    failures.append(k)
                    return
            results[k] = outcome
        except BaseException as error:  # reported below, not lost in the thread
            failures.append(error)

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    assert results == [expected] * 8


def test_bulk_calls_from_several_threads_at_once():
    documents = _work() * 50
    expected = zarnex.encode_many(documents, threads=1)
    outcomes = [None] * 4

    def worker(k):
        outcomes[k] = zarnex.encode_many(documents, threads=2)

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    as_text = [r if isinstance(r, str) else (type(r), str(r)) for r in expected]
    for outcome in outcomes:
        assert [r if isinstance(r, str) else (type(r), str(r)) for r in outcome] == as_text


def _resident_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS in /proc/self/status")


def test_two_hundred_thousand_calls_leave_memory_flat():
    # Successes and failures of every call; a leak of even a few dozen
    # bytes per call would add several MiB over the measured part.
    pay, code = PAY, CODE
    corrupt = code[:-4] + "0000"

    def calls(rounds):
        for i in range(rounds):
            zarnex.decode(code, to="xml")
            zarnex.decode_header(code)
            try:
                zarnex.decode(corrupt, to="json")
            except zarnex.Error:
                pass
            if i % 8 == 0:
                zarnex.encode(pay)
                try:
                    zarnex.encode("<Pay/>")
                except zarnex.Error:
                    pass

    calls(5000)  # every buffer at its size
    gc.collect()
    before = _resident_kib()
    calls(60000)  # 3 * 60000 + 2 * 7500 = 195,000 calls, plus the warm-up
    zarnex.encode_many([pay, "<Pay/>"] * 2500, threads=2)
    gc.collect()
    grown = _resident_kib() - before
    assert grown < 4096, f"resident memory grew by {grown} KiB"


_INTERRUPTED = r"""
import signal
import sys
import zarnex

# Ctrl-C as at a terminal: a program started in the background by a shell
# without job control inherits SIGINT ignored, and Python then leaves it so.
signal.signal(signal.SIGINT, signal.default_int_handler)

big = b"<Pay>" + b" " * (4 << 20)
pulled = 0


def documents():
    global pulled
    for _ in range(2000):
        pulled += 1
        if pulled == 1:
            print("started", flush=True)
        yield big


try:
    zarnex.encode_many(documents(), threads=1)
except KeyboardInterrupt:
    print(pulled, flush=True)
    sys.exit(3)
print("finished", pulled, flush=True)
"""


def test_ctrl_c_stops_a_bulk_call_of_large_documents_soon():
    # 2000 documents of 4 MiB: the interrupt is seen after a few of them,
    # not after the whole list (counted in documents read, not in seconds).
    child = subprocess.Popen([sys.executable, "-c", _INTERRUPTED], stdout=subprocess.PIPE,
                             text=True)
    try:
        assert child.stdout.readline() == "started\n"
        child.send_signal(signal.SIGINT)
        rest = child.stdout.read()
        assert child.wait() == 3, rest
        assert int(rest) < 2000
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
