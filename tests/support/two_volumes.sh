#!/bin/sh
# usage: two_volumes.sh PROGRAM [ARGS...]
# Runs PROGRAM with OMBLA_TEST_VOLUME_A and OMBLA_TEST_VOLUME_B naming two
# fresh tmpfs mounts, made in a user and mount namespace of its own so that
# nothing outside sees them and they vanish with the program. Where the
# system refuses such a namespace, PROGRAM runs without the two names and
# its cases that need them print a skip.
base=$(mktemp -d "${TMPDIR:-/tmp}/ombla-volumes.XXXXXX") || exit 1
mkdir -p "$base/a" "$base/b"
trap 'rm -rf "$base"' EXIT
if unshare --user --map-root-user --mount true 2>/dev/null; then
  unshare --user --map-root-user --mount sh -c '
    base=$1; shift
    mount -t tmpfs -o size=4g ombla-a "$base/a" && mount -t tmpfs -o size=4g ombla-b "$base/b" || exit 97
    OMBLA_TEST_VOLUME_A=$base/a OMBLA_TEST_VOLUME_B=$base/b exec "$@"' sh "$base" "$@"
  rc=$?
  [ $rc -ne 97 ] && exit $rc
fi
echo "two_volumes.sh: no user and mount namespace with tmpfs here; running without two volumes" >&2
"$@"
