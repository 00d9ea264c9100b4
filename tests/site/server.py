#!/usr/bin/python3
"""HTTPS static file server for the local test site.

Usage:
  server.py --cert site.pem --key site.key --root www [--port 0] [--bind 127.0.0.1]
            [--log requests.jsonl]

Prints "READY <port>" on stdout once it listens. Every request is appended to
the log as one JSON object per line:
  {"type": "request", "method", "path", "host", "origin", "user_agent",
   "cache_control", "pragma", "if_none_match", "if_modified_since", "time"}
and a POST to /__report whose body is JSON adds
  {"type": "report", "path", "referer", "origin", "body", "time"}
("time" is seconds since the epoch; absent headers are null). /__report
answers 204 and allows any origin, so pages of other origins can report too.
GET or POST /__redirect?to=URL answers 302 (303 for POST) with Location: URL, for
redirects through another host. A GET with delay_ms=N in its query (N up to 10000)
answers N milliseconds late, as a slow server does. GET /__cut_short?name=NAME answers an attachment named
NAME that promises 1 MiB and ends the connection after 1000 bytes: a download that fails.
GET /__slow?name=NAME&fill=C answers an attachment named NAME of 64 KiB of the letter C,
sent in eight parts over two seconds: a download still coming while another starts.

A file "NAME.headers" beside "NAME" lists extra response headers for it, one
"Header: value" per line; such files are never served themselves.
Every response carries "Cache-Control: no-store" unless its ".headers" file names a
Cache-Control of its own (a file the browser may keep in its cache). The request's
Cache-Control and Pragma are logged: a load past the browser's cache says "no-cache".
A file whose ".headers" name an ETag is answered 304 Not Modified to a request whose
If-None-Match names it (RFC 9110, 13.1.2): the browser's check of what its cache holds,
logged with the validators it sent (If-None-Match, If-Modified-Since).
SIGTERM and SIGINT stop the server with exit status 0.
"""

import argparse
import json
import mimetypes
import os
import posixpath
import signal
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPORT_PATH = "/__report"
REDIRECT_PATH = "/__redirect"
CUT_SHORT_PATH = "/__cut_short"
SLOW_PATH = "/__slow"
HEADERS_SUFFIX = ".headers"
MAX_REPORT_BYTES = 1 << 20
IDLE_TIMEOUT_SECONDS = 30

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
}


