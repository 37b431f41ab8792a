"""A misbehaving front for a real web server, for the update tool's tests.

Usage: flaky_proxy.py UPSTREAM_PORT PORT_FILE

Listens on a free port of 127.0.0.1 (written to PORT_FILE once it listens)
and forwards GET /FAULT/PATH to http://127.0.0.1:UPSTREAM_PORT/PATH with the
request's Range header, then answers with the upstream's answer, spoilt as
FAULT says. The faults that end in "once" spoil only the first answer to
each (PATH, Range); the others spoil every answer.

  ok          the answer as it is
  droponce    half the body, then the connection closes
  erroronce   500 Internal Server Error
  fliponce    one byte of the body changed
  flip        one byte of the body changed, every time
"""
import http.client
import http.server
import os
import socket
import sys
import threading

UPSTREAM = int(sys.argv[1])
seen = set()
seen_lock = threading.Lock()


def first_time(key):
    with seen_lock:
        if key in seen:
            return False
        seen.add(key)
        return True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        _, fault, rest = self.path.split("/", 2)
        headers = {}
        if self.headers.get("Range"):
            headers["Range"] = self.headers["Range"]
        # A try after a dropped connection asks for the rest of the range,
        # which ends where the range ended.
        end = headers.get("Range", "").rsplit("-", 1)[-1]
        key = (fault, rest, end if fault == "droponce" else headers.get("Range"))
        once = first_time(key)
        if fault == "erroronce" and once:
            body = b"try again later"
            self.send_response(500)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        upstream = http.client.HTTPConnection("127.0.0.1", UPSTREAM, timeout=30)
        upstream.request("GET", "/" + rest, headers=headers)
        answer = upstream.getresponse()
        body = answer.read()
        upstream.close()
        if (fault == "fliponce" and once) or fault == "flip":
            if body:
                spoilt = bytearray(body)
                spoilt[len(spoilt) // 2] ^= 0x20
                body = bytes(spoilt)
        self.send_response(answer.status)
        for name in ("Content-Range", "Content-Type"):
            if answer.getheader(name):
                self.send_header(name, answer.getheader(name))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if fault == "droponce" and once and len(body) > 1:
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.close_connection = True
            return
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
# A client that goes away mid-answer is what some faults are about.
server.handle_error = lambda request, address: None
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
