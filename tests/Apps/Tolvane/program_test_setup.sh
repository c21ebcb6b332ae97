# Sourced by the program's script tests: takes their three arguments
# (DUMKIN DUMKIN_DATA_TOOL WORK_DIR), makes a fresh work folder with private
# config, data and runtime folders, copies the sample data folder (built once
# for all the tests) into WORK_DIR/data, sets the headless environment and defines `check`, which
# runs a command, prints "ok:" or "FAILED:" and remembers a failure in
# `fail`, `check_data_log`, the recorded fights' helpers (`play`,
# `frame_of`, `struck_after`, `played`, `heard`, `swings`, `npc_check`, `finish`),
# `tga_pixels` and `blobs` for captured frames. Leaks of the GL driver's own threads show as "unknown module" at
# exit, so the leak check is off here; ours are checked by the unit tests.
# The work folder is wiped and rebuilt: without all three arguments nothing is
# touched (an empty one would make the folders at the file system's root).
if [[ $# -lt 3 || -z "$3" || "$(realpath -m "$3")" == / ]]; then
    echo "program_test_setup.sh: usage: DUMKIN DUMKIN_DATA_TOOL WORK_DIR (WORK_DIR not empty, not /)" >&2
    return 2 2>/dev/null || exit 2
fi
game=$(realpath "$1")
tool=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work/cfg" "$work/share" "$work/run"
chmod 700 "$work/run"
fail=0
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}
# check_data_log STDERR_FILE: the run found every file the sample names and
# parsed every text and field file it read, and its level loaded every sound
# package it asked for (the lines are shown otherwise).
check_data_log() {
    local lines
    lines=$(grep -E 'File not found|^text_in: |^bin_in: |^level: the sound package .* is missing or refused' "$1" | sort | uniq -c)
    check "no missing file or parse error in $(basename "$1")${lines:+:
$lines}" test -z "$lines"
}
# The recorded fights' helpers (nest, lair, the boss arenas).
# play NAME LEVEL FRAMES INPUT [SWITCH...]: a recorded run of LEVEL with the
# further switches, its report in $work/NAME.txt (then `out`) and its errors
# in $work/NAME.err; prints its time and the report's fight lines and checks
# that it ran: exit status 0, the level loaded, every file found and parsed,
# every requested animation and every sound asked for there, and no MISSING
# line of any kind.
play() {
    local name=$1 level=$2 frames=$3 input=$4 start status
    shift 4
    start=$(date +%s)
    timeout 600 "$game" /level "$level" /frames "$frames" /input "$input" "$@" \
        > "$work/$name.txt" 2> "$work/$name.err"
    status=$?
    out="$work/$name.txt"
    echo "--- $level: $frames frames, $(($(date +%s) - start)) s"
    grep -E '^dumkin: (frame [0-9]+: (lock|npc|player|hud|AI link|"[A-Za-z])|player |courage |npc |level |animations by|MISSING animation)' "$out"
    check "$level: the run exits 0 (status $status)" test "$status" -eq 0
    check "$level: the level loaded" grep -q -E "^dumkin: level \"$level\" loaded" "$out"
    check_data_log "$work/$name.err"
    check "$level: every requested animation exists" \
        grep -q -E '^dumkin: animations requested: [1-9][0-9]*, missing: 0$' "$out"
    check_sounds "$out"
    check_nothing_missing "$out"
}
# check_arrival LEVEL REPORT ERRORS WORDS: a level outside the story loads
# its dialogue package "DX_<level>.audiopkg" (no sound package of the level
# is missing) and says the hero's arrival line, its subtitle showing WORDS.
check_arrival() {
    local line
    line=$(echo "$1" | tr '[:lower:]' '[:upper:]')
    check "$1: every sound package of the level loads" bash -c "! grep -q 'sound package .* is missing or refused' '$3'"
    check "$1: he says his line as he arrives, its subtitle shown" \
        grep -q -E "^dumkin: frame [0-9]+: subtitle \"WEMBLE_${line}_ARRIVES\" shows \"$4" "$2"
}
# check_sounds REPORT: every sound the run asked for is in a loaded package
# (the names missing are shown otherwise).
check_sounds() {
    local missing
    missing=$(sed -n 's/^dumkin: MISSING sound //p' "$1" | tr '\n' ' ')
    check "every sound asked for in $(basename "$1") is in a package${missing:+ (missing: $missing)}" \
        grep -q -E '^dumkin: sounds asked for: [1-9][0-9]*, not found: 0$' "$1"
}
# check_nothing_missing REPORT: the run's report has no MISSING line (a
# sound, effect or animation the game asked for and the data lacks); the
# lines are shown otherwise.
check_nothing_missing() {
    local missing
    missing=$(grep '^dumkin: MISSING ' "$1")
    check "nothing the game asked for is missing in $(basename "$(dirname "$1")")/$(basename "$1")${missing:+:
$missing}" test -z "$missing"
}
# check_effects REPORT: every effect the run gave an object is in the data
# (the names missing are shown otherwise).
check_effects() {
    local missing
    missing=$(sed -n 's/^dumkin: MISSING effect //p' "$1" | tr '\n' ' ')
    check "every effect asked for in $(basename "$1") is in the data${missing:+ (missing: $missing)}" \
        grep -q -E '^dumkin: effects asked for: [1-9][0-9]*, not found: 0$' "$1"
}
# frame_of REGEX: the frame of the first line of the last run's report matching it.
frame_of() { sed -n -E "s/^dumkin: frame ([0-9]+): $1.*/\1/p" "$out" | head -1; }
# struck_after FRAME: the first frame after FRAME on which the player was hit.
struck_after() {
    sed -n -E 's/^dumkin: frame ([0-9]+): player hit, .*/\1/p' "$out" | awk -v w="${1:-999999}" '$1 > w { print; exit }'
}
# strikes_apart NAMES MIN: in the last run the creatures whose names match the
# regex NAMES each struck the player at least MIN times, on frames of their
# own: never two of them on one frame, where the player's moment of grace
# after a blow swallows the second. Prints "STRIKES SHARED" (the strikes and
# the frames two or more shared) and fails when they do not.
strikes_apart() {
    sed -n -E "s/^dumkin: frame ([0-9]+): player hit by npc \"($1)\"\$/\1 \2/p" "$out" | awk -v min="$2" '
        { n++; per[$1]++; who[$2]++ }
        END {
            for (k in per) if (per[k] > 1) shared++
            few = length(who) == 0
            for (w in who) if (who[w] < min) few = 1
            print n + 0, shared + 0
            exit !(n > 0 && !few && !shared) }'
}
# played GROUP NAME...: each clip was played by name from the animation group.
played() {
    local group=$1 name
    shift
    for name in "$@"; do
        check "$(basename "$out" .txt): \"$name\" played" grep -q -E \
            "^dumkin: animations by name from \"$group\":( [A-Za-z_0-9]+)* $name( |\$)" "$out"
    done
}
# heard CUES NAME...: each sound was played (found in a loaded package) in
# the run whose cue lines are in the file CUES.
heard() {
    local cues=$1 name
    shift
    for name in "$@"; do
        check "$(basename "$cues" .txt): \"$name\" heard" grep -q -E "^[0-9]+ Play(3D)? $name\$" "$cues"
    done
}
# won LEVEL REPORT CUES NPC...: the arena is won when the last of its
# fighters NPC... falls: within a few frames of the last removal the
# victory sting plays (a cue line of CUES) and some 2.5 s on the level's
# end is requested.
won() {
    local level=$1 report=$2 cues=$3 npc last=0 gone sting ended
    shift 3
    for npc in "$@"; do
        gone=$(sed -n -E "s/^dumkin: frame ([0-9]+): npc \"$npc\" removed\$/\1/p" "$report" | tail -1)
        [ -z "$gone" ] && last=none && break
        [ "$gone" -gt "$last" ] && last=$gone
    done
    sting=$(sed -n -E 's/^([0-9]+) Play Hamlet_Victory$/\1/p' "$cues" | head -1)
    ended=$(sed -n -E 's/^dumkin: frame ([0-9]+): level end requested$/\1/p' "$report" | head -1)
    check "$level: the last fighter's fall (frame $last) wins it: the victory sting (frame ${sting:-none}), then the level's end (frame ${ended:-none})" \
        test "$last" != none -a -n "$sting" -a -n "$ended" -a "${sting:-0}" -ge $((last - 2)) -a "${sting:-999999}" -le $((last + 3)) \
        -a "${ended:-0}" -ge $((last + 70)) -a "${ended:-999999}" -le $((last + 80))
}
# swings FIRST LAST STEP HELD: /input steps of a swing (slot 4) every STEP
# frames, each press held two frames, with HELD (the stick x,y and any other
# slots) held throughout.
swings() {
    local steps="" f
    for f in $(seq "$1" "$3" "$2"); do
        steps="$steps/$f:$4,4/$((f + 2)):$4"
    done
    echo "$steps"
}
# npc_check LEVEL NPC STATES [CREATURE]: the level's NPC records through the
# game's import: accepted, NPC (of the creature type when given) runs the
# states, nothing lacking or held back.
npc_check() {
    "$tool" npc check "Levels/$1/$1.export" > "$work/$1-npc.txt" 2>&1
    local status=$?
    cat "$work/$1-npc.txt"
    check "$1: npc check accepted (status $status)" test "$status" -eq 0
    check "$1: npc check: $2${4:+ ($4)} runs $3" \
        grep -q -E "npc \"$2\" \(${4:-[^)]*}\): states $3\$" "$work/$1-npc.txt"
    check "$1: npc check: nothing lacking, nothing held back" \
        bash -c "! grep -q -E 'lacks|does not hold|held back' '$work/$1-npc.txt'"
}
# finish FILE...: after a failure the last lines of each file; exits with the result.
finish() {
    local f
    if [ "$fail" -ne 0 ]; then
        for f in "$@"; do
            echo "--- $(basename "$f") (last lines)"
            tail -n 30 "$f"
        done
    fi
    exit "$fail"
}
# tga_pixels FILE: one line "X Y R G B" per pixel of an uncompressed 32-bit
# TGA capture, Y counted from the top of the picture.
tga_pixels() {
    local w h top
    read -r w h top < <(od -An -v -tu1 -j12 -N6 "$1" | awk '{ print $1 + 256 * $2, $3 + 256 * $4, int($6 / 32) % 2 }')
    od -An -v -tu1 -w4 -j18 "$1" | awk -v w="$w" -v h="$h" -v top="$top" '
        { i = NR - 1; y = int(i / w); print i % w, top ? y : h - 1 - y, $3, $2, $1 }'
}
# blobs MIN: reads "X Y" lines (the pixels of one colour class) and prints,
# for each 4-connected blob of at least MIN pixels, "N W H X0 Y0": its pixel
# count, width, height and top-left corner.
blobs() {
    awk -v MIN="$1" '
    { p[$1 "," $2] = 1; xs[++k] = $1; ys[k] = $2 }
    END {
        for (i = 1; i <= k; i++) {
            key = xs[i] "," ys[i]
            if (key in seen) continue
            seen[key] = 1; n = 0; head = 1; tail = 1; qx[1] = xs[i]; qy[1] = ys[i]
            x0 = x1 = xs[i]; y0 = y1 = ys[i]
            while (head <= tail) {
                x = qx[head]; y = qy[head]; head++; n++
                if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y
                for (d = 0; d < 4; d++) {
                    nk = (x + (d == 0) - (d == 1)) "," (y + (d == 2) - (d == 3))
                    if ((nk in p) && !(nk in seen)) {
                        seen[nk] = 1; tail++; qx[tail] = x + (d == 0) - (d == 1); qy[tail] = y + (d == 2) - (d == 3)
                    }
                }
            }
            if (n >= MIN) print n, x1 - x0 + 1, y1 - y0 + 1, x0, y0
        }
    }'
}
# contrast FILE X0 Y0 X1 Y1: ten times the contrast ratio of the text in the
# box against its background, by relative luminance: the text is the
# box's brightest pixel but one in two hundred, the background its median
# pixel (the box holds a line of text and mostly background).
contrast() {
    tga_pixels "$1" | awk -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" '
        function lin(v) { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ^ 2.4 }
        $1 >= x0 && $1 < x1 && $2 >= y0 && $2 < y1 { print 0.2126 * lin($3) + 0.7152 * lin($4) + 0.0722 * lin($5) }' |
        sort -g | awk '{ L[NR] = $1 }
        END {
            if (!NR) { print 0; exit }
            t = int(NR * 0.995); if (t < 1) t = 1
            printf "%d\n", 10 * (L[t] + 0.05) / (L[int((NR + 1) / 2)] + 0.05)
        }'
}
# set_field EXPORT FIELD VALUE [HEADER] [NAME]: gives FIELD (its text, e.g.
# "MaxHitPoints:f") the number VALUE in the records of the level file EXPORT
# that hold it, only under HEADER and in the record named NAME when given;
# the file is dumped, changed and built again by the data tool.
set_field() {
    local json
    json=$(mktemp) || return 1
    "$tool" fields dump --json "$1" > "$json" 2> /dev/null &&
        python3 - "$json" "$2" "$3" "${4:-}" "${5:-}" <<'PY' &&
import json, sys
path, field, value, header, name = sys.argv[1:6]
j = json.load(open(path))
for h in j["headers"]:
    if header and h["name"] != header:
        continue
    for r in h["records"]:
        f = {x["text"]: x for x in r["fields"]}
        if field in f and (not name or f.get("Name:s", {}).get("value") == [name]):
            f[field]["value"] = [int(value) if field.endswith(":d") else float(value)]
json.dump(j, open(path, "w"))
PY
        "$tool" fields build "$json" "$1"
    local status=$?
    rm -f "$json"
    return $status
}
# probe FILE X Y: the mean colour "R G B" of the 13 x 13 pixels around X, Y
# of a captured frame.
probe() {
    tga_pixels "$1" | awk -v cx="$2" -v cy="$3" '
        $1 >= cx - 6 && $1 <= cx + 6 && $2 >= cy - 6 && $2 <= cy + 6 { r += $3; g += $4; b += $5; n++ }
        END { if (n) printf "%d %d %d\n", r / n, g / n, b / n }'
}

