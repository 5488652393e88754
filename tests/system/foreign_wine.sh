#!/bin/sh
# foreign_wine.sh [--alone NAME] WIDTH PROGRAM [ARGS...]: runs a Windows program the way a user's
# machine would: in a Wine prefix of its own for WIDTH (win32 or win64), with Wine's GStreamer
# filters, where the two modules beside PROGRAM are registered with regsvr32. Arguments that begin
# with / are paths of this machine, and reach the program as paths of drive Z:.
# With --alone, the prefix is the one called NAME, and the run has it to itself: no other run
# registers other modules there until this one ends.
set -eu
name=foreign alone=false
if [ "$1" = --alone ]; then
    name=$2 alone=true
    shift 2
fi
width=$1 program=$2
shift 2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zelto
export WINEPREFIX="$cache/wine-$name-$width" WINEARCH="$width" WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d'

windows_path() { printf 'Z:%s' "$1" | sed 's,/,\\,g'; }

mkdir -p "$cache"
exec 9>"$WINEPREFIX.lock"
flock 9
# One server for all the runs of a test suite, as a new one takes seconds to start. It outlives
# this run, so it keeps none of the files that the caller may wait on open: no lock, no output.
serve() {
    (
        for fd in $(ls /proc/self/fd); do
            [ "$fd" -le 2 ] || eval "exec $fd>&-"
        done 2>/dev/null
        exec wineserver -p30
    ) </dev/null >/dev/null 2>&1 || true
}
# A prefix made before the Wine packages last changed can start no program: make it again.
made=$WINEPREFIX/made
for list in /var/lib/dpkg/info/*wine*.list; do
    if [ ! -e "$made" ] || [ "$list" -nt "$made" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        serve
        wine wineboot --init >/dev/null 2>&1
        touch "$made"
        break
    fi
done
serve
folder=$(dirname "$program")
modules=$(ls -l --time-style=+%s.%N "$folder/ZeltoDigital.dll" "$folder/ZeltoCompanion.dll")
if [ "$modules" != "$(cat "$WINEPREFIX/registered" 2>/dev/null)" ]; then
    for module in ZeltoDigital ZeltoCompanion; do
        wine regsvr32 /s "$(windows_path "$folder/$module.dll")" ||
            { echo "foreign_wine.sh: regsvr32 $module.dll failed" >&2; exit 1; }
    done
    printf '%s' "$modules" >"$WINEPREFIX/registered"
fi

for argument; do
    shift
    case $argument in
    /*) set -- "$@" "$(windows_path "$argument")" ;;
    *) set -- "$@" "$argument" ;;
    esac
done
if $alone; then
    # The lock stays here; the program and whatever Wine starts for it do not hold it.
    status=0
    wine "$program" "$@" 9>&- || status=$?
    exit $status
fi
exec 9>&-
exec wine "$program" "$@"
