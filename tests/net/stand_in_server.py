#!/usr/bin/env python3
"""A local HTTP(S) server on 127.0.0.1 for the tests of the HTTP client and the search services.

Prints its port on the first line of standard output, then serves until killed. Every request
is appended to the log file as one JSON line (method, target, path, query, headers, body).

Fixed routes exercise the client:
  /echo                 the request as JSON
  /redirect/N           N redirects (302) down to /redirect/0, which answers "fim"
  /redirect-to?url=U    one redirect to U
  /gzip                 a text sent gzip-compressed (whatever the client asked for)
  /chunked              a text sent in chunks
  /slow?seconds=S       headers at once, the body only after S seconds
  /huge?bytes=N         N bytes, without a Content-Length
  /status/N             an empty answer with status N
A request in absolute form (as a client sends it to a proxy) is answered "via proxy <target>".

Every other path is served from the fixture directory: the file is named after the path
(slashes as underscores, the leading one dropped, "index" for "/") and the page parameter,
"<path>.<name><value>" for the first of pageno, offset, s and sroffset present in the query or
the form body, else "<path>.first". Beside it, "<file>.status" may hold the status (default
200), "<file>.type" the content type (default by extension of the path or JSON), "<file>.headers"
more header lines ("Set-Cookie: a=1", "Location: /x"), one a line, and "<file>.delay" the
seconds to wait before answering (a slow service, or one that never answers).
"""
import argparse
import gzip
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGE_PARAMETERS = ("pageno", "offset", "s", "sroffset")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandIn/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_any(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.handle_any(self.rfile.read(length) if length else b"")

    def record(self, body):
        parsed = urllib.parse.urlsplit(self.path)
        entry = {
            "method": self.command,
            "target": self.path,
            "path": parsed.path,
            "query": parsed.query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("latin-1"),
        }
        with self.server.log_lock:
            with open(self.server.log_file, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")
        return parsed

    def answer(self, status, body=b"", content_type="text/plain; charset=utf-8", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self, body):
        parsed = self.record(body)
        if not self.path.startswith("/"):
            self.answer(200, ("via proxy " + self.path).encode())
            return
        query = urllib.parse.parse_qs(parsed.query)
        path = parsed.path
        if path == "/echo":
            text = json.dumps({"method": self.command, "target": self.path,
                               "headers": {k.lower(): v for k, v in self.headers.items()},
                               "body": body.decode("latin-1")})
            self.answer(200, text.encode(), "application/json")
        elif path.startswith("/redirect/"):
            n = int(path.rsplit("/", 1)[1])
            if n <= 0:
                self.answer(200, b"fim")
            else:
                self.answer(302, extra=[("Location", "/redirect/%d" % (n - 1))])
        elif path == "/redirect-to":
            self.answer(302, extra=[("Location", query["url"][0])])
        elif path == "/gzip":
            self.answer(200, gzip.compress("comprimido: ação".encode() * 50),
                        extra=[("Content-Encoding", "gzip")])
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for part in (b"em ", b"partes ", b"ok"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/slow":
            seconds = float(query.get("seconds", ["30"])[0])
            self.send_response(200)
            self.send_header("Content-Length", "5")
            self.end_headers()
            self.wfile.flush()
            time.sleep(seconds)
            self.wfile.write(b"tarde")
        elif path == "/huge":
            size = int(query["bytes"][0])
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            block = b"x" * 65536
            try:
                while size > 0:
                    self.wfile.write(block[:min(size, len(block))])
                    size -= len(block)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif path.startswith("/status/"):
            self.answer(int(path.rsplit("/", 1)[1]))
        else:
            self.serve_fixture(parsed, body)

    def serve_fixture(self, parsed, body):
        fields = urllib.parse.parse_qs(parsed.query)
        if self.command == "POST":
            fields.update(urllib.parse.parse_qs(body.decode("latin-1")))
        suffix = "first"
        for name in PAGE_PARAMETERS:
            if name in fields:
                suffix = name + fields[name][0]
                break
        base = parsed.path.strip("/").replace("/", "_") or "index"
        name = os.path.join(self.server.root, base + "." + suffix)
        if not os.path.isfile(name):
            self.answer(404, b"sem fixture " + os.path.basename(name).encode())
            return
        if os.path.isfile(name + ".delay"):
            with open(name + ".delay") as f:
                time.sleep(float(f.read().strip() or "0"))
        with open(name, "rb") as f:
            content = f.read()
        status = 200
        if os.path.isfile(name + ".status"):
            with open(name + ".status") as f:
                status = int(f.read().strip())
        content_type = "application/json"
        if os.path.isfile(name + ".type"):
            with open(name + ".type") as f:
                content_type = f.read().strip()
        extra = []
        if os.path.isfile(name + ".headers"):
            with open(name + ".headers") as f:
                for line in f.read().splitlines():
                    if ":" in line:
                        key, value = line.split(":", 1)
                        extra.append((key.strip(), value.strip()))
        if "gzip" in (self.headers.get("Accept-Encoding") or ""):
            content = gzip.compress(content)
            extra.append(("Content-Encoding", "gzip"))
        self.answer(status, content, content_type, extra)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.log_file = args.log
    server.log_lock = threading.Lock()
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
