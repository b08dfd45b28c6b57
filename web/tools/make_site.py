#!/usr/bin/env python3
"""Puts the web form's site together from its files: joins the page's script
from its modules, puts the page's sentences into the page and its script,
stamps the build's identifier into the page, its script and the service
worker, and the list of the site's files with their SHA-256 into the worker,
so that the worker caches exactly this build and a browser tells one build
from the next.

    make_site.py FILES SITE

FILES is a folder holding every file of the site as written (with their
placeholders), the page's script as the folder page/: its modules, the
list of them in their order (modules.txt) and the sentences (words.json).
SITE is made anew with the same files, page.js among them, stamped. The
identifier is a digest of all the files, so the same files always make the
same build and any change makes another."""

import hashlib
import html
import json
import os
import re
import shutil
import sys

BUILD = '@BUILD@'
FILES = "'@FILES@'"
STAMPED = ('index.html', 'page.js', 'sw.js')
SCRIPT = 'page'
WORDS = '@WORDS@'
WORD = re.compile(rb'@WORD:([a-z ]+)@')


def page_script(folder):
    """The page's script joined from its modules, and its sentences."""
    with open(os.path.join(folder, 'words.json'), encoding='utf-8') as f:
        words = json.load(f)
    parts = ["'use strict';\n(function () {\n"]
    with open(os.path.join(folder, 'modules.txt'), encoding='utf-8') as f:
        modules = [m.strip() for m in f if m.strip() and not m.startswith('#')]
    for module in modules:
        with open(os.path.join(folder, module), encoding='utf-8') as f:
            parts.append(f'// {module}\n' + f.read() + '\n')
    parts.append('})();\n')
    script = ''.join(parts)
    if WORDS not in script:
        raise SystemExit(f'make_site.py: the page\'s script in {folder} has no {WORDS}')
    script = script.replace(WORDS, json.dumps(words, ensure_ascii=False, indent=2))
    return script.encode('utf-8'), words


def put_words(page, words):
    """The page with each @WORD:name@ replaced by that sentence."""
    def word(match):
        name = match.group(1).decode()
        if name not in words:
            raise SystemExit(f'make_site.py: no sentence "{name}" for the page')
        return html.escape(words[name], quote=True).encode('utf-8')
    return WORD.sub(word, page)


def build_site(source, site):
    contents = {}
    words = None
    for name in sorted(os.listdir(source)):
        path = os.path.join(source, name)
        if name == SCRIPT and os.path.isdir(path):
            contents['page.js'], words = page_script(path)
            continue
        if not os.path.isfile(path):
            raise SystemExit(f'make_site.py: {path} is not a file')
        with open(path, 'rb') as f:
            contents[name] = f.read()
    for name in STAMPED:
        if name not in contents:
            raise SystemExit(f'make_site.py: {source} has no {name}')
    if words is not None:
        contents['index.html'] = put_words(contents['index.html'], words)
    names = sorted(contents)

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
