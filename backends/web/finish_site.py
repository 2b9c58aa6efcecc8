#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Finishes the web site the build made: writes into its service worker the SHA-256 of every
file the site serves and the build's name, a hash of them all, and puts a gzip and a brotli
copy beside each file that they make smaller, for servers that serve them.
Usage: finish_site.py SITE WORKER_TEMPLATE"""

import gzip
import hashlib
import json
import os
import sys

import brotli

COPIES = ('.gz', '.br')
WORKER = 'service_worker.js'


def site_files(site):
    files = []
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site)
            if not path.endswith(COPIES) and path != WORKER:
                files.append(path.replace(os.sep, '/'))
    return sorted(files)


def write_if_changed(path, data):
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                os.utime(path)
                return
    except FileNotFoundError:
        pass
    with open(path + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(path + '.tmp', path)


def main(site, template):
    files = site_files(site)
    digests = {}
    build = hashlib.sha256()
    for path in files:
        with open(os.path.join(site, path), 'rb') as f:
            digests[path] = hashlib.sha256(f.read()).hexdigest()
        build.update(path.encode() + b'\0' + bytes.fromhex(digests[path]))
    with open(template, encoding='utf-8') as f:
        worker = f.read()
    worker = worker.replace('@QUORVEL_BUILD@', build.hexdigest()[:16])
    worker = worker.replace('@QUORVEL_FILES@', json.dumps(digests))
    write_if_changed(os.path.join(site, WORKER), worker.encode('utf-8'))
    for path in files + [WORKER]:
        full = os.path.join(site, path)
        made = os.path.getmtime(full)
        if any(os.path.exists(full + c) for c in COPIES) and all(
                os.path.getmtime(full + c) >= made for c in COPIES if os.path.exists(full + c)):
            continue  # copies of this very file already
        with open(full, 'rb') as f:
            data = f.read()
        # No name and no time in the gzip header: the same file gives the same copy. A file
        # that is compressed already (the font, the icons) gets none: it would only grow.
        for copy, packed in (('.gz', gzip.compress(data, 9, mtime=0)),
                             ('.br', brotli.compress(data, quality=11))):
            if len(packed) < len(data):
                write_if_changed(full + copy, packed)
            elif os.path.exists(full + copy):
                os.remove(full + copy)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
