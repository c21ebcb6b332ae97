#!/usr/bin/env bash
# The wing check (wings_check.sh) on the source tree passes; on a small tree
# it names each breach: a Base file including a World header, an engine file
# including the game, a Base library linking a Screens one (a comment that
# names a library, and the engine's libraries, are no links), and fails.
# Usage: wings_test.sh ROOT WORK_DIR
set -u
root=${1:?usage: wings_test.sh ROOT WORK_DIR}
work=${2:?usage: wings_test.sh ROOT WORK_DIR}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail=0
passed=0
check() { # DESCRIPTION COMMAND...
    local d=$1
    shift
    if "$@"; then echo "ok: $d"; passed=$((passed + 1)); else echo "FAILED: $d"; fail=$((fail + 1)); fi
}

bash "$here/wings_check.sh" "$root" > "$work.tree.txt" 2>&1
status=$?
cat "$work.tree.txt"
check "the source tree keeps its wings" test "$status" -eq 0

rm -rf "$work"
mkdir -p "$work"/Support/{Base/Pool,Screens/Hud,World/Pickup} "$work/Quendle/q_files"
cat > "$work/Support/Base/CMakeLists.txt" <<'CMAKE'
dumkin_add_library(support_pool
  DIRS Support/Base/Pool
  LINK q_files # support_hud is named here only
       support_hud)
dumkin_add_library(support_gamestate DIRS Support/Base/GameState LINK q_files)
CMAKE
cat > "$work/Support/Screens/CMakeLists.txt" <<'CMAKE'
dumkin_add_library(support_hud
  DIRS Support/Screens/Hud
  LINK support_gamestate bravik_d3dengine q_files)
CMAKE
cat > "$work/Support/World/CMakeLists.txt" <<'CMAKE'
dumkin_add_library(support_pickup_type DIRS Support/World/Pickup LINK support_hud OBJECT)
CMAKE
printf '#include "Support/Base/Pool/Pool.h"\n#include "Support/World/Pickup/Pickup.h"\n' > "$work/Support/Base/Pool/Pool.cpp"
printf '#include "Support/Screens/Hud/Hud.h"\n' > "$work/Support/World/Pickup/Pickup.cpp"
printf '#include "q_types.h"\n  #include "Support/Base/Pool/Pool.h"\n' > "$work/Quendle/q_files/q_bad.h"
bash "$here/wings_check.sh" "$work" > "$work.bad.txt" 2>&1
status=$?
cat "$work.bad.txt"
check "the breaches fail the check (status $status)" test "$status" -eq 1
check "the Base file including a World header is named" \
    grep -qxF 'wings: Support/Base/Pool/Pool.cpp: line 2: includes a header of a wing above Support/Base:#include "Support/World/Pickup/Pickup.h"' "$work.bad.txt"
check "the engine header including the game is named" \
    grep -qxF 'wings: Quendle/q_files/q_bad.h: line 2: the engine includes the game or the program:  #include "Support/Base/Pool/Pool.h"' "$work.bad.txt"
check "the Base library linking the Screens one is named" \
    grep -qxF 'wings: Support/Base/CMakeLists.txt: support_pool (Base) links support_hud of the wing Screens above it' "$work.bad.txt"
check "nothing else is named (got $(grep -c '^wings: ' "$work.bad.txt") lines)" test "$(grep -c '^wings: ' "$work.bad.txt")" -eq 3
echo "$passed passed, $fail failed"
[ "$fail" -eq 0 ]
