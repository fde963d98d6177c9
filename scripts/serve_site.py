#!/usr/bin/env python3
"""Serves the web page's folder on 127.0.0.1 with the headers that make it cross-origin
isolated, so that the browser's clock is fine enough to time a pass:

    scripts/serve_site.py FOLDER PORT

Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy isolate the page; every file it
loads is its own site's. Cross-Origin-Resource-Policy: cross-origin lets a page of another
site that is isolated itself still frame the game. The site's service worker adds the same
headers wherever it serves the page, so any static host gives the same after the first visit.
"""

import functools
import http.server
import sys

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "cross-origin",
}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """The folder's files with the types a page's module needs, and `headers` on each."""

    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def __init__(self, *arguments, headers=None, quiet=False, **keywords):
        self.headers_to_send = headers or {}
        self.quiet = quiet
        super().__init__(*arguments, **keywords)

    def end_headers(self):
        for name, value in self.headers_to_send.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, *arguments):
        if not self.quiet:
            super().log_message(*arguments)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: serve_site.py FOLDER PORT")
    handler = functools.partial(SiteHandler, directory=sys.argv[1], headers=ISOLATION_HEADERS)
    with http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler) as server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
