#!/bin/sh
# Runs the page tests: the page start-up script in headless Debian Chromium
# against the local HTTPS test site. Exits non-zero when a test fails.
set -eu
cd "$(dirname "$0")"

if [ ! -x /usr/bin/chromium ]; then
    echo "run.sh: /usr/bin/chromium is missing (Debian package chromium)" >&2
    exit 1
fi
if [ ! -d node_modules/playwright-core ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi

# One file at a time: each starts its own site and browser, and the machine is small.
exec node --test --test-concurrency=1 ./*.test.mjs
