#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tavirel needs; with
# --package, only those that building the program and its Debian package needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

# What building the program and its Debian package needs (scripts/package.sh installs only
# these, with --package).
BUILD_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # libraries of the program
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  libespeak-ng-dev espeak-ng-data libspeechd-dev
  nlohmann-json3-dev libssl-dev ca-certificates
  libcurl4-openssl-dev libxml2-dev libsimdjson-dev
  # Unicode properties: the script of a letter, the base letter under its marks
  libicu-dev
  # the Brazilian-Portuguese names of emoji and symbols, made into a table at build time
  unicode-cldr-core
  # braille displays: BRLTTY's client library
  libbrlapi-dev
  # navelo: PDF reading (poppler) and the recognition of scanned pages (tesseract)
  libpoppler-glib-dev libpoppler-cpp-dev libtesseract-dev
  # the manual pages and the guide (cmark: the guide's HTML), the Debian package
  cmark dpkg-dev
)
# What running every test and check adds.
TEST_PACKAGES=(
  clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  # the speech service behind engine types 5 and 54 (tests run a private server of it)
  speech-dispatcher speech-dispatcher-espeak-ng
  # BRLTTY itself for the end-to-end tests
  brltty
  # desktop integration used at run time
  xdg-utils
  # navelo: the browser engine for pages drawn by scripts, the recognition of scanned pages
  chromium-headless-shell tesseract-ocr-por
  # tests: encrypted PDFs are made with qpdf
  qpdf
  # the manual pages read back, the package's check
  groff-base man-db lintian
  # end-to-end and data tests (a private sound server whose null sink is recorded)
  tmux xvfb xdotool x11-utils imagemagick sox wbrazilian openssl python3
  pulseaudio pulseaudio-utils
)

PACKAGES=("${BUILD_PACKAGES[@]}")
if [ "${1:-}" != "--package" ]; then PACKAGES+=("${TEST_PACKAGES[@]}"); fi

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
