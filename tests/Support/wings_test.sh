#!/usr/bin/env bash
# The wing check (wings_check.sh) on the source tree passes; on a small tree
# it names each breach: a Base file including a World header (by its path
# from the root, or by a relative path that climbs into the World wing), an
# engine file including the game (likewise), a Base library linking a Screens
# one (in its own LINK list, or in a plain target_link_libraries line of any
# keyword form), and fails. A comment that names a library, the engine's
# libraries, a relative include that stays in its wing or climbs down, and a
# link line that links down are no breaches.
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

# The work folder's parent may not exist yet (a fresh build tree runs this first).
mkdir -p "$(dirname "$work")"
bash "$here/wings_check.sh" "$root" > "$work.tree.txt" 2>&1
status=$?
cat "$work.tree.txt"
check "the source tree keeps its wings" test "$status" -eq 0

rm -rf "$work"
mkdir -p "$work"/Support/{Base/Pool,Base/GameState,Screens/Hud,World/Pickup} "$work/Quendle/q_files"
cat > "$work/Support/Base/CMakeLists.txt" <<'CMAKE'
dumkin_add_library(support_pool
  DIRS Support/Base/Pool
  LINK q_files # support_hud is named here only
       support_hud)
dumkin_add_library(support_gamestate DIRS Support/Base/GameState LINK q_files)
dumkin_add_library(support_savefile DIRS Support/Base/SaveFile LINK q_files)
dumkin_add_library(support_music DIRS Support/Base/Music LINK q_files)
dumkin_add_library(support_strings DIRS Support/Base/Strings LINK q_files)
target_link_libraries(support_gamestate support_hud)
target_link_libraries(support_savefile PUBLIC support_gamestate) # down its own wing
TARGET_LINK_LIBRARIES(support_savefile PRIVATE support_pickup_type)
target_link_libraries(support_music
  INTERFACE
    q_files
    support_hud)
target_link_libraries(support_strings PUBLIC q_files PRIVATE support_gamestate)
CMAKE
cat > "$work/Support/Screens/CMakeLists.txt" <<'CMAKE'
dumkin_add_library(support_hud
  DIRS Support/Screens/Hud
  LINK support_gamestate bravik_d3dengine q_files)
target_link_libraries(support_hud PUBLIC support_pool)
CMAKE
cat > "$work/Support/World/CMakeLists.txt" <<'CMAKE'
dumkin_add_library(support_pickup_type DIRS Support/World/Pickup LINK support_hud OBJECT)
# The pickup's library names the Base one: a link down, though this file is the World wing's.
target_link_libraries(support_pickup_type PRIVATE support_strings)
CMAKE
printf '#include "Support/Base/Pool/Pool.h"\n#include "Support/World/Pickup/Pickup.h"\n' > "$work/Support/Base/Pool/Pool.cpp"
printf '#include "Pool.h"\n#include "../GameState/GameState.h"\n#include "../../World/Pickup/Pickup.h"\n#  include <../../Screens/Hud/Hud.h>\n' > "$work/Support/Base/Pool/Pool.h"
printf '#include "Support/Base/../World/Pickup/Pickup.h"\n#include "../../../Apps/Tolvane/Main.h"\n' > "$work/Support/Base/GameState/GameState.h"
printf '#include "Support/Screens/Hud/Hud.h"\n#include "../../Base/Pool/Pool.h"\n' > "$work/Support/World/Pickup/Pickup.cpp"
printf '#include "q_types.h"\n  #include "Support/Base/Pool/Pool.h"\n#include "../../Support/Base/Pool/Pool.h"\n#include "../q_files/q_types.h"\n' > "$work/Quendle/q_files/q_bad.h"
bash "$here/wings_check.sh" "$work" > "$work.bad.txt" 2>&1
status=$?
cat "$work.bad.txt"
check "the breaches fail the check (status $status)" test "$status" -eq 1
# Each breach the check must name, one line each, as it names it.
expected=(
    'wings: Support/Base/Pool/Pool.cpp: line 2: includes a header of a wing above Support/Base:#include "Support/World/Pickup/Pickup.h"'
    'wings: Support/Base/Pool/Pool.h: line 3: includes a header of a wing above Support/Base:#include "../../World/Pickup/Pickup.h" (Support/World/Pickup/Pickup.h)'
    'wings: Support/Base/Pool/Pool.h: line 4: includes a header of a wing above Support/Base:#  include <../../Screens/Hud/Hud.h> (Support/Screens/Hud/Hud.h)'
    'wings: Support/Base/GameState/GameState.h: line 1: includes a header of a wing above Support/Base:#include "Support/Base/../World/Pickup/Pickup.h" (Support/World/Pickup/Pickup.h)'
    'wings: Support/Base/GameState/GameState.h: line 2: includes a header of a wing above Support/Base:#include "../../../Apps/Tolvane/Main.h" (Apps/Tolvane/Main.h)'
    'wings: Quendle/q_files/q_bad.h: line 2: the engine includes the game or the program:  #include "Support/Base/Pool/Pool.h"'
    'wings: Quendle/q_files/q_bad.h: line 3: the engine includes the game or the program:#include "../../Support/Base/Pool/Pool.h" (Support/Base/Pool/Pool.h)'
    'wings: Support/Base/CMakeLists.txt: support_pool (Base) links support_hud of the wing Screens above it'
    'wings: Support/Base/CMakeLists.txt: support_gamestate (Base) links support_hud of the wing Screens above it'
    'wings: Support/Base/CMakeLists.txt: support_savefile (Base) links support_pickup_type of the wing World above it'
    'wings: Support/Base/CMakeLists.txt: support_music (Base) links support_hud of the wing Screens above it'
)
for line in "${expected[@]}"; do
    check "named: ${line#wings: }" grep -qxF "$line" "$work.bad.txt"
done
check "nothing else is named (got $(grep -c '^wings: ' "$work.bad.txt") lines)" \
    test "$(grep -c '^wings: ' "$work.bad.txt")" -eq "${#expected[@]}"
echo "$passed passed, $fail failed"
[ "$fail" -eq 0 ]
