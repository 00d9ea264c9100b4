#!/bin/sh
# Installs the .deb with apt-get, runs the installed client once against the local
# stand-in game site, and removes the package again. It changes the machine (as root),
# so CI runs it as a step of its own, not from ctest.
#
#   packaging/test_deb_install.sh [PACKAGE.deb]
#
# Without an argument it packs build-pkg/quillabront_<version>_<arch>.deb first
# (configuring a Release build in build-pkg when that folder is not configured yet).
set -eu
cd "$(dirname "$0")/.."

if [ "$(id -u)" != 0 ]; then
    echo "$0: run it as root: it installs and removes a package" >&2
    exit 2
fi
if dpkg-query -W -f '${Status}' quillabront 2>/dev/null | grep -q 'ok installed'; then
    echo "$0: quillabront is already installed here; this test would remove it, so it stops" >&2
    exit 2
fi

if [ "$#" -ge 1 ]; then
    deb=$1
else
    if [ ! -f build-pkg/CMakeCache.txt ]; then
        cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLABRONT_BUILD_TESTS=OFF
    fi
    cmake --build build-pkg --target quillabront
    (cd build-pkg && cpack -G DEB)
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-pkg/CMakeCache.txt)
    deb=build-pkg/quillabront_${version}_$(dpkg --print-architecture).deb
fi
if [ ! -f "$deb" ]; then
    echo "$0: no such package: $deb" >&2
    exit 2
fi
deb=$(realpath "$deb")

echo "== apt-get install $deb"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$deb"
# From here on the package goes again, whatever happens.
trap 'apt-get remove -y -q quillabront >/dev/null 2>&1 || true' EXIT

dpkg-query -W -f '${Status}\n' quillabront | grep -qx 'install ok installed'
for path in /usr/bin/quillabront /usr/share/applications/com.quillabront.desktop.desktop \
            /usr/share/metainfo/com.quillabront.desktop.metainfo.xml \
            /usr/share/icons/hicolor/256x256/apps/com.quillabront.desktop.png; do
    dpkg -S "$path" >/dev/null
done

echo "== the installed client"
QUILLABRONT_CLIENT=/usr/bin/quillabront /usr/bin/python3 packaging/test_installed_client.py

echo "== apt-get remove quillabront"
apt-get remove -y -q quillabront
trap - EXIT
if dpkg-query -W -f '${Status}' quillabront 2>/dev/null | grep -q 'ok installed'; then
    echo "$0: quillabront is still installed after apt-get remove" >&2
    exit 1
fi
for path in /usr/bin/quillabront /usr/share/applications/com.quillabront.desktop.desktop; do
    if [ -e "$path" ]; then
        echo "$0: $path is still there after apt-get remove" >&2
        exit 1
    fi
done
echo "== installed, ran and removed: ok"
