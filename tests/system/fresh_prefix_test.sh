#!/usr/bin/env bash
# fresh_prefix_test.sh PROGRAM WIDTH: in a Wine prefix of that width (win32 or win64) that nothing
# has used yet, zelto-encode --list loads both modules and leaves no settings key behind.
set -euo pipefail
program=$1 width=$2
prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEARCH=$width WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml,winegstreamer=;winedbg.exe,winemenubuilder.exe=d'
trap 'wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT

wineboot -i >/dev/null 2>&1
profiles=$(wine "$program" --list | wc -l)
if ((profiles < 74)); then
    echo "--list gave $profiles lines, not the 74 profiles" >&2
    exit 1
fi
if ! wine reg query 'HKCU\Software\Wine' >/dev/null 2>&1; then
    echo "reg query does not see the prefix's keys" >&2
    exit 1
fi
if wine reg query 'HKCU\Software\ZeltoDigital' >/dev/null 2>&1; then
    echo "--list created HKCU\\Software\\ZeltoDigital" >&2
    exit 1
fi
