#!/usr/bin/env bash
# Builds the client and starts it in a window on a generated synthetic install folder.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target qxclient qx_make_install
install_dir="$PWD/build/demo-install"
registry=$(build/tools/qx_make_install "$install_dir")
cd "$install_dir"
QX_REGISTRY_FILE="$registry" exec "$OLDPWD/build/qxclient"
