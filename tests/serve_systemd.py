#!/usr/bin/python3
"""zarnex-serve under systemd, without systemd running: a socket passed by
systemd-socket-activate answers the first request (the service opens none
of its own), the readiness and stop notifications reach a NOTIFY_SOCKET,
neither reaches the scanning workers, --config=FILE sets what the command
line does not, and the unit files pass systemd-analyze verify with an
exposure score of at most 2.0.

    serve_systemd.py ZARNEX_SERVE ZARNEX_TOOL SOURCE_DIR

Every wait is for an event (a log line, an answer, a datagram, the
process's end); the deadlines only keep a broken server from hanging the
test.
"""
import http.client
import itertools
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

SERVE, TOOL, SOURCE = sys.argv[1:4]
SYSTEMD = os.path.join(SOURCE, "packaging", "systemd")
# Long enough for a start on a loaded machine; reached only by a fault.
DEADLINE = 120
# An address of no interface here (TEST-NET-1): a service that tried to
# open its own socket there would fail to start, root or not.
NOWHERE = ["--address=192.0.2.1", "--port=1"]
# The UNIX sockets made for the service, removed with the folder at the end.
FOLDER = tempfile.TemporaryDirectory(prefix="zarnex-systemd-")
UNIX_NAMES = itertools.count()


