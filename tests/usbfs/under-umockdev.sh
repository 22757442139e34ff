#!/bin/sh
# Runs a test program under umockdev's preload (libumockdev-preload), which
# then comes before the address sanitizer's runtime; ASan is told not to
# insist on being first.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" exec umockdev-wrapper "$@"
