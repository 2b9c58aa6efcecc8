#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The import stage's files for the same decoded samples, native and in the browser's build (run
# by node): the same bytes. Skipped (77) where the browser build or node is not there.
native=$1 web=$2 node=$3
if [ ! -f "$web" ] || [ -z "$node" ] || [ ! -x "$node" ]; then
    echo "skipped: missing the browser build's shaping_digest.js (scripts/build-web) or node"
    exit 77
fi
a=$("$native") || exit 1
b=$("$node" "$web") || exit 1
echo "$a"
if [ "$a" != "$b" ]; then
    echo "the browser's build made other bytes:"
    echo "$b"
    exit 1
fi