def tool(name):
    """A systemd tool; its absence is a failure, not a skip (scripts/setup.sh
    installs the systemd package, which has them)."""
    path = shutil.which(name) or "/usr/bin/" + name
    if not os.access(path, os.X_OK):
        raise AssertionError("%s is missing: install the systemd package" % name)
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Process:
    """A process whose standard error is gathered as it comes, so that a
    test can wait for a line."""

    def __init__(self, command, env=None):
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=env)
        self.err = b""
        self.closed = False
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in iter(self.process.stderr.readline, b""):
            with self.changed:
                self.err += line
                self.changed.notify_all()
        with self.changed:
            self.closed = True
            self.changed.notify_all()

    def wait_for(self, pattern, required=True):
        """The match of the pattern in standard error, once it is there;
        None when the error stream closes without it (unless required)."""
        with self.changed:
            found = self.changed.wait_for(
                lambda: re.search(pattern, self.err) or self.closed, DEADLINE)
            match = re.search(pattern, self.err)
        if not match and (required or not found):
            self.process.kill()
            raise AssertionError("no %r in %r (%s)" % (pattern, self.err,
                                                       "ended" if found else "hung"))
        return match

    def end(self):
        """SIGTERM unless the process has ended; its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(DEADLINE)
        self.reader.join(DEADLINE)
        self.process.stdout.close()
        self.process.stderr.close()
        return status


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE)
    try:
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def children(pid):
    """The processes pid started (its scanning workers)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def environment(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        return [entry.split(b"=", 1)[0] for entry in f.read().split(b"\0") if entry]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def activated(*kinds, extra=()):
    """systemd-socket-activate listening for zarnex-serve (with extra)
    on sockets of kinds ("tcp" on a free loopback port, "udp" on one,
    "unix" in a temporary folder), once it listens, and how to reach its
    first socket; it starts the service, in its own place, at the first
    connection. Another process may take a port between the look and the
    bind: that is tried again."""
    for _ in range(20):
        places = [os.path.join(FOLDER.name, "socket%d" % next(UNIX_NAMES)) if kind == "unix"
                  else ("127.0.0.1", free_port()) for kind in kinds]
        arguments = []
        for kind, place in zip(kinds, places):
            arguments += ["--datagram"] if kind == "udp" else []
            arguments += ["-l", place if kind == "unix" else "%s:%d" % place]
        process = Process([tool("systemd-socket-activate"), *arguments, SERVE, *extra])
        if process.wait_for(rb"Listening on .* as %d\.\n" % (2 + len(kinds)), required=False):
            return process, places[0]
        process.end()
    raise AssertionError("no free port to listen on")


class SocketActivation(unittest.TestCase):
    def test_first_request_on_the_passed_socket(self):
        process, (_, port) = activated("tcp", extra=NOWHERE)
        try:
            # The connection waits in the socket's queue while the service
            # starts; the service's address options name no address here.
            status, body = request(port, "GET", "/health")
            self.assertEqual(status, 200, body)
            process.wait_for(rb"zarnex-serve \S+: listening on http://127\.0\.0\.1:%d/ with "
                             rb"\d+ threads\n" % port)
            xml = read(os.path.join(SOURCE, "examples", "pay-one-off.xml"))
            expected = subprocess.run([TOOL, "--encode"], input=xml, capture_output=True,
                                      timeout=DEADLINE, check=True).stdout
            status, code = request(port, "POST", "/v1/encode", xml,
                                   {"Content-Type": "application/xml"})
            self.assertEqual((status, code), (200, expected.rstrip(b"\n")))
            # The service holds the one listening socket, at descriptor 3,
            # close-on-exec; its workers (started by a scan) have neither
            # it nor the variables that passed it.
            pid = process.process.pid
            with open("/proc/%d/fdinfo/3" % pid) as f:
                flags = int(re.search(r"flags:\s+(\d+)", f.read()).group(1), 8)
            self.assertTrue(flags & os.O_CLOEXEC)
            self.assertTrue(flags & os.O_NONBLOCK)
            pdf = read(os.path.join(SOURCE, "examples", "invoice.pdf"))
            status, _ = request(port, "POST", "/v1/scan", pdf,
                                {"Content-Type": "application/pdf"})
            self.assertIn(status, (200, 422))
            workers = children(pid)
            self.assertTrue(workers)
            listener = os.readlink("/proc/%d/fd/3" % pid)
            for worker in workers:
                names = environment(worker)
                for name in (b"LISTEN_PID", b"LISTEN_FDS", b"LISTEN_FDNAMES"):
                    self.assertNotIn(name, names)
                held = [os.readlink("/proc/%d/fd/%s" % (worker, fd))
                        for fd in os.listdir("/proc/%d/fd" % worker)]
                self.assertNotIn(listener, held)
        finally:
            status = process.end()
        self.assertEqual(status, 0, process.err)
        self.assertRegex(process.err, rb"zarnex-serve: SIGTERM: stopping, \d+ requests in "
                                      rb"progress\nzarnex-serve: stopped, 0 requests unfinished\n$")

    def test_what_cannot_be_listened_on(self):
        # Each is started by a first connection (a datagram for the
        # datagram socket), refuses what it was passed in one line, and
        # ends with status 2.
        prefix = b"zarnex-serve: descriptor 3 from the service manager is not a listening TCP "
        cases = [
            (["tcp", "tcp"], b"zarnex-serve: the service manager passed 2 sockets (LISTEN_FDS); "
                             b"zarnex-serve listens on one\n"),
            (["udp"], prefix + b"socket: it is not a stream socket\n"),
            (["unix"], prefix + b"socket: it is not an IPv4 or IPv6 socket\n"),
        ]
        for kinds, error in cases:
            with self.subTest(kinds=kinds):
                process, place = activated(*kinds, extra=NOWHERE)
                family = socket.AF_UNIX if kinds[0] == "unix" else socket.AF_INET
                kind = socket.SOCK_DGRAM if kinds[0] == "udp" else socket.SOCK_STREAM
                with socket.socket(family, kind) as s:
                    if kind == socket.SOCK_DGRAM:
                        s.sendto(b"x", place)
                    else:
                        # The socket is not the service's own: the
                        # socket-activate tool closes it when the service ends.
                        s.connect(place)
                status = process.process.wait(DEADLINE)
                process.end()
                self.assertEqual(status, 2, process.err)
                self.assertTrue(process.err.endswith(error), process.err)
                self.assertEqual(process.err.count(b"zarnex-serve:"), 1, process.err)


class Notification(unittest.TestCase):
    def test_ready_then_stopping(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "notify")
            receiver = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
            receiver.bind(path)
            receiver.settimeout(DEADLINE)
            env = dict(os.environ, NOTIFY_SOCKET=path)
            process = Process([SERVE, "--port=0", "--threads=2"], env=env)
            try:
                ready = receiver.recv(4096)
                # Ready once listening: the log line is out before.
                match = process.wait_for(rb"listening on (http://127\.0\.0\.1:(\d+)/) with 2 "
                                         rb"threads")
                self.assertEqual(
                    ready, b"READY=1\nMAINPID=%d\nSTATUS=Listening on %s with 2 threads"
                    % (process.process.pid, match.group(1)))
                port = int(match.group(2))
                self.assertEqual(request(port, "GET", "/health")[0], 200)
                pdf = read(os.path.join(SOURCE, "examples", "invoice.pdf"))
                request(port, "POST", "/v1/scan", pdf, {"Content-Type": "application/pdf"})
                workers = children(process.process.pid)
                self.assertTrue(workers)
                for worker in workers:
                    self.assertNotIn(b"NOTIFY_SOCKET", environment(worker))
                process.process.send_signal(signal.SIGTERM)
                stopping = receiver.recv(4096)
                self.assertRegex(stopping, rb"^STOPPING=1\nSTATUS=Stopping \(SIGTERM\), \d+ "
                                           rb"requests in progress$")
            finally:
                status = process.end()
                receiver.close()
            self.assertEqual(status, 0, process.err)


class ConfigurationFile(unittest.TestCase):
    def run_serve(self, *args):
        result = subprocess.run([SERVE, *args], capture_output=True, timeout=DEADLINE)
        return result.returncode, result.stdout, result.stderr

    def test_settings_and_the_command_line_over_them(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "serve.conf")
            with open(path, "w") as f:
                f.write("# a test's settings\nport = 0\nlog = json\nthreads = 3\n")
            # From the file: any port, the JSON log, three threads; the
            # command line's --threads wins, before --config or after.
            for args, threads in ((["--config=" + path], 3),
                                  (["--threads=2", "--config=" + path], 2),
                                  (["--config=" + path, "--threads=2"], 2)):
                with self.subTest(args=args):
                    process = Process([SERVE, *args])
                    try:
                        match = process.wait_for(rb'\{"event":"listening","url":"http://'
                                                 rb'127\.0\.0\.1:(\d+)/","port":\d+,'
                                                 rb'"threads":(\d+)\}\n')
                        self.assertEqual(int(match.group(2)), threads)
                        self.assertEqual(request(int(match.group(1)), "GET", "/health")[0],
                                         200)
                    finally:
                        self.assertEqual(process.end(), 0, process.err)

    def test_bad_lines(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "serve.conf")
            cases = [
                ("port = 0\n\nlog = jsn\n",
                 "zarnex-serve: %s:3: invalid value 'jsn' of --log: expected text, json or off"),
                ("# the port\nprot = 8080\n",
                 "zarnex-serve: %s:2: unknown option '--prot=8080' (zarnex-serve --help lists "
                 "them)"),
                (None, "zarnex-serve: cannot read the configuration file %s: No such file or "
                       "directory"),
            ]
            for text, error in cases:
                with self.subTest(text=text):
                    if text is None:
                        os.remove(path)
                    else:
                        with open(path, "w") as f:
                            f.write(text)
                    # A bad file stops the start even with a good command line.
                    status, out, err = self.run_serve("--port=0", "--config=" + path)
                    self.assertEqual((status, out, err.decode()), (1, b"", error % path + "\n"))


class UnitFiles(unittest.TestCase):
    def test_verify(self):
        # verify runs the service's ExecStart program's checks (it must
        # exist): a copy of the unit starts the built program instead.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(SYSTEMD, "zarnex-serve.service")) as f:
                unit = f.read()
            self.assertIn("ExecStart=/usr/bin/zarnex-serve --config=/etc/zarnex/serve.conf\n",
                          unit)
            with open(os.path.join(folder, "zarnex-serve.service"), "w") as f:
                f.write(unit.replace("ExecStart=/usr/bin/zarnex-serve",
                                     "ExecStart=" + os.path.abspath(SERVE)))
            shutil.copy(os.path.join(SYSTEMD, "zarnex-serve.socket"), folder)
            result = subprocess.run([tool("systemd-analyze"), "verify",
                                     os.path.join(folder, "zarnex-serve.service"),
                                     os.path.join(folder, "zarnex-serve.socket")],
                                    capture_output=True, text=True, timeout=DEADLINE)
            self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_exposure(self):
        result = subprocess.run([tool("systemd-analyze"), "security", "--offline=yes",
                                 "--no-pager", os.path.join(SYSTEMD, "zarnex-serve.service")],
                                capture_output=True, text=True, timeout=DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        match = re.search(r"Overall exposure level for zarnex-serve\.service: (\d+\.\d+) (\w+)",
                          result.stdout)
        self.assertTrue(match, result.stdout)
        print("exposure", match.group(1), match.group(2))
        self.assertLessEqual(float(match.group(1)), 2.0, result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
