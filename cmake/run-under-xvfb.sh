#!/bin/sh
# run-under-xvfb.sh <xvfb-run> <screen: WxH, or "default"> <program> [arguments...]
# Runs a window test program on an X display of its own. xvfb-run keeps its
# authority file under $TMPDIR and hands that path to Xvfb unquoted, so a TMPDIR with
# a space would fail every test before it starts: xvfb-run gets /tmp, and the program
# the TMPDIR it was given.
xvfb_run=$1
screen=$2
shift 2
if [ -n "${TMPDIR+set}" ]; then
    set -- env "TMPDIR=$TMPDIR" "$@"
fi
if [ "$screen" != default ]; then
    set -- -s "-screen 0 ${screen}x24" "$@"
fi
exec env TMPDIR=/tmp "$xvfb_run" -a "$@"
