#!/usr/bin/env bash
# cmake --install into a temporary prefix: the files a desktop app needs are there and pass
# desktop-file-validate and appstreamcli; the installed glimmerbar answers --version, --help and
# an unknown option without a display, and --version also while another instance runs, while a
# second --headless fails with the status that the systemd unit does not restart on.
set -u
build_dir="$1"
version="$2"
app_id="$3"

# The failure counter, and the app driver for the checks beside a running instance.
source "$(dirname "$0")/../lib/harness.sh"

work=$(mktemp -d /tmp/glimmerbar-install-XXXXXX)
prefix="$work/prefix"
if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# --- The installed files -----------------------------------------------------------
share="$prefix/share"
for f in bin/glimmerbar bin/glimmerbar-sim; do
  [ -x "$prefix/$f" ] || fail "$f missing or not executable"
done
for f in "applications/$app_id.desktop" \
         "icons/hicolor/scalable/apps/$app_id.svg" \
         "icons/hicolor/256x256/apps/$app_id.png" \
         "metainfo/$app_id.metainfo.xml" \
         doc/glimmerbar/LICENSE.txt doc/glimmerbar/OFL.txt doc/glimmerbar/README.md \
         man/man1/glimmerbar.1 systemd/user/glimmerbar.service; do
  [ -s "$share/$f" ] || fail "share/$f missing or empty"
done
# Nothing lands beside bin/ and share/ (no framework files, headers or libraries).
top=$(cd "$prefix" && ls -A | tr '\n' ' ')
[ "$top" = "bin share " ] || fail "the prefix holds '$top', expected only bin and share"

desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$app_id" "$share/applications/$app_id.desktop" || fail "desktop entry's icon is not $app_id"
grep -qx "Exec=glimmerbar" "$share/applications/$app_id.desktop" || fail "desktop entry does not run glimmerbar"

appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<id>$app_id</id>" "$share/metainfo/$app_id.metainfo.xml" || fail "metainfo id is not $app_id"
grep -q "<release version=\"$version\"" "$share/metainfo/$app_id.metainfo.xml" || fail "metainfo lacks release $version"
grep -q "<screenshot type=\"default\">" "$share/metainfo/$app_id.metainfo.xml" || fail "metainfo lacks a screenshot"

size=$(identify -format '%wx%h' "$share/icons/hicolor/256x256/apps/$app_id.png" 2>&1)
[ "$size" = "256x256" ] || fail "PNG icon is '$size', expected 256x256"

grep -q "^\.TH GLIMMERBAR 1 .*\"Glimmerbar $version\"" "$share/man/man1/glimmerbar.1" || fail "man page header lacks version $version"
if command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -Tutf8 -ww -z "$share/man/man1/glimmerbar.1" 2>&1)
  [ -z "$warnings" ] || fail "man page: $warnings"
fi

# The systemd user unit runs this prefix's command window-less, and systemd accepts it.
unit="$share/systemd/user/glimmerbar.service"
grep -qx "ExecStart=$prefix/bin/glimmerbar --headless" "$unit" || fail "the unit's ExecStart is $(grep ExecStart "$unit")"
grep -qx "Restart=on-failure" "$unit" || fail "the unit does not restart on failure"
no_restart=$(sed -n 's/^RestartPreventExitStatus=//p' "$unit")
[ -n "$no_restart" ] || fail "the unit lists no RestartPreventExitStatus"
if command -v systemd-analyze >/dev/null 2>&1; then
  # Its Documentation= names the man page, which systemd looks up: in this prefix.
  verdict=$(MANPATH="$share/man" systemd-analyze verify "$unit" 2>&1)
  [ -z "$verdict" ] || fail "systemd-analyze verify: $verdict"
else
  fail "systemd-analyze is missing"
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
cmp -s "$root/README.md" "$share/doc/glimmerbar/README.md" || fail "installed README differs from the source's"
cmp -s "$root/resources/LICENSE.txt" "$share/doc/glimmerbar/LICENSE.txt" || fail "installed licence differs"

# --- The command line, with no display ------------------------------------------------
# Runs the installed glimmerbar with no display and a fresh HOME; sets out, err and status.
run_headless() {
  local home
  home=$(mktemp -d "$work/home-XXXXXX")
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" timeout 20 "$prefix/bin/glimmerbar" "$@" \
    >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  [ -z "$(ls -A "$home")" ] || fail "glimmerbar $* wrote into HOME: $(ls -A "$home" | tr '\n' ' ')"
}

check_version() {
  [ "$status" -eq 0 ] || fail "--version $1: exit status $status"
  [ "$out" = "Glimmerbar $version" ] || fail "--version $1 printed '$out'"
  [ -z "$err" ] || fail "--version $1 wrote to stderr: $err"
}

check_help() {
  [ "$status" -eq 0 ] || fail "--help $1: exit status $status"
  for expected in "Usage: glimmerbar" "--help" "--version" "--headless" "--list-devices" \
                  "/.config/Lumigrid/Lumigrid.log" \
                  "/.Lumigrid/Lumigrid.settings" "/.Lumigrid/Lumigrid.mcu" \
                  "$prefix/share/doc/glimmerbar/README.md"; do
    grep -qF -- "$expected" <<<"$out" || fail "--help $1 does not mention $expected"
  done
  [ -z "$err" ] || fail "--help $1 wrote to stderr: $err"
}

run_headless --version
check_version "without a display"
run_headless --help
check_help "without a display"

# Started through PATH, from elsewhere, it still finds its README beside itself.
via_path=$(cd "$work" && env -u DISPLAY HOME="$work" PATH="$prefix/bin:$PATH" glimmerbar --help 2>&1)
grep -qF "README             $prefix/share/doc/glimmerbar/README.md" <<<"$via_path" ||
  fail "--help through PATH names the README as: $(grep README <<<"$via_path")"

run_headless --no-such-option
[ "$status" -eq 2 ] || fail "unknown option: exit status $status, expected 2"
[ -z "$out" ] || fail "unknown option wrote to stdout: $out"
grep -qF -- "--no-such-option" <<<"$err" || fail "unknown option not named on stderr"
grep -qF "Usage: glimmerbar" <<<"$err" || fail "unknown option: no usage on stderr"

# --- While another instance runs (needs the test display) -------------------------------
if [ -n "${DISPLAY:-}" ]; then
  app="$prefix/bin/glimmerbar"
  if start_app; then
    run_headless --version
    check_version "while another instance runs"
    run_headless --help
    check_help "while another instance runs"
    kill -0 "$pid" 2>/dev/null || fail "the running instance ended when asked for --version"

    # A second window-less start fails with the status that the unit does not restart on.
    run_headless --headless
    [ "$status" -eq "$no_restart" ] || fail "second --headless: exit status $status, the unit's RestartPreventExitStatus is $no_restart"
    grep -qF "already runs as process $pid" <<<"$err" || fail "second --headless: stderr is '$err'"

    # The window carries the app icon: _NET_WM_ICON starts with the picture's width and height.
    icon=$(xprop -id "$window" -f _NET_WM_ICON 32c -len 64 _NET_WM_ICON 2>&1)
    [[ "$icon" =~ ^"_NET_WM_ICON(CARDINAL) = 256, 256," ]] || fail "window icon: $icon"
    stop_app
    rm -rf "$HOME"
  fi
else
  echo "no DISPLAY: skipping the checks beside a running instance"
fi

rm -rf "$work"
[ "$failures" -eq 0 ] && echo "install: all checks passed"
exit $((failures > 0))
