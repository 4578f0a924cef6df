#!/usr/bin/env python3
"""Serves the built web page's folder on 127.0.0.1, compressed: Brotli where the browser takes it
(and Python's brotli module is there), gzip otherwise, each file compressed once and kept until
it changes. Only files of the folder itself are served; nothing else is read.

    serve-web.py FOLDER [PORT]
"""
import gzip
import http.server
import os
import sys
import urllib.parse

try:
    import brotli
except ImportError:  # gzip alone
    brotli = None

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".pcx": "application/octet-stream",
}


class Handler(http.server.BaseHTTPRequestHandler):
    folder = "."
    cache = {}  # (name, encoding) -> (modification time, bytes)

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
        name = name or "index.html"
        if "/" in name or name.startswith(".") or not os.path.isfile(os.path.join(self.folder, name)):
            self.send_error(404)
            return
        encoding = self.chosen_encoding()
        body = self.body(name, encoding)
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        if encoding != "identity":
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def chosen_encoding(self):
        accepted = {part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")}
        if brotli is not None and "br" in accepted:
            return "br"
        return "gzip" if "gzip" in accepted else "identity"

    def body(self, name, encoding):
        path = os.path.join(self.folder, name)
        modified = os.stat(path).st_mtime_ns
        kept = self.cache.get((name, encoding))
        if kept and kept[0] == modified:
            return kept[1]
        with open(path, "rb") as file:
            data = file.read()
        if encoding == "br":
            data = brotli.compress(data, quality=11)
        elif encoding == "gzip":
            data = gzip.compress(data, compresslevel=9, mtime=0)
        self.cache[(name, encoding)] = (modified, data)
        return data


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: serve-web.py FOLDER [PORT]")
    Handler.folder = os.path.abspath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(f"serving {Handler.folder} on port {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
