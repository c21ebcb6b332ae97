#!/usr/bin/env bash
# The build's layers kept: the engine (Quendle) includes nothing of the game,
# the game (Support) nothing of the program (Apps), and each wing of Support
# (Base, ObjectCore, Characters, Render, Screens, World, NPC, Story, bottom
# to top) neither includes a header of a wing above its own nor links one of
# its libraries. Every breach is one line naming the file (and the line) or
# the library; any fails the check (exit status 1).
# Usage: wings_check.sh ROOT
set -u
root=${1:?usage: wings_check.sh ROOT}
cd "$root" || exit 2
wings=(Base ObjectCore Characters Render Screens World NPC Story)
fail=0

# Includes: every #include "Quendle|Support|Apps/..." of a source or header
# against its own folder's place.
for ((i = 0; i < ${#wings[@]}; i++)); do
    [ -d "Support/${wings[i]}" ] || continue
    above=$(IFS='|'; echo "${wings[*]:i+1}")
    pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](Apps/${above:+|Support/($above)/})"
    while IFS= read -r hit; do
        echo "wings: ${hit%%:*}: line $(cut -d: -f2 <<< "$hit"): includes a header of a wing above Support/${wings[i]}:$(cut -d: -f3- <<< "$hit")"
        fail=1
    done < <(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "Support/${wings[i]}")
done
if [ -d Quendle ]; then
    while IFS= read -r hit; do
        echo "wings: ${hit%%:*}: line $(cut -d: -f2 <<< "$hit"): the engine includes the game or the program:$(cut -d: -f3- <<< "$hit")"
        fail=1
    done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](Support|Apps)/' Quendle)
fi

# Links: each library a wing's CMakeLists.txt makes (dumkin_add_library), and
# every library it links (LINK and PRIVATE_LINK) that another wing above
# makes. Libraries no wing makes (the engine's) sit below them all.
declare -A wing_of
lists() { # WING: the wing's libraries and their links, one "LIB LINKED..." line each
    awk '
        { sub(/#.*/, "") }
        /dumkin_add_library[[:space:]]*\(/ { inside = 1; sub(/.*dumkin_add_library[[:space:]]*\(/, ""); line = "" }
        inside {
            done = index($0, ")") > 0
            sub(/\).*/, "")
            line = line " " $0
            if (done) {
                n = split(line, w, /[[:space:]]+/); out = ""; mode = ""
                for (k = 1; k <= n; k++) {
                    if (w[k] == "") continue
                    if (out == "") { out = w[k]; continue }
                    if (w[k] ~ /^(DIRS|EXCLUDE|OBJECT)$/) { mode = ""; continue }
                    if (w[k] ~ /^(LINK|PRIVATE_LINK)$/) { mode = "link"; continue }
                    if (mode == "link") out = out " " w[k]
                }
                print out; inside = 0
            }
        }' "Support/$1/CMakeLists.txt"
}
for ((i = 0; i < ${#wings[@]}; i++)); do
    [ -f "Support/${wings[i]}/CMakeLists.txt" ] || continue
    while read -r lib _; do
        [ -n "$lib" ] && wing_of[$lib]=$i
    done < <(lists "${wings[i]}")
done
for ((i = 0; i < ${#wings[@]}; i++)); do
    [ -f "Support/${wings[i]}/CMakeLists.txt" ] || continue
    while read -r lib linked; do
        for l in $linked; do
            j=${wing_of[$l]:-}
            if [ -n "$j" ] && [ "$j" -gt "$i" ]; then
                echo "wings: Support/${wings[i]}/CMakeLists.txt: $lib (${wings[i]}) links $l of the wing ${wings[j]} above it"
                fail=1
            fi
        done
    done < <(lists "${wings[i]}")
done
if [ "${#wing_of[@]}" -eq 0 ]; then
    echo "wings: no library found in Support/*/CMakeLists.txt: nothing was checked"
    fail=1
fi
[ "$fail" -eq 0 ] && echo "wings: ${#wing_of[@]} libraries in ${#wings[@]} wings, no include or link runs up a wing"
exit $fail