# The sample data folder, $work/data: a copy (the test may change it) of the
# one the data tool builds for all the tests (sample_data.sh), in sample-cache
# beside their work folders; CTest builds it first (the dumkin_sample_data
# test), else the first test to need it builds it while the others wait.
sample_data() {
    local dir status
    dir=$(bash "$(dirname "${BASH_SOURCE[0]}")/sample_data.sh" "$tool" "$(dirname "$work")/sample-cache" \
        2> "$work/sample-build.txt")
    status=$?
    [ "$status" -eq 0 ] && cp "$dir.txt" "$work/sample-build.txt" 2> /dev/null
    [ "$status" -eq 0 ] && cp -R "$dir" "$work/data"
}
sample_data || {
    cat "$work/sample-build.txt"
    echo "FAILED: sample data"
    exit 1
}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DUMKIN_NONINTERACTIVE=1
# The software renderer draws on the program's own thread (the same pictures):
# the tests run several programs at once, where its helper threads only add
# hand-overs and processor time.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
export XDG_CONFIG_HOME="$work/cfg" XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# A test run: its recorded runs do not wait for the 33 ms frame cap or the
# front end's step (their clocks go by the logic steps and the drawn frames:
# the legal screen's five seconds are 150 frames) and rasterise only the
# frames they capture.
# The program test, which measures the pace, runs without it (as does a
# run given DUMKIN_TEST_RUN=0, to watch every frame drawn and paced).
export DUMKIN_TEST_RUN=${DUMKIN_TEST_RUN:-1}
# The sample level opens with its cinema "Hamlet Opening", which puts the
# player back at his start when it is skipped. `opening_skip SEQUENCE` prints
# an /input SEQUENCE that presses use (slot 3) at level frame 3, the cinema's
# first frame that takes a skip after its tenth of a second's fade in, and
# lets go of it at frame 4, as the cinema ends; the other steps are kept as
# they are (what they hold at frames 0-3 waits for the cinema).
opening_skip() { # SEQUENCE
    awk -v seq="$1" '
    function frame(s) { return substr(s, 1, index(s, ":") - 1) + 0 }
    function body(s) { return substr(s, index(s, ":") + 1) }
    BEGIN {
        n = split(seq, step, "/")
        held = "0,0"; out = ""; pressed = 0
        for (i = 1; i <= n; i++) {
            if (!pressed && frame(step[i]) >= 3) {
                pressed = 1
                if (frame(step[i]) == 3) {
                    held = body(step[i])
                    out = out "/3:" held ",3"
                    if (i == n || frame(step[i + 1]) != 4) out = out "/4:" held
                    continue
                }
                out = out "/3:" held ",3"
                if (frame(step[i]) != 4) out = out "/4:" held
            }
            out = out "/" step[i]; held = body(step[i])
        }
        if (!pressed) out = out "/3:" held ",3/4:" held
        print substr(out, 2)
    }'
}

