#!/usr/bin/env python3
"""Serves the web form of Tipsograph from a folder, with the headers that
make the page cross-origin isolated (its threads need that).

    serve.py SITE [--port N] [--listen ADDRESS] [--cert FILE --key FILE]
                  [--no-isolation]

--no-isolation leaves those headers out, as a plain static file host does;
the site's service worker then makes the page isolated itself.
Listens on 127.0.0.1 unless --listen names another address (0.0.0.0 for
every interface). A browser runs the page only from a secure origin: this
machine's own address, or https, which --cert and --key turn on. --port 0
takes a free port. The address is printed once the server listens."""

import argparse
import functools
import http.server
import ssl
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.js': 'text/javascript',
        '.wasm': 'application/wasm',
        '.ico': 'image/x-icon',
        '.webmanifest': 'application/manifest+json',
    }

    def end_headers(self):
        if self.server.isolation:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
            self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('site')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--listen', default='127.0.0.1')
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--no-isolation', action='store_true',
                        help='send no cross-origin isolation headers')
    parser.add_argument('--verbose', action='store_true')
    options = parser.parse_args()
    if bool(options.cert) != bool(options.key):
        parser.error('--cert and --key go together')

    handler = functools.partial(Handler, directory=options.site)
    server = http.server.ThreadingHTTPServer((options.listen, options.port), handler)
    server.verbose = options.verbose
    server.isolation = not options.no_isolation
    scheme = 'http'
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = 'https'
    host, port = server.server_address[:2]
    shown = 'localhost' if host == '127.0.0.1' else host
    print(f'Tipsograph is served at {scheme}://{shown}:{port}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
