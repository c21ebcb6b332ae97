#!/usr/bin/env bash
# The build's layers kept: the engine (Quendle) includes nothing of the game,
# the game (Support) nothing of the program (Apps), and each wing of Support
# (Base, ObjectCore, Characters, Render, Screens, World, NPC, Story, bottom
# to top) neither includes a header of a wing above its own (by the path from
# the root, or by a relative path that climbs out of its folder) nor links one
# of its libraries (in dumkin_add_library or a target_link_libraries line). Every breach is one line naming the file (and the line) or
# the library; any fails the check (exit status 1).
# Usage: wings_check.sh ROOT
set -u
root=${1:?usage: wings_check.sh ROOT}
cd "$root" || exit 2
wings=(Base ObjectCore Characters Render Screens World NPC Story)
fail=0

# The wing of a path below ROOT: its index in wings, "apps" for Apps/, and
# nothing for any other path (the engine's, or one outside the tree).
wing_of_path() { # PATH
    local k
    case $1 in
    Apps/*) echo apps; return ;;
    esac
    for ((k = 0; k < ${#wings[@]}; k++)); do
        case $1 in
        "Support/${wings[k]}/"*) echo "$k"; return ;;
        esac
    done
}

# Where an include with a ".." in its path lands: a path from the tree's top
# (Support/, Apps/, Quendle/) against the root; any other against the
# including file's folder (where the compiler looks first), else against the
# root when the header is there and not beside the file.
resolve_include() { # FILE INCLUDED_PATH
    local near far
    far=$(realpath -m -s --relative-to=. "$2")
    case $2 in
    Support/* | Apps/* | Quendle/*) echo "$far"; return ;;
    esac
    near=$(realpath -m -s --relative-to=. "$(dirname "$1")/$2")
    if [ ! -e "$near" ] && [ -e "$far" ]; then echo "$far"; else echo "$near"; fi
}

# Includes: every #include "Quendle|Support|Apps/..." of a source or header
# against its own folder's place, and every include whose path climbs with
# ".." by the folder it resolves to, so a relative path cannot step over a
# wing either.
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]'
relative_hits() { # FOLDER: "FILE:LINE:TEXT" of each include whose path holds a ".." step
    grep -rnE --include='*.h' --include='*.cpp' "${include_line}([^\">]*/)?\.\./" "$1"
}
included_path() { # TEXT of an include line: the path between its quotes or brackets
    sed -E 's/^[^"<]*["<]([^">]*)[">].*/\1/' <<< "$1"
}
for ((i = 0; i < ${#wings[@]}; i++)); do
    [ -d "Support/${wings[i]}" ] || continue
    above=$(IFS='|'; echo "${wings[*]:i+1}")
    pattern="${include_line}(Apps/${above:+|Support/($above)/})"
    while IFS= read -r hit; do
        echo "wings: ${hit%%:*}: line $(cut -d: -f2 <<< "$hit"): includes a header of a wing above Support/${wings[i]}:$(cut -d: -f3- <<< "$hit")"
        fail=1
    done < <(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "Support/${wings[i]}" | grep -vE ':[0-9]+:[^"<]*["<]([^">]*/)?\.\./')
    while IFS= read -r hit; do
        file=${hit%%:*}
        text=$(cut -d: -f3- <<< "$hit")
        landed=$(resolve_include "$file" "$(included_path "$text")")
        j=$(wing_of_path "$landed")
        if [ "$j" = apps ] || { [ -n "$j" ] && [ "$j" -gt "$i" ]; }; then
            echo "wings: $file: line $(cut -d: -f2 <<< "$hit"): includes a header of a wing above Support/${wings[i]}:$text ($landed)"
            fail=1
        fi
    done < <(relative_hits "Support/${wings[i]}")
done
if [ -d Quendle ]; then
    while IFS= read -r hit; do
        echo "wings: ${hit%%:*}: line $(cut -d: -f2 <<< "$hit"): the engine includes the game or the program:$(cut -d: -f3- <<< "$hit")"
        fail=1
    done < <(grep -rnE --include='*.h' --include='*.cpp' "${include_line}(Support|Apps)/" Quendle | grep -vE ':[0-9]+:[^"<]*["<]([^">]*/)?\.\./')
    while IFS= read -r hit; do
        file=${hit%%:*}
        text=$(cut -d: -f3- <<< "$hit")
        landed=$(resolve_include "$file" "$(included_path "$text")")
        if [[ $landed == Support/* || $landed == Apps/* ]]; then
            echo "wings: $file: line $(cut -d: -f2 <<< "$hit"): the engine includes the game or the program:$text ($landed)"
            fail=1
        fi
    done < <(relative_hits Quendle)
fi

# Links: each library a wing's CMakeLists.txt makes (dumkin_add_library), and
# every library it links: LINK and PRIVATE_LINK there, and any plain
# target_link_libraries line (with PUBLIC, PRIVATE, INTERFACE or no keyword),
# that another wing above makes. A target_link_libraries line speaks for the
# library it names, whichever wing's file holds it. Libraries no wing makes
# (the engine's) sit below them all.
declare -A wing_of
lists() { # WING: "made LIB LINKED..." for each library the wing makes, "linked LIB LINKED..." for each plain link line
    awk '
        { sub(/#.*/, "") }
        !inside && tolower($0) ~ /(dumkin_add_library|target_link_libraries)[[:space:]]*\(/ {
            kind = tolower($0) ~ /dumkin_add_library[[:space:]]*\(/ ? "made" : "linked"
            inside = 1; line = ""
            sub(/.*\(/, "")
        }
        inside {
            done = index($0, ")") > 0
            sub(/\).*/, "")
            line = line " " $0
            if (done) {
                n = split(line, w, /[[:space:]]+/); out = ""; mode = kind == "linked" ? "link" : ""
                for (k = 1; k <= n; k++) {
                    if (w[k] == "") continue
                    if (out == "") { out = w[k]; continue }
                    if (kind == "made" && w[k] ~ /^(DIRS|EXCLUDE|OBJECT)$/) { mode = ""; continue }
                    if (kind == "made" && w[k] ~ /^(LINK|PRIVATE_LINK)$/) { mode = "link"; continue }
                    if (kind == "linked" && w[k] ~ /^(PUBLIC|PRIVATE|INTERFACE|LINK_PUBLIC|LINK_PRIVATE|LINK_INTERFACE_LIBRARIES|debug|optimized|general)$/) continue
                    if (mode == "link") out = out " " w[k]
                }
                print kind, out; inside = 0
            }
        }' "Support/$1/CMakeLists.txt"
}
for ((i = 0; i < ${#wings[@]}; i++)); do
    [ -f "Support/${wings[i]}/CMakeLists.txt" ] || continue
    while read -r kind lib _; do
        [ "$kind" = made ] && [ -n "$lib" ] && wing_of[$lib]=$i
    done < <(lists "${wings[i]}")
done
for ((i = 0; i < ${#wings[@]}; i++)); do
    [ -f "Support/${wings[i]}/CMakeLists.txt" ] || continue
    while read -r kind lib linked; do
        [ -n "$lib" ] || continue
        own=${wing_of[$lib]:-$i}
        for l in $linked; do
            j=${wing_of[$l]:-}
            if [ -n "$j" ] && [ "$j" -gt "$own" ]; then
                echo "wings: Support/${wings[i]}/CMakeLists.txt: $lib (${wings[own]}) links $l of the wing ${wings[j]} above it"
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