# camera_summary OUT: a run's camera summary ("/camera") as "FRAMES INSIDE
# NEAR HEADOUT BETWEEN OVERHEAD STEP": the frames measured, those with the
# eye in his body, near enough to fade him (see-through), with his head out
# of the picture, with a character between the eye and him and with the eye
# over his head, and the chase eye's largest step in a frame beyond his own
# over every chase frame (whole units); nothing without the line.
camera_summary() {
    sed -n -E 's/^dumkin: camera over ([0-9]+) frames: eye in the body ([0-9]+) .*, too near \(see-through\) ([0-9]+) .*, head out of the picture ([0-9]+) .*, over his head ([0-9]+) .*, largest step of its own ([0-9]+)[.0-9]* .*, a character between ([0-9]+)$/\1 \2 \3 \4 \7 \5 \6/p' "$1"
}
# camera_readable OUT MIN_FRAMES: the camera showed him over at least
# MIN_FRAMES frames, never from inside him, never near enough to fade him,
# never with his head out of the picture.
camera_readable() {
    camera_summary "$1" | awk -v m="$2" '{ found = 1; ok = ($1 >= m && $2 == 0 && $3 == 0 && $4 == 0) } END { exit !(found && ok) }'
}
# camera_not_near OUT MIN_FRAMES [ALLOWED]: the camera showed him over at
# least MIN_FRAMES frames and was near enough to fade him (see-through) in
# at most ALLOWED of them (none unless given).
camera_not_near() {
    camera_summary "$1" | awk -v m="$2" -v a="${3:-0}" '{ found = 1; ok = ($1 >= m && $3 <= a) } END { exit !(found && ok) }'
}
# camera_follows_lock CAMERA_LOG MIN_FRAMES: over at least MIN_FRAMES frames
# locked on (camera mode 2) the camera keeps him between itself and the
# enemy: as they move it moves, eye and look-at point (the log's columns 4-6
# and 19-21) taking new places in a quarter of those frames at least (a lost
# target leaves both standing still the whole lock).
camera_follows_lock() {
    awk -v m="$2" '
    $2 == 2 { n++; eye = $4 " " $5 " " $6; at = $19 " " $20 " " $21
              if (eye != last_eye) eyes++; if (at != last_at) ats++; last_eye = eye; last_at = at }
    END { exit !(n >= m && eyes > n / 4 && ats > n / 4) }' "$1"
}

