#!/usr/bin/env bash
# Runs the keyring test against a real gnome-keyring in private D-Bus
# sessions, in a throw-away home folder.
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
# No display: with one, the keyring may open a password prompt and wait.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME/.local/share/keyrings" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

with_keyring() {
  # The daemon runs in the foreground of a background job, with its output
  # away from ours, so it can be stopped and never holds the test's pipes.
  dbus-run-session -- bash -c '
    printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    daemon=$!
    for _ in $(seq 50); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "true" && break
      sleep 0.1
    done
    status=0
    "$@" || status=$?
    kill $daemon 2>/dev/null || true
    wait $daemon 2>/dev/null || true
    exit $status' _ "$@" </dev/null
}

with_keyring env OMBLA_KEYRING_PHASE=write "$bin" --gtest_filter='Keyring.*'
# A new daemon on the same keyring file: the token came from the disk.
with_keyring env OMBLA_KEYRING_PHASE=read "$bin" --gtest_filter='Keyring.*'
dbus-run-session -- env OMBLA_KEYRING_PHASE=none "$bin" --gtest_filter='Keyring.*' </dev/null

# The keyring file is encrypted; no other file may hold the token.
for secret in tok-keyring-secret-7f3a trip-pass-secret-91c2 box-token-secret-4d1e \
    couch-profile-secret-5b2e couch-legacy-secret-8c1d; do
  if grep -rqs "$secret" "$HOME" 2>/dev/null; then
    echo "a credential was written to a plain file" >&2
    exit 1
  fi
done
echo "keyring: all phases passed"
