#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a copy of the tree and checks it with lintian.
#
#   scripts/package.sh [DIR]     (default build-deb)
#
# dpkg-buildpackage writes its results beside the source folder, so the source is copied
# (tracked and new files, not what git ignores) to DIR/korvane-VERSION and the .deb, .changes
# and .buildinfo land in DIR, never in the tree. DEB_BUILD_OPTIONS is passed on (nocheck: the
# tests are neither built nor run). Fails when the build fails, lintian reports an error or a
# warning, or a program unpacked from the .deb does not answer --help and --version
# (tests/install/deb_test.sh: it runs here, on the package just built from this tree, rather
# than as a ctest that would find whatever older .deb lay in the folder).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-deb}
version=$(dpkg-parsechangelog -S Version)
src=$dir/korvane-$version
rm -rf "$src" "$dir"/korvane_"$version"_*
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # A file deleted in the work tree is left out, as the tree is.
  git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$src"
else
  tar --exclude='./build*' -cf - . | tar -xf - -C "$src"
fi
(cd "$src" && dpkg-buildpackage -b -us -uc)
changes=$(ls "$dir"/korvane_"$version"_*.changes)
deb=$dir/korvane_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
lintian -I -E --pedantic --fail-on error,warning "$dir"/korvane_"$version"_*.deb "$changes"
bash tests/install/deb_test.sh "$deb"
echo "package: $deb"
