#!/usr/bin/python3
"""The web form's save of a large store in headless chromium: a stored
registry file of many short values (the shape that costs the registry the
most memory for its size), one tap that changes the log, then the circled
cross; the time from that tap to the page's end, by which the file is
stored, and the program's heap then. Medians of three browser processes
per size.

    large_store.py SITE
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'web'))
import webpage  # noqa: E402

ADD = (172, 309)
CLOSE = (228, 12)
SIZES = (1_130_000, 2_260_000, 3_160_000, (4 << 20) - 64)


def store_of(chars):
    text = webpage.registry_text(1, 70, [(735, 20, 1)]) + '[HKEY_CURRENT_USER\\Other]\n'
    count = (chars - len(text) - 1) // 13
    return text + ''.join(f'"{i:07x}"=""\n' for i in range(count)) + '\n'


def one_run(server, store):
    page = webpage.Page(server.url)
    try:
        page.store(store)
        page.open()
        page.tap(*ADD)
        start = time.monotonic()
        page.tap(*CLOSE, wait=False)
        webpage.wait_for(lambda: page.state() == 'ended', 'the program to end')
        seconds = time.monotonic() - start
        assert page.js('return tipsograph.storage;')[-1][0] == 'committed', 'not stored'
        assert '"nbmoment"="2"' in page.stored(), 'the change is not stored'
        return seconds, page.js('return Module.wasmMemory.buffer.byteLength;')
    finally:
        page.close()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    server = webpage.Server(sys.argv[1])
    try:
        print('a large store, one change, the circled cross: tap to end (median of 3)')
        for chars in SIZES:
            store = store_of(chars)
            runs = [one_run(server, store) for _ in range(3)]
            seconds = statistics.median(r[0] for r in runs)
            heap = max(r[1] for r in runs) / (1 << 20)
            print(f'  {len(store) / 1e6:5.2f} M characters: {seconds:.2f} s '
                  f'(each: {", ".join(f"{r[0]:.2f}" for r in runs)}), heap {heap:.0f} MiB')
    finally:
        server.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
