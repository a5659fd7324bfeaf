#!/usr/bin/env bash
# Builds the client and starts it in a window on a generated synthetic install folder. While the
# folder's login.cfg names the local test shard (the default), that shard is started on loopback
# beside the client and ends by itself once the client has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target qxclient qx_make_install qx_test_shard qx_stand_in_translator
install_dir="$PWD/build/demo-install"
registry=$(build/tools/qx_make_install "$install_dir")
# No translation program ships: the stand-in marks each text it is asked for as translated.
cp build/tests/qx_stand_in_translator "$install_dir/TranServ.exe"
test_shard_port=7775
login_server=$(grep -i -m 1 '^LoginServer=' "$install_dir/login.cfg" | cut -d= -f2- | tr -d '\r[:space:]' || true)
if [ "$login_server" = "127.0.0.1,$test_shard_port" ]; then
  # The client takes over this shell's process id (exec below); the shard watches it.
  build/tests/qx_test_shard --login-port "$test_shard_port" --game-port $((test_shard_port + 1)) --watch $$ &
fi
cd "$install_dir"
QX_REGISTRY_FILE="$registry" exec "$OLDPWD/build/qxclient"
