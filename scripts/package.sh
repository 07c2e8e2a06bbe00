#!/usr/bin/env bash
# Sets up a fresh Debian machine and makes the Debian package build/tavirel_<version>_<arch>.deb
# from a release build of its own (build-package/: no tests, no benchmarks), compiled with
# Debian's hardening flags. Install it with: sudo apt install ./build/tavirel_*.deb (as root:
# apt install ./build/tavirel_*.deb)
# KALIMO_EXTERNAL_DATA=<a build tree> takes that tree's speech data instead of building it
# again (about ten minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what building needs: no test toolchain (scripts/install-deps.sh without --package).
bash scripts/install-deps.sh --package

# The flags Debian builds its packages with, every hardening feature on; CMake takes no
# CPPFLAGS, so the preprocessor's (_FORTIFY_SOURCE) go with the compiler's.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"

# A tree that took another's data and now builds its own must not build it into the other's.
if [ -z "${KALIMO_EXTERNAL_DATA:-}" ] && [ -L build-package/share ]; then rm build-package/share; fi
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALIMO_TESTS=OFF -DKALIMO_BENCH=OFF \
  -DKALIMO_EXTERNAL_DATA="${KALIMO_EXTERNAL_DATA:-}"
cmake --build build-package -j"$(nproc)"
cpack --config build-package/CPackConfig.cmake -B build-package/package
mkdir -p build
rm -f build/tavirel_*.deb  # an older version beside it would be installed too
cp build-package/package/tavirel_*.deb build/
ls -l build/tavirel_*.deb
