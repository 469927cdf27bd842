#!/usr/bin/env bash
# Publishes a signed release on a project server whose document root is at hand (on the server, or a mounted copy):
# the archive and its signature first, the version text last, so that no player is offered a version whose archive
# is not there yet. Each file takes its place whole (copied beside it, then renamed).
#   publish-release.sh VERSION CRVLinux.zip DOCUMENT_ROOT
# The signature is expected beside the archive (CRVLinux.zip.sig, made by crv-sign sign).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 VERSION CRVLinux.zip DOCUMENT_ROOT" >&2; exit 2; }
version=$1 archive=$2 root=$3
[ -n "$version" ] || { echo "the version text is empty" >&2; exit 2; }
[ -f "$archive" ] && [ -f "$archive.sig" ] || { echo "need $archive and $archive.sig" >&2; exit 1; }
[ -d "$root/projects" ] || { echo "$root has no projects/ folder: is it the server's public/ folder?" >&2; exit 1; }
mkdir -p "$root/softs"
place() {   # place SOURCE TARGET (-T: a folder in the way is an error, not a place to put the file in)
    cp -T "$1" "$2.publishing"
    mv -fT "$2.publishing" "$2"
}
place "$archive" "$root/softs/CRVLinux.zip"
place "$archive.sig" "$root/softs/CRVLinux.zip.sig"
printf '%s' "$version" > "$root/projects/CRVversion.txt.publishing"
mv -fT "$root/projects/CRVversion.txt.publishing" "$root/projects/CRVversion.txt"
echo "published $version"
