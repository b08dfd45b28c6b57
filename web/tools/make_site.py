#!/usr/bin/env python3
"""Puts the web form's site together from its files: stamps the build's
identifier into the page, its script and the service worker, and the list of
the site's files with their SHA-256 into the worker, so that the worker
caches exactly this build and a browser tells one build from the next.

    make_site.py FILES SITE

FILES is a folder holding every file of the site, page.js and sw.js as
written (with their placeholders); SITE is made anew with the same files,
stamped. The identifier is a digest of all the files, so the same files
always make the same build and any change makes another."""

import hashlib
import json
import os
import shutil
import sys

BUILD = '@BUILD@'
FILES = "'@FILES@'"
STAMPED = ('index.html', 'page.js', 'sw.js')


def build_site(source, site):
    names = sorted(os.listdir(source))
    for name in STAMPED:
        if name not in names:
            raise SystemExit(f'make_site.py: {source} has no {name}')
    contents = {}
    for name in names:
        path = os.path.join(source, name)
        if not os.path.isfile(path):
            raise SystemExit(f'make_site.py: {path} is not a file')
        with open(path, 'rb') as f:
            contents[name] = f.read()

    whole = hashlib.sha256()
    for name in names:
        whole.update(name.encode() + b'\0' + hashlib.sha256(contents[name]).digest())
    build = whole.hexdigest()[:16]

    for name in STAMPED:
        if BUILD.encode() not in contents[name]:
            raise SystemExit(f'make_site.py: {name} has no {BUILD}')
        contents[name] = contents[name].replace(BUILD.encode(), build.encode())
    digests = {name: hashlib.sha256(data).hexdigest()
               for name, data in contents.items() if name != 'sw.js'}
    if FILES.encode() not in contents['sw.js']:
        raise SystemExit(f'make_site.py: sw.js has no {FILES}')
    contents['sw.js'] = contents['sw.js'].replace(
        FILES.encode(), json.dumps(digests, indent=2, sort_keys=True).encode())

    # Written beside and then put in place, so that no folder ever holds
    # files of two builds.
    fresh = site.rstrip('/') + '.new'
    shutil.rmtree(fresh, ignore_errors=True)
    os.makedirs(fresh)
    for name, data in contents.items():
        with open(os.path.join(fresh, name), 'wb') as f:
            f.write(data)
    shutil.rmtree(site, ignore_errors=True)
    os.rename(fresh, site)
    return build


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    print(f'make_site.py: build {build_site(sys.argv[1], sys.argv[2])} in {sys.argv[2]}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
