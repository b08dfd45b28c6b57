#!/usr/bin/python3
"""The web app's starts in headless chromium, each in a browser of its own:
the first visit on a host that sends no isolation headers (the page loaded,
made isolated by its service worker, loaded again and showing its first
frame), and a start with the host gone, from the worker's cache. Prints
the median of RUNS browsers for each.

    offline_start.py SITE [--runs N]
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), 'tests', 'web'))
import webpage  # noqa: E402
from webpage import Page, Server  # noqa: E402


def running(page):
    try:
        return page.js('return window.tipsograph && tipsograph.state === "running" && '
                       'tipsograph.framesDrawn > 0 && !!navigator.serviceWorker.controller;')
    except Exception:  # the page is being loaded again
        return False


def one_run(site):
    server = Server(site, isolation=False)
    page = Page(server.url)
    try:
        page.store(None)
        began = time.monotonic()
        page.driver.get(server.url)
        webpage.wait_for(lambda: running(page), 'the first visit to run')
        first_visit = (time.monotonic() - began) * 1000
        server.close()
        server = None
        page.driver.get('about:blank')
        page.driver.get(page.url)
        webpage.wait_for(lambda: running(page), 'the offline start to run')
        offline = page.js('return tipsograph.firstDrawn;')
        return first_visit, offline
    finally:
        page.close()
        if server is not None:
            server.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('site')
    parser.add_argument('--runs', type=int, default=5)
    options = parser.parse_args()
    runs = [one_run(options.site) for _ in range(options.runs)]
    print(f'first visit on a plain host, navigation to first frame (ms, median of {options.runs}): '
          f'{statistics.median(r[0] for r in runs):.0f}')
    print(f'offline start, page load to first frame (ms, median of {options.runs}): '
          f'{statistics.median(r[1] for r in runs):.0f}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
