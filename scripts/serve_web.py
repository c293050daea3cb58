"""Serves the built page (build-web/web/) on this computer alone.

    /usr/bin/python3 scripts/serve_web.py FOLDER [PORT]

Takes the first free port from PORT (default 8000) on, prints the page's
address, and serves until interrupted. .wasm goes out as application/wasm,
which browsers need to compile it as it downloads.
"""

import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        # A rebuilt page is loaded afresh, never from the browser's cache.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: serve_web.py FOLDER [PORT]")
    folder = sys.argv[1]
    if not os.path.isfile(os.path.join(folder, "index.html")):
        sys.exit(f"serve_web.py: no index.html in {folder}: build the page first")
    try:
        first = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    except ValueError:
        sys.exit(f"serve_web.py: the port must be a number, not '{sys.argv[2]}'")
    handler = functools.partial(Handler, directory=folder)
    for port in range(first, min(first + 100, 65536)):
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            break
        except OSError:
            continue
    else:
        sys.exit(f"serve_web.py: no free port from {first} to {first + 99}")
    print(f"FALLDOWNS in the browser: http://localhost:{port}/  (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
