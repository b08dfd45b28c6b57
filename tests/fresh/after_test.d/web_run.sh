#!/bin/bash
# make web-run on the fresh machine: it builds the site, serves it on the
# chosen port of 127.0.0.1 and prints the address, and the page, the script
# and the module come back with the isolation headers.
set -euo pipefail
log=$(mktemp)
setsid make web-run WEB_PORT=0 > "$log" 2>&1 < /dev/null &
group=$!
trap 'kill -- -"$group" 2> /dev/null || true; rm -f "$log"' EXIT
url=
for _ in $(seq 1 600); do
  url=$(sed -n 's/^Tipsograph is served at \(http[^ ]*\)$/\1/p' "$log")
  [ -n "$url" ] && break
  kill -0 "$group" 2> /dev/null || { cat "$log"; echo "web-run: ended early" >&2; exit 1; }
  sleep 0.5
done
[ -n "$url" ] || { cat "$log"; echo "web-run: printed no address" >&2; exit 1; }
/usr/bin/python3 - "$url" <<'PY'
import sys
import urllib.request

base = sys.argv[1]
for name, kind in (('', 'text/html'), ('page.js', 'text/javascript'),
                   ('tipsograph.js', 'text/javascript'), ('tipsograph.wasm', 'application/wasm')):
    with urllib.request.urlopen(base + name, timeout=30) as reply:
        headers = reply.headers
        assert reply.status == 200, (name, reply.status)
        assert headers['Content-Type'].startswith(kind), (name, headers['Content-Type'])
        assert headers['Cross-Origin-Opener-Policy'] == 'same-origin', name
        assert headers['Cross-Origin-Embedder-Policy'] == 'require-corp', name
        assert len(reply.read()) > 0, name
print('web-run: serves the site at', base)
PY
