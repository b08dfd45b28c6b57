#!/usr/bin/python3
"""How often a finger's first touch taps the control it aims at, on a
phone's screen of 360x640 CSS pixels (device scale 3) in headless chromium
with touch: for each control of the screen (a list of sixteen drinks, so
that every row's are there; of the rows', the first of each column's),
touches scattered around its middle with a standard deviation of --spread
CSS pixels in each direction, the same seeded points for every control.
Each touch goes down through the browser's touch input, the page is asked
which control the magnified view
marks (what a lift there taps), and the touch is cancelled, so that nothing
is tapped. "On it" is the share that lands on the control itself, what a
lift tapped when only the control under it counted.

    finger_targets.py SITE [--touches N] [--spread CSS_PX] [--seed S]
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'web'))
import webpage  # noqa: E402

SIXTEEN = [(1080 + 20 * i, 10 + i, i % 2) for i in range(16)]
WIDTH, HEIGHT, SCALE = 360, 640, 3
GOAL = 0.9


def touch(page, kind, x=None, y=None):
    points = [] if x is None else [{'x': x, 'y': y}]
    page.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})


def marked(page, x, y):
    """The control the page marks for a finger down at the page point (x, y),
    or None; the touch is cancelled."""
    touch(page, 'touchStart', x, y)
    control = page.js('return tipsograph.loupe && tipsograph.loupe.control;')
    touch(page, 'touchCancel')
    webpage.wait_for(lambda: page.js('return tipsograph.loupe === null;'), 'the touch to end')
    return control


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('site')
    parser.add_argument('--touches', type=int, default=400)
    parser.add_argument('--spread', type=float, default=6.0)
    parser.add_argument('--seed', type=int, default=35)
    options = parser.parse_args()

    scatter = random.Random(options.seed)
    offsets = [(scatter.gauss(0, options.spread), scatter.gauss(0, options.spread))
               for _ in range(options.touches)]
    server = webpage.Server(options.site)
    page = webpage.Page(server.url)
    try:
        page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': WIDTH, 'height': HEIGHT, 'deviceScaleFactor': SCALE, 'mobile': True})
        page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                    {'enabled': True, 'maxTouchPoints': 5})
        page.store(webpage.registry_text(0, 60, SIXTEEN))
        page.open()
        webpage.wait_for(lambda: page.js('return tipsograph.log !== null;'), 'the log')
        left, top, sx, sy = page.canvas_box()
        # Every row's controls are the same size and shape: the first row of
        # each column stands for its column.
        controls = [c for c in page.js('return tipsograph.program.controls;')
                    if c.get('row', 0) % 8 == 0]
        print(f'first touch on the screen at {WIDTH}x{HEIGHT} CSS px (scale {SCALE}), '
              f'{sx:.2f} CSS px a panel pixel, {options.touches} touches a control '
              f'scattered {options.spread:g} CSS px:')
        print(f'  {"control":12} {"size (CSS px)":>14} {"on it":>7} {"tapped":>7}')
        short = []
        for control in controls:
            r = control['rect']
            cx = left + (r[0] + r[2]) / 2 * sx
            cy = top + (r[1] + r[3]) / 2 * sy
            on = tapped = 0
            for dx, dy in offsets:
                x, y = cx + dx, cy + dy
                px, py = (x - left) / sx, (y - top) / sy
                on += r[0] <= px < r[2] and r[1] <= py < r[3]
                tapped += marked(page, x, y) == control['name']
            share = tapped / options.touches
            size = f'{(r[2] - r[0]) * sx:.1f}x{(r[3] - r[1]) * sy:.1f}'
            verdict = ''
            if not control['destructive']:
                verdict = 'ok' if share >= GOAL else f'under {GOAL}'
                if share < GOAL:
                    short.append(control['name'])
            else:
                verdict = 'only on it'
            print(f'  {control["name"]:12} {size:>14} {on / options.touches:7.3f} {share:7.3f}  '
                  f'{verdict}')
        print(f'non-destructive controls under {GOAL}: {", ".join(short) or "none"}')
    finally:
        page.close()
        server.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