class JsonLog:
    """Appends one JSON object per line; safe to use from handler threads."""

    def __init__(self, path):
        self._lock = threading.Lock()
        self._file = open(path, "a", encoding="utf-8") if path else None

    def write(self, record):
        if self._file is None:
            return
        line = json.dumps(record, ensure_ascii=False)
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()

    def close(self):
        if self._file is not None:
            self._file.close()


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    # The default backlog of 5 drops bursts of new connections (a page load
    # opens several), and each dropped SYN costs the client a one-second retry.
    request_queue_size = 128

    def __init__(self, address, tls_context, root, log):
        self.tls_context = tls_context
        self.root = os.path.realpath(root)
        self.log = log
        super().__init__(address, Handler)

    def finish_request(self, request, client_address):
        # The handshake runs here, in the request's own thread, so a slow or
        # broken client never holds up accept().
        request.settimeout(IDLE_TIMEOUT_SECONDS)
        try:
            tls = self.tls_context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            super().finish_request(tls, client_address)
        finally:
            try:
                tls.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        # Clients that drop connections are normal here; keep stderr quiet.
        kind = sys.exc_info()[0]
        if kind is not None and issubclass(kind, (ConnectionError, socket.timeout, ssl.SSLError)):
            return
        super().handle_error(request, client_address)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out as separate writes; without TCP_NODELAY each
    # keep-alive response waits for the client's delayed ACK.
    disable_nagle_algorithm = True
    server_version = "QuillabrontTestSite/1"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def _record_request(self):
        self.server.log.write({
            "type": "request",
            "method": self.command,
            "path": self.path,
            "host": self.headers.get("Host"),
            "origin": self.headers.get("Origin"),
            "user_agent": self.headers.get("User-Agent"),
            "cache_control": self.headers.get("Cache-Control"),
            "pragma": self.headers.get("Pragma"),
            "if_none_match": self.headers.get("If-None-Match"),
            "if_modified_since": self.headers.get("If-Modified-Since"),
            "time": time.time(),
        })

    def _send(self, status, body=b"", content_type="text/plain; charset=utf-8",
              extra_headers=(), head_only=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        if not any(name.lower() == "cache-control" for name, _ in extra_headers):
            self.send_header("Cache-Control", "no-store")
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        if body and not head_only:
            self.wfile.write(body)

    def _send_text(self, status, text, extra_headers=()):
        self._send(status, text.encode("utf-8"), extra_headers=extra_headers)

    def _file_for(self, url_path):
        """Maps a URL path to a file under the root, or None."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path)
        if "\x00" in path:
            return None
        normalized = posixpath.normpath("/" + path.lstrip("/"))
        candidate = os.path.realpath(os.path.join(self.server.root, normalized.lstrip("/")))
        if candidate != self.server.root and not candidate.startswith(self.server.root + os.sep):
            return None
        if os.path.isdir(candidate):
            candidate = os.path.join(candidate, "index.html")
        if candidate.endswith(HEADERS_SUFFIX) or not os.path.isfile(candidate):
            return None
        return candidate

    @staticmethod
    def _extra_headers(file_path):
        sidecar = file_path + HEADERS_SUFFIX
        headers = []
        if os.path.isfile(sidecar):
            with open(sidecar, encoding="utf-8") as lines:
                for line in lines:
                    name, sep, value = line.strip().partition(":")
                    if sep and name.strip():
                        headers.append((name.strip(), value.strip()))
        return headers

    def _serve_file(self, head_only):
        file_path = self._file_for(self.path)
        if file_path is None:
            self._send_text(HTTPStatus.NOT_FOUND, "not found\n")
            return
        extra_headers = self._extra_headers(file_path)
        tag = next((value for name, value in extra_headers if name.lower() == "etag"), None)
        asked = [t.strip() for t in (self.headers.get("If-None-Match") or "").split(",")]
        if tag is not None and (tag in asked or "*" in asked):
            self._send_not_modified(extra_headers)
            return
        with open(file_path, "rb") as source:
            body = source.read()
        extension = os.path.splitext(file_path)[1].lower()
        content_type = TYPES.get(extension) or mimetypes.guess_type(file_path)[0] \
            or "application/octet-stream"
        self._send(HTTPStatus.OK, body, content_type, extra_headers, head_only)

    def _send_not_modified(self, extra_headers):
        # No body, and the headers the stored response is to be updated with.
        self.send_response(HTTPStatus.NOT_MODIFIED)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()

    def _cors_headers(self):
        return [
            ("Access-Control-Allow-Origin", self.headers.get("Origin") or "*"),
            ("Access-Control-Allow-Methods", "GET, POST, OPTIONS"),
            ("Access-Control-Allow-Headers", "Content-Type"),
            ("Vary", "Origin"),
        ]

    def _read_body(self):
        """The request body (Content-Length or chunked), or None when unusable."""
        if self.headers.get("Transfer-Encoding", "").strip().lower() == "chunked":
            return self._read_chunked_body()
        length = self.headers.get("Content-Length", "0")
        if not length.isdigit() or int(length) > MAX_REPORT_BYTES:
            return None
        return self.rfile.read(int(length))

    def _read_chunked_body(self):
        body = bytearray()
        while True:
            size_line = self.rfile.readline(1024).split(b";", 1)[0].strip()
            try:
                size = int(size_line, 16)
            except ValueError:
                return None
            if size == 0:
                break
            if len(body) + size > MAX_REPORT_BYTES:
                return None
            body += self.rfile.read(size)
            self.rfile.readline(1024)
        while self.rfile.readline(1024).strip():
            pass  # trailer fields
        return bytes(body)

    def _redirect(self, status):
        """Answers a /__redirect request; False for any other path."""
        parts = urllib.parse.urlsplit(self.path)
        if parts.path != REDIRECT_PATH:
            return False
        target = urllib.parse.parse_qs(parts.query).get("to", [""])[0]
        if not target:
            self._send_text(HTTPStatus.BAD_REQUEST, "to= is missing\n")
        else:
            self._send(status, extra_headers=[("Location", target)])
        return True

    def _attachment_headers(self, name, length):
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", 'attachment; filename="%s"' % name.replace('"', ""))
        self.send_header("Content-Length", str(length))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()

    def _downloads(self):
        """Answers /__cut_short and /__slow; False for any other path."""
        parts = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parts.query)
        name = query.get("name", ["file.bin"])[0]
        if parts.path == CUT_SHORT_PATH:
            self._attachment_headers(name, 1024 * 1024)
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            self.close_connection = True
            return True
        if parts.path == SLOW_PATH:
            fill = (query.get("fill", ["x"])[0] or "x")[0].encode("ascii", "replace")
            self._attachment_headers(name, 64 * 1024)
            for _ in range(8):
                self.wfile.write(fill * (8 * 1024))
                self.wfile.flush()
                time.sleep(0.25)
            return True
        return False

    def do_GET(self):
        self._record_request()
        delay = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("delay_ms", [""])[0]
        if delay.isdigit():
            time.sleep(min(int(delay), 10000) / 1000)
        if not self._redirect(HTTPStatus.FOUND) and not self._downloads():
            self._serve_file(head_only=False)

    def do_HEAD(self):
        self._record_request()
        self._serve_file(head_only=True)

    def do_OPTIONS(self):
        self._record_request()
        self._send(HTTPStatus.NO_CONTENT, extra_headers=self._cors_headers())

    def do_POST(self):
        self._record_request()
        if urllib.parse.urlsplit(self.path).path != REPORT_PATH:
            # Drain the body so the connection stays usable.
            if self._read_body() is None:
                self.close_connection = True
            if not self._redirect(HTTPStatus.SEE_OTHER):
                self._send_text(HTTPStatus.NOT_FOUND, "not found\n")
            return
        raw = self._read_body()
        if raw is None:
            self.close_connection = True
            self._send_text(HTTPStatus.BAD_REQUEST, "report body is unreadable or over 1 MiB\n",
                            self._cors_headers())
            return
        try:
            body = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            self._send_text(HTTPStatus.BAD_REQUEST, "report body is not JSON: %s\n" % error,
                            self._cors_headers())
            return
        self.server.log.write({
            "type": "report",
            "path": self.path,
            "referer": self.headers.get("Referer"),
            "origin": self.headers.get("Origin"),
            "body": body,
            "time": time.time(),
        })
        self._send(HTTPStatus.NO_CONTENT, extra_headers=self._cors_headers())


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="HTTPS static server for the local test site")
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one")
    parser.add_argument("--bind", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--cert", required=True, help="PEM certificate (chain) of the site")
    parser.add_argument("--key", required=True, help="PEM private key of the site")
    parser.add_argument("--root", required=True, help="folder of static files")
    parser.add_argument("--log", help="file to append JSON lines to")
    arguments = parser.parse_args(argv)
    if not 0 <= arguments.port <= 65535:
        parser.error("--port must be between 0 and 65535")
    if not os.path.isdir(arguments.root):
        parser.error("--root is not a folder: %s" % arguments.root)
    return arguments


def main(argv):
    arguments = parse_arguments(argv)
    tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    try:
        tls_context.load_cert_chain(arguments.cert, arguments.key)
    except (OSError, ssl.SSLError) as error:
        print("server.py: cannot load certificate or key: %s" % error, file=sys.stderr)
        return 2
    tls_context.set_alpn_protocols(["http/1.1"])

    log = JsonLog(arguments.log)
    TlsServer.address_family = socket.AF_INET6 if ":" in arguments.bind else socket.AF_INET
    try:
        server = TlsServer((arguments.bind, arguments.port), tls_context, arguments.root, log)
    except OSError as error:
        print("server.py: cannot listen on %s:%d: %s" % (arguments.bind, arguments.port, error),
              file=sys.stderr)
        return 2

    def stop(signum, frame):
        # shutdown() waits for serve_forever() to return, so it cannot run on
        # the thread that is inside serve_forever().
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    print("READY %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        server.server_close()
        log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
