#!/bin/sh
# Says MESSAGE on a line of its own, then runs COMMAND in its place.
#   Say.sh MESSAGE COMMAND [ARGUMENT...]
echo "$1"
shift
exec "$@"
