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
# xvfb-run's own screen unless another is asked for. -noreset: by default the server
# resets when its last client leaves, and a program that connects again while it does
# (a test per connection, on a busy machine) is turned away.
if [ "$screen" = default ]; then
    screen=1280x1024
fi
set -- -s "-noreset -screen 0 ${screen}x24" "$@"
exec env TMPDIR=/tmp "$xvfb_run" -a "$@"
