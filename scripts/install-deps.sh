#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
set -eu
# libtomlplusplus-dev: the header-only TOML parser of the simulators' bench files.
# libjfreesvg-java: the demo writes each plot as SVG beside its PNG. pkg-config: the installed tree's test
# builds the C examples as a client of the simulated libraries would. maven and its plugins: the guide's
# Maven set-up runs with Debian's Maven, resolving from Debian's own Maven repository.
packages="cmake g++ make binutils openjdk-17-jdk-headless junit5 libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core libjfreechart-java libjfreesvg-java clang libclang-rt-14-dev valgrind python3-pyvisa libtomlplusplus-dev pkg-config maven libsurefire-java libmaven-compiler-plugin-java libmaven-resources-plugin-java"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing Debian packages:$missing"
sudo=""
[ "$(id -u)" != 0 ] && sudo=sudo
$sudo apt-get update -qq || true
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
