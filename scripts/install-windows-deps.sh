#!/usr/bin/env bash
# Installs the Debian packages that the Windows cross build and its tests need, when they are missing:
# MinGW-w64 for both word sizes (posix thread model, for std::mutex), Wine with its 32-bit half, and the
# header-only TOML parser that the simulated drivers read bench files with (the cross builds include the
# same headers).
set -eu
packages="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
          wine wine64 wine32:i386 libtomlplusplus-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing Debian packages:$missing"
sudo=""
[ "$(id -u)" != 0 ] && sudo=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq || true
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
