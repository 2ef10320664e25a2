#!/usr/bin/env bash
# Runs a command (its line follows) with the recording FILE gone, since a recorder only ever makes a new one.
# usage: fresh_recording.sh FILE COMMAND...
set -u
rm -f "$1"
shift
exec "$@"
