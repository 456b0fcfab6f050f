"""One `stackmere --serve` process on a given data home, and the HTTP calls
the harness makes to it.

Every call goes over a plain socket so that a request can be sent and left
in flight while the process is killed. Nothing here touches the network
beyond 127.0.0.1.
"""

import json
import os
import re
import select
import signal
import socket
import subprocess
import threading
import time

SERVING_LINE = re.compile(r"^serving http://127\.0\.0\.1:(\d+)/ token=(\S+)\s*$")
START_GUARD_S = 60  # not a speed check: only keeps a hung start from hanging the run


class BackendError(Exception):
    pass


class Backend:
    """A running serve-mode process. `start()` waits for its serving line."""

    def __init__(self, binary, data_home):
        self.binary = binary
        self.data_home = data_home
        self.process = None
        self.port = None
        self.token = None
        self.started_at = None

    def spawn(self):
        """Starts the process without waiting for it to serve."""
        env = dict(os.environ, XDG_DATA_HOME=self.data_home)
        self.started_at = time.monotonic()
        self.process = subprocess.Popen(
            [self.binary, "--serve"],
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        # Drained in the background so a chatty process never blocks on a full pipe.
        self._stderr = []
        threading.Thread(target=self._drain_stderr, daemon=True).start()
        return self

    def _drain_stderr(self):
        for line in self.process.stderr:
            self._stderr.append(line.decode(errors="replace"))

    def stderr_text(self):
        return "".join(self._stderr[-20:])

    def start(self):
        """Starts the process and waits for the line with its port and token."""
        self.spawn()
        deadline = time.monotonic() + START_GUARD_S
        stdout = self.process.stdout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([stdout], [], [], 0.5)
            if not ready:
                if self.process.poll() is not None:
                    break
                continue
            line = stdout.readline().decode(errors="replace")
            if not line:
                break
            match = SERVING_LINE.match(line)
            if match:
                self.port = int(match.group(1))
                self.token = match.group(2)
                return self
        self.kill()
        raise BackendError("serve mode did not start: " + self.stderr_text().strip())

    def seconds_since_spawn(self):
        return time.monotonic() - self.started_at

    def kill(self):
        """SIGKILL, as a crash or a power cut would meet the process."""
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
        if self.process:
            self.process.wait()

    def stop(self):
        """SIGTERM: the ordinary end, which closes the database cleanly."""
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.kill()
                raise BackendError("serve mode did not stop on SIGTERM")

    # --- Requests --------------------------------------------------------------

    def request_bytes(self, command, args, token=None, host=None, body=None):
        """The whole request; `body`, when given, is the argument text
        already encoded (large arguments are encoded once, not per call)."""
        body = json.dumps(args).encode() if body is None else body
        head = (
            f"POST /ipc/{command} HTTP/1.1\r\n"
            f"Host: {host or f'127.0.0.1:{self.port}'}\r\n"
            f"X-Stackmere-Token: {token or self.token}\r\n"
            "Content-Type: application/json\r\n"
            f"Content-Length: {len(body)}\r\n"
            "Connection: close\r\n\r\n"
        )
        return head.encode() + body

    def send(self, command, args, body=None):
        """Sends one call and returns its open socket without waiting."""
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=120)
        sock.sendall(self.request_bytes(command, args, body=body))
        return sock

    def call(self, command, args=None, timeout=120, body=None):
        """Calls a command and answers (ok, value): the JSON result, or the
        rejection text. Raises BackendError when the process goes away."""
        try:
            sock = self.send(command, args or {}, body)
        except OSError as error:
            raise BackendError(f"the call could not be sent: {error}")
        sock.settimeout(timeout)
        return read_reply(sock)

    def ok(self, command, args=None, timeout=120, body=None):
        ok, value = self.call(command, args, timeout, body)
        if not ok:
            raise BackendError(f"{command} was refused: {value}")
        return value


def read_reply(sock):
    """Reads one whole reply from a socket the request was sent on."""
    data = b""
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            data += chunk
    except (ConnectionResetError, socket.timeout) as error:
        raise BackendError(f"the call was cut off: {error}")
    finally:
        sock.close()
    head, _, body = data.partition(b"\r\n\r\n")
    if not head:
        raise BackendError("the call was cut off before any reply")
    status = int(head.split(b" ", 2)[1])
    # A kill between the head and the end of the body is no acknowledgement.
    length = re.search(rb"(?im)^content-length:\s*(\d+)\s*$", head)
    if length and len(body) < int(length.group(1)):
        raise BackendError(f"the reply was cut off after {len(body)} of {length.group(1).decode()} bytes")
    value = json.loads(body) if body else None
    return status == 200, value


def probe_refuses_before_body(backend, wait_s=2.0):
    """Sends request heads that must be refused (wrong token; wrong Host)
    announcing a large body that never comes. Serve mode must answer 403 from
    the head alone. Answers a fault text, or None."""
    heads = {
        "a wrong token": (
            f"POST /ipc/health_check HTTP/1.1\r\nHost: 127.0.0.1:{backend.port}\r\n"
            "X-Stackmere-Token: not-the-token\r\nContent-Length: 200000000\r\n\r\n"
        ),
        "a foreign Host": (
            f"POST /ipc/health_check HTTP/1.1\r\nHost: attacker.example:{backend.port}\r\n"
            f"X-Stackmere-Token: {backend.token}\r\nContent-Length: 200000000\r\n\r\n"
        ),
    }
    for what, head in heads.items():
        sock = socket.create_connection(("127.0.0.1", backend.port), timeout=wait_s)
        try:
            sock.sendall(head.encode())
            sock.settimeout(wait_s)
            try:
                answer = sock.recv(64)
            except socket.timeout:
                return f"serve mode waits for the body of a request with {what} instead of refusing it"
            if not answer.startswith(b"HTTP/1.1 403"):
                return f"serve mode answered a request with {what} with {answer[:20]!r}, not 403"
        finally:
            sock.close()
    return None
