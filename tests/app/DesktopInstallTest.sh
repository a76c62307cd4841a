#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what the desktop sees there: the program,
# the samples, the desktop entry, and the .stm file type after the MIME database is updated.
# Usage: DesktopInstallTest.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/Morvane3 bin/stmtool share/applications/morvane3.desktop share/mime/packages/morvane3.xml \
         share/morvane3/samples/Wiper.stm share/morvane3/samples/CrankRocker.stm \
         share/morvane3/samples/ClosingChain.stm share/morvane3/samples/DeadPoint.stm; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
[ ! -e "$prefix/bin/Wiper.stm" ] || fail "samples installed beside the program"

desktop-file-validate "$prefix/share/applications/morvane3.desktop" || fail "desktop entry not valid"
grep -qx 'MimeType=application/x-morvane-linkage;' "$prefix/share/applications/morvane3.desktop" || fail "no MimeType"
grep -qx 'Exec=Morvane3 %f' "$prefix/share/applications/morvane3.desktop" || fail "Exec takes no file"

update-mime-database "$prefix/share/mime" 2>/dev/null
work="$prefix/work"
mkdir -p "$work" "$prefix/home"
"$prefix/bin/stmtool" default "$work/saved.stm"
printf 'Not a linkage at all\n' >"$work/x.stm"
# Only the temporary prefix and the system's own database, no user's.
export XDG_DATA_HOME="$prefix/home" XDG_DATA_DIRS="$prefix/share:/usr/share"
check() {  # FILE EXPECTED: gio and xdg-mime both
  local got
  got=$(gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$2" ] || fail "gio types $1 as '$got', not '$2'"
  got=$(xdg-mime query filetype "$1")
  [ "$got" = "$2" ] || fail "xdg-mime types $1 as '$got', not '$2'"
}
check "$work/saved.stm" application/x-morvane-linkage
check "$prefix/share/morvane3/samples/Wiper.stm" application/x-morvane-linkage
# A file of the other format version is typed by its header too.
printf '\002\000\000\000V2\000\000\000\000' >"$work/v2.stm"
check "$work/v2.stm" application/x-morvane-linkage
got=$(gio info -a standard::content-type "$work/x.stm" | sed -n 's/^ *standard::content-type: //p')
[ "$got" != application/x-morvane-linkage ] || fail "a non-linkage x.stm is typed as a linkage"

"$prefix/bin/Morvane3" --version | grep -q '^Morvane3 ' || fail "installed program does not answer --version"
echo "PASS"