# `run_rows ROW...`: each row "NAME|SWITCHES" runs the program once from the
# data folder in $work/NAME (its own config, data and runtime folders; {W} in
# the switches is that folder), all at once, at most 240 s each (a run of a
# thousand frames takes over 30 s at the level's 30 frames a second, and a
# loaded two-core machine has run them at 10); waits for all. Each run leaves
# out.txt, err.txt and status in its folder.
run_rows() {
    local row name switches dir pids=()
    for row in "$@"; do
        IFS='|' read -r name switches <<< "$row"
        dir="$work/$name"
        mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
        chmod 700 "$dir/run"
        # shellcheck disable=SC2086
        (cd "$work/data" && XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
            XDG_CACHE_HOME="$dir/cache" timeout 240 "$game" ${switches//\{W\}/$dir} > "$dir/out.txt" 2> "$dir/err.txt"
         echo $? > "$dir/status") &
        pids+=($!)
    done
    wait "${pids[@]}"
}

# `run_level NAME LEVEL SWITCHES...`: one run of LEVEL from the current folder
# in the background, in $work/NAME (its own config, data and runtime
# folders), at most 300 s; it leaves out.txt, err.txt and status there. The
# caller waits.
run_level() {
    local name=$1 level=$2 dir="$work/$1"
    shift 2
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    (XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" XDG_CACHE_HOME="$dir/cache" \
        timeout 300 "$game" /level "$level" "$@" > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
}
