#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tavirel needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries of the program
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  libespeak-ng-dev espeak-ng-data libspeechd-dev
  # the speech service behind engine types 5 and 54 (tests run a private server of it)
  speech-dispatcher speech-dispatcher-espeak-ng
  nlohmann-json3-dev libssl-dev ca-certificates
  libcurl4-openssl-dev libxml2-dev libsimdjson-dev
  # Unicode properties: the script of a letter, the base letter under its marks
  libicu-dev
  # the Brazilian-Portuguese names of emoji and symbols, made into a table at build time
  unicode-cldr-core
  # braille displays: BRLTTY's client library; BRLTTY itself for the end-to-end tests
  libbrlapi-dev brltty
  # desktop integration used at run time
  xdg-utils
  # the manual pages and the guide (cmark: the guide's HTML), the Debian package and its check
  cmark groff-base man-db dpkg-dev lintian
  # end-to-end and data tests (a private sound server whose null sink is recorded)
  tmux xvfb xdotool x11-utils imagemagick sox wbrazilian openssl python3
  pulseaudio pulseaudio-utils
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
