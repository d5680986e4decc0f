#!/usr/bin/env bash
# The machine in a real headless browser against the native program
# (page_test.mjs): $1 is the native program, QUAFFOMAT_WEB_SITE the built page
# (bash scripts/web.sh --build-only makes build-web/site).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/shelltest.sh"
site="${QUAFFOMAT_WEB_SITE:-}"
if [ -z "$site" ] || [ ! -f "$site/quaffomat.wasm" ]; then
  fail "no page built in '${site}' (bash scripts/web.sh --build-only builds build-web/site)"
  exit 1
fi
node "$here/page_test.mjs" "$1" "$site" "$work" || failures=$((failures + 1))
[ "$failures" -eq 0 ]
