#!/usr/bin/env bash
# Runs a command in an empty home folder of its own (HOME and the XDG data,
# config and cache folders), removed afterwards: for tests that run a
# program or script directly rather than a test main (HermeticHome.h).
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/airstrafe-home-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
"$@"
