#!/usr/bin/env bash
# Downloads packages of Debian's next release (trixie) without touching the system's apt sources:
# a private apt configuration points at the same archive the machine already uses, the packages are
# fetched with `apt-get download` and unpacked with `dpkg -x` into a project-local folder.
#   usage: Tools/fetch-trixie-packages.sh DEST PACKAGE...
set -euo pipefail
dest=$(realpath -m "$1"); shift
[ $# -gt 0 ] || { echo "usage: $0 DEST PACKAGE..." >&2; exit 2; }

stamp="$dest/.fetched"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then exit 0; fi

# The archive address: the first Debian URI of the machine's own apt sources.
archive=$(grep -rhoE '^(URIs:|deb)[[:space:]]+[a-z]+://[^[:space:]]+' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null \
  | awk '{print $2}' | grep -E '/debian/?$' | head -n 1 || true)
[ -n "$archive" ] || { echo "no Debian archive found in the machine's apt sources" >&2; exit 1; }

work="$dest/.apt"
rm -rf "$work"; mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/etc/preferences.d" "$dest/debs"
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive trixie main" > "$work/etc/sources.list"
aptopts=(-o Dir::Etc::SourceList="$work/etc/sources.list" -o Dir::Etc::SourceParts=/dev/null
         -o Dir::Etc::Preferences="$work/etc/preferences" -o Dir::Etc::PreferencesParts="$work/etc/preferences.d"
         -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Dir::State::status=/dev/null
         -o APT::Architecture=amd64 -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${aptopts[@]}" -qq update
( cd "$dest/debs" && apt-get "${aptopts[@]}" -qq download "$@" )
for deb in "$dest"/debs/*.deb; do dpkg -x "$deb" "$dest/root"; done
rm -rf "$work"
echo "$*" > "$stamp"
