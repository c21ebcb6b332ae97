#!/usr/bin/env bash
# Runs the real program headless through a recorded game with saves: New
# opens "Ch00_SlumberField"; the player turns to its save pedestal, runs to
# it and uses it (the save screen pauses the game); Quick Save writes the
# first save with its picture, makes the pedestal the active one and
# resumes; using the pedestal again lists
# "New Save" and that save, and choosing the save shows its picture (two
# captured frames: the list before and after). Back resumes; Escape, Exit,
# Yes leave for the main menu, whose Continue loads the newest save: the
# player stands at the pedestal again, and it is the active one again. That
# save, damaged, is refused by the
# load screen with a notice and nothing restored. Then, with /dev, the video
# and performance screens: a gamma change and the presets' file written, and
# the gamma kept into a second run.
# Saves of the levels outside the chapter table (they run as chapter 1): one
# made in the hamlet is named after it and keeps its level in a record beside
# it; Continue brings it back in the hamlet, where it was made. One made in
# the Wilds comes back there from the load screen. The same save without its
# record (as older builds wrote it) would come back in chapter 1's own level,
# which lacks its objects: the load screen refuses it with its notice, and so
# it does once the Wilds are gone from the game's data, and with a save cut
# short (listed by its head). With both saves, the Wilds' the newer, the keys
# and a pad choose the older in the load screen's list and load it: the
# hamlet comes back. A click on the list below its entries leaves the save
# chosen as the screen opens chosen, and a click on Load loads it. Data
# folders at long paths (300 characters, and the longest the game takes) save
# and load, and at the longest the hamlet loads every file and draws the
# short folder's picture.
# Usage: dumkin_saves_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# The saves in the hamlet and in the Wilds, made while the first run below
# plays: the player runs ahead (slot 47) from frame 10 to 40 (in the hamlet
# once its opening is skipped) and stops; at frame 60 the game is saved and
# loaded back (/savetest).
run_level hamlet Hamlet /frames 60 /savetest /input "$(opening_skip "0:0,0/10:0,0,47/40:0,0")"
run_level wilds Wilds /frames 60 /savetest /input "0:0,0/10:0,0,47/40:0,0"

# Runs with no user folder, on a copy of the data (its files linked, as an
# installed game's are not ours to change): with no HOME and no XDG variable
# (a service, a cron job, a bare container) a save test in the Wilds, then
# one whose XDG values are too long to use (HOME set), then a normal start.
# The first two keep their files in the data's own "common", never in a
# "Common" beside it that would hide the data from every later start.
nohome="$work/nohome"
mkdir -p "$nohome/home" "$nohome/cfg" "$nohome/share" "$nohome/run"
chmod 700 "$nohome/run"
cp -al "$work/data" "$nohome/data"
without_user() { # COMMAND...: run with HOME and every XDG variable unset
    # shellcheck disable=SC2046
    env $(compgen -e | grep -E '^(HOME|XDG_.*)$' | sed 's/^/-u /') "$@"
}
long="/$(printf 'l%.0s' $(seq 4040))"
# Started outside the data (a folder that holds "common" would be taken for it).
(cd "$nohome/home" || exit
 without_user timeout 240 "$game" /data "$nohome/data" /level Wilds /frames 30 /input "0:0,0" /savetest \
     > "$nohome/bare.txt" 2> "$nohome/bare.err" &
 bare=$!
 # A second copy on the same data while the first runs (it holds the lock
 # once its legal screen shows): refused.
 for _ in $(seq 1 300); do
     grep -q '^dumkin: legal screen shows$' "$nohome/bare.txt" 2> /dev/null && break
     sleep 0.2
 done
 without_user timeout 60 "$game" /data "$nohome/data" /frames 5 > "$nohome/second.txt" 2> "$nohome/second.err"
 echo $? > "$nohome/second.status"
 wait $bare
 echo $? > "$nohome/bare.status"
 without_user HOME="$nohome/home" XDG_CONFIG_HOME="$long" XDG_DATA_HOME="$long" XDG_CACHE_HOME="$long" \
     timeout 240 "$game" /data "$nohome/data" /level Wilds /frames 30 /input "0:0,0" /savetest \
     > "$nohome/long.txt" 2> "$nohome/long.err"
 echo $? > "$nohome/long.status"
 cd "$nohome/data" && XDG_CONFIG_HOME="$nohome/cfg" XDG_DATA_HOME="$nohome/share" XDG_RUNTIME_DIR="$nohome/run" \
     XDG_CACHE_HOME="$nohome/cache" timeout 240 "$game" /keys "0:/10:EXIT" > "$nohome/normal.txt" 2> "$nohome/normal.err"
 echo $? > "$nohome/normal.status") &
# A data folder at a path of 300 characters (longer than a path once took)
# starts, saves and loads back, with a user folder and then without one; the
# second run makes nothing outside the data's own "common".
far="$work/far"
fardata="$far/$(printf 'f%.0s' $(seq 100))"
while [[ ${#fardata} -lt 300 ]]; do fardata="$fardata/$(printf 'f%.0s' $(seq 100))"; done
fardata=${fardata:0:300}
mkdir -p "$(dirname "$fardata")" "$work/farhome/cfg" "$work/farhome/share" "$work/farhome/run"
chmod 700 "$work/farhome/run"
cp -al "$work/data" "$fardata"
find "$far" | sort > "$work/farhome/before.txt"
(cd "$work/farhome" || exit
 XDG_CONFIG_HOME="$work/farhome/cfg" XDG_DATA_HOME="$work/farhome/share" XDG_CACHE_HOME="$work/farhome/cache"      XDG_RUNTIME_DIR="$work/farhome/run" timeout 240 "$game" /data "$fardata" /level Wilds /frames 30 /input "0:0,0"      /savetest > "$work/farhome/user.txt" 2> "$work/farhome/user.err"
 echo $? > "$work/farhome/user.status"
 without_user timeout 240 "$game" /data "$fardata" /level Wilds /frames 30 /input "0:0,0" /savetest \
     > "$work/farhome/bare.txt" 2> "$work/farhome/bare.err"
 echo $? > "$work/farhome/bare.status") &
# At the longest data folder the game takes (3,731 characters), without a
# user folder: the logo movies play, the save test keeps everything in the
# data's own "common", and no path on the way is cut (a cut one is refused as
# leaving the data root).
neardata="$work/near"
while [[ ${#neardata} -lt 3500 ]]; do neardata="$neardata/$(printf 'n%.0s' $(seq 250))"; done
neardata="$neardata/$(printf 'm%.0s' $(seq $((3731 - ${#neardata} - 1))))"
mkdir -p "$(dirname "$neardata")"
cp -al "$work/data" "$neardata"
(cd "$work" || exit
 without_user timeout 240 "$game" /data "$neardata" /keys "0:/400:EXIT" > "$work/near.front.txt" 2> "$work/near.front.err"
 echo $? > "$work/near.front.status"
 without_user timeout 240 "$game" /data "$neardata" /level Wilds /frames 30 /input "0:0,0" /savetest \
     > "$work/near.txt" 2> "$work/near.err"
 echo $? > "$work/near.status") &
# The same recorded run of the hamlet on that folder and on the short one
# (each with a user folder of its own): every file loads at both, and the
# last frames are the same picture (textures named from the long folder were
# once cut, and the level drew untextured). The run on the long folder starts
# in a folder of over 1,100 characters and names its capture relative to it:
# the picture lands there, not in the data folder the game works in.
pic_near="$work/pic-near"
while [[ ${#pic_near} -lt 1100 ]]; do pic_near="$pic_near/$(printf 'p%.0s' $(seq 200))"; done
for where in near short; do
    home="$work/pic-$where"
    pic=$home
    [[ $where == near ]] && pic=$pic_near
    mkdir -p "$pic" "$home/cfg" "$home/share" "$home/run"
    chmod 700 "$home/run"
    picdata=$neardata
    [[ $where == short ]] && picdata="$work/data"
    (cd "$pic" && XDG_CONFIG_HOME="$home/cfg" XDG_DATA_HOME="$home/share" XDG_CACHE_HOME="$home/cache" \
         XDG_RUNTIME_DIR="$home/run" timeout 240 "$game" /data "$picdata" /level Hamlet /frames 60 \
         /input "$(opening_skip "0:0,0/10:0,0,47/40:0,0")" /capture frame.tga > "$pic/out.txt" 2> "$pic/err.txt"
     echo $? > "$pic/status") &
done
# A user folder whose path is long (1,000 characters) but usable holds the
# save, its picture and record, and the settings, each found again.
deep="$work/deep"
deepdir="$deep/$(printf 'd%.0s' $(seq 100))"
while [[ ${#deepdir} -lt 990 ]]; do deepdir="$deepdir/$(printf 'd%.0s' $(seq 100))"; done
deepdir=${deepdir:0:1000}
mkdir -p "$deepdir" "$deep/run"
chmod 700 "$deep/run"
(cd "$deep" && XDG_CONFIG_HOME="$deepdir" XDG_DATA_HOME="$deepdir" XDG_CACHE_HOME="$deepdir" XDG_RUNTIME_DIR="$deep/run" \
     timeout 240 "$game" /data "$work/data" /level Wilds /frames 30 /input "0:0,0" /savetest > "$deep/out.txt" 2> "$deep/err.txt"
 echo $? > "$deep/status") &

# Program frames: 30 New; 40-47 turn right to face the pedestal, 50-79 run
# to it, 85 use it; 95 Quick Save; 105 use it again; 112-120 down to the
# list, 124 take the list, 128 down to the save, 132 let go of the list;
# 140 Back; 150 Escape, 170 Exit, 180-190 Yes; 240 up to Continue, 250 take
# it. The fixed logic steps of a run with /frames keep the walk the same;
# the second run of the level ends the program after its 250 frames.
keys="0:/30:KBD_RETURN/32:/40:KBD_RIGHT/48:/50:KBD_UP/80:/85:KBD_RETURN/87:/95:KBD_RETURN/97:"
keys="$keys/105:KBD_RETURN/107:/112:KBD_DOWN/114:/116:KBD_DOWN/118:/120:KBD_DOWN/122:/124:KBD_RETURN/126:"
keys="$keys/128:KBD_DOWN/130:/132:KBD_RETURN/134:/140:KBD_ESCAPE/142:/150:KBD_ESCAPE/152:/170:KBD_RETURN/172:"
keys="$keys/180:KBD_LEFT/182:/190:KBD_RETURN/192:/240:KBD_UP/242:/250:KBD_RETURN/252:"
timeout 240 "$game" /keys "$keys" /frames 250 /shots 126,136 /capture "$work/shot" /cues "$work/cues.txt" \
    > "$work/out.txt" 2> "$work/err.txt"
status=$?
grep -E '^dumkin: (frame [0-9]+: (save pedestal|player stands)|front end state|level "|paused|resumed|program frame [0-9]+: save)' \
    "$work/out.txt"
check "the run exits 0 (status $status)" test "$status" -eq 0
check_data_log "$work/err.txt"
check "New loads the dream" grep -q '^dumkin: level "Ch00_SlumberField" loaded' "$work/out.txt"
check "the pedestal is used" grep -q -E '^dumkin: frame [0-9]+: save pedestal "SavePedestal" used' "$work/out.txt"
check "the save screen pauses the game at the pedestal" grep -q '^dumkin: paused at frame 85, 0 ladybugs$' "$work/out.txt"
check "Quick Save resumes the game" grep -q '^dumkin: resumed at frame 9[5-9], 0 ladybugs$' "$work/out.txt"
check "Quick Save is heard" grep -q '^95 Play OptionSelect$' "$work/cues.txt"
check "the save makes the pedestal the active one" \
    awk '/^dumkin: level "Ch00_SlumberField" loaded/ { n++ } n == 1 && /^dumkin: frame [0-9]+: save pedestal "SavePedestal" active$/ { ok = 1 } END { exit !ok }' "$work/out.txt"
saves="$work/share/The Dumkin Demo"
check "one save with its picture" test "$(ls "$saves" | tr '\n' '|')" = "Slumberfield - 1.dumkin|Slumberfield - 1.qbmp|"
check "the save dumps" "$tool" save dump "$saves/Slumberfield - 1.dumkin"

# The save's picture fills 200 x 150 at (70, 85) of the screen (86, 101 on
# the 640 x 480 frame) once the save is chosen; with "New Save" chosen the
# dimmed level shows there. Far from it (the frame's rim) nothing changes.
region_mean() { # FILE X0 Y0 X1 Y1: the mean brightness of the rectangle
    tga_pixels "$1" | awk -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
        '$1 >= a && $1 < c && $2 >= b && $2 < d { s += $3 + $4 + $5; n++ } END { printf "%d\n", n ? s / n : -1 }'
}
before=$(region_mean "$work/shot126.tga" 96 111 276 241)
after=$(region_mean "$work/shot136.tga" 96 111 276 241)
rim_before=$(region_mean "$work/shot126.tga" 0 0 640 12)
rim_after=$(region_mean "$work/shot136.tga" 0 0 640 12)
check "choosing the save shows its picture (brightness $before -> $after)" test "$((after - before))" -ge 40
check "the rest of the frame stays (rim $rim_before, $rim_after)" test "$rim_before" -eq "$rim_after"

# Exit, Yes: the main menu; Continue loads the save: the player stands where
# he saved, at the pedestal.
check "Exit, Yes leaves for the main menu" grep -q -E '^dumkin: front end state 10 -> 5 at frame' "$work/out.txt"
check "Continue leaves the main menu for the save's level" grep -q -E '^dumkin: front end state 6 -> 10 at frame 250$' "$work/out.txt"
check "the level loads again" test "$(grep -c '^dumkin: level "Ch00_SlumberField" loaded' "$work/out.txt")" -eq 2
stood=$(grep -E '^dumkin: frame [0-9]+: player stands at' "$work/out.txt" | tail -1 | sed -E 's/.* at //')
landed=$(sed -n -E 's/^dumkin: program frame [0-9]+: save loaded, player at //p' "$work/out.txt")
check "Continue lands where he saved (saved at ${stood:-?}, landed at ${landed:-?})" test -n "$landed" -a "$landed" = "$stood"
check "that is at the pedestal" awk -v p="$landed" \
    'BEGIN { split(p, c, " "); exit !(c[1] > -330 && c[1] < -200 && c[3] > -600 && c[3] < -440) }'
check "the save brings its pedestal back as the active one" \
    awk '/^dumkin: level "Ch00_SlumberField" loaded/ { n++ } n == 2 && /^dumkin: frame [0-9]+: save pedestal "SavePedestal" active$/ { ok = 1 } END { exit !ok }' "$work/out.txt"

# A damaged save through the load screen: its stream's first object is
# overwritten, so the restore walk refuses it (as "save check" does). Main
# menu, Down twice to Load, Return; the load screen takes the one save: Load.
# The store refuses it: a notice in the middle of the screen (frame 65),
# nothing restored, no level loaded; Return closes the notice (frame 95),
# Escape backs out to the main menu.
bad_dir="$work/badsave"
mkdir -p "$bad_dir/cfg" "$bad_dir/share/The Dumkin Demo" "$bad_dir/run"
chmod 700 "$bad_dir/run"
bad="$bad_dir/share/The Dumkin Demo/Slumberfield - 1.dumkin"
cp "$saves/Slumberfield - 1.dumkin" "$bad"
stream=$("$tool" save dump --json "$bad" | sed -n 's/^ *"stream_bytes": \([0-9]*\),*$/\1/p')
at=$(( $(stat -c %s "$bad") - 11 - stream + 8 ))
printf '\377%.0s' $(seq 1 24) | dd of="$bad" bs=1 seek="$at" conv=notrunc status=none
check "damaged save: the tool refuses it" bash -c "! '$tool' save check '$bad' > /dev/null"
keys="0:/10:KBD_DOWN/12:/16:KBD_DOWN/18:/30:KBD_RETURN/32:/50:KBD_RETURN/52:/80:KBD_RETURN/82:/110:KBD_ESCAPE/112:"
keys="$keys/140:EXIT"
XDG_CONFIG_HOME="$bad_dir/cfg" XDG_DATA_HOME="$bad_dir/share" XDG_RUNTIME_DIR="$bad_dir/run" \
    timeout 240 "$game" /keys "$keys" /shots 65,95 /capture "$bad_dir/shot" > "$bad_dir/out.txt" 2> "$bad_dir/err.txt"
status=$?
grep -E '^dumkin: (front end state|level "|program frame [0-9]+: (save|the save))' "$bad_dir/out.txt"
check "damaged save: the run exits 0 (status $status)" test "$status" -eq 0
check "damaged save: the load screen opens" grep -q -E '^dumkin: front end state 6 -> 15 at frame 30$' "$bad_dir/out.txt"
check "damaged save: the store refuses it at Load, nothing restored" \
    grep -q -E '^dumkin: program frame 5[0-9]: the save could not be loaded \(the notice is shown\); not restored$' \
    "$bad_dir/out.txt"
check "damaged save: no level is loaded" bash -c "! grep -q '^dumkin: level ' '$bad_dir/out.txt'"
check "damaged save: the log says why" grep -q 'its saved state does not fit the level "Ch00_SlumberField"' \
    "$bad_dir/err.txt"
check "damaged save: Escape backs out to the main menu" grep -q -E '^dumkin: front end state 16 -> 5 at frame 110$' \
    "$bad_dir/out.txt"
# The notice's line of light text lies across the middle of the load screen
# while it is up, and goes with its one button (Return).
text_pixels() { # FILE: light pixels in the band of the notice's text
    tga_pixels "$1" | awk '$1 >= 190 && $1 < 450 && $2 >= 215 && $2 < 240 && $3 > 180 && $4 > 180 && $5 > 180 { n++ }
        END { print n + 0 }'
}
shown=$(text_pixels "$bad_dir/shot65.tga")
closed=$(text_pixels "$bad_dir/shot95.tga")
check "damaged save: the notice shows over the load screen ($shown light pixels)" test "$shown" -ge 60
check "damaged save: Return closes it ($closed light pixels)" test "$closed" -lt 10

# The settings screens with /dev (which shows Performance): Options, Video,
# up to the gamma slider, three steps right (30 to 60: gamma 1.5), down to
# Done; then Performance, down to its Done. Video's Done writes the display
# settings, Performance's Done the 44-byte performance file with the preset
# it opened on (balanced). A second run starts with the gamma kept.
set_dir="$work/settings"
mkdir -p "$set_dir/cfg" "$set_dir/share" "$set_dir/run"
chmod 700 "$set_dir/run"
keys="0:/10:KBD_DOWN/12:/20:KBD_RETURN/22:/30:KBD_DOWN/32:/40:KBD_RETURN/42:"
keys="$keys/50:KBD_UP/52:/54:KBD_UP/56:/58:KBD_UP/60:/62:KBD_UP/64:/70:KBD_RIGHT/72:/74:KBD_RIGHT/76:/78:KBD_RIGHT/80:"
keys="$keys/90:KBD_DOWN/92:/94:KBD_DOWN/96:/98:KBD_DOWN/100:/102:KBD_DOWN/104:/110:KBD_RETURN/112:"
keys="$keys/120:KBD_DOWN/122:/124:KBD_DOWN/126:/128:KBD_DOWN/130:/140:KBD_RETURN/142:"
keys="$keys/150:KBD_DOWN/152:/154:KBD_DOWN/156:/158:KBD_DOWN/160:/166:KBD_RETURN/168:/200:EXIT"
# The user's folders are named with a ".." (as a user's own may be): the game
# takes them as given, so the settings are kept all the same.
run_settings() { # NAME SWITCHES...
    local name=$1
    shift
    XDG_CONFIG_HOME="$set_dir/run/../cfg" XDG_DATA_HOME="$set_dir/not-made/../share" XDG_RUNTIME_DIR="$set_dir/run" \
        timeout 240 "$game" "$@" > "$set_dir/$name.txt" 2> "$set_dir/$name.err"
    echo $?
}
status=$(run_settings first /dev /keys "$keys" /cues "$set_dir/cues.txt")
check "settings: the run exits 0 (status $status)" test "$status" -eq 0
check "settings: the options open" grep -q -E '^dumkin: front end state 6 -> 3 at frame 20$' "$set_dir/first.txt"
check "settings: Video, its Done, Performance and its Done are heard" \
    test "$(grep -c -E '^(40|110|140|166) Play OptionSelect$' "$set_dir/cues.txt")" -eq 4
cfg="$set_dir/cfg/The Dumkin Demo"
display=$(od -An -tf4 -N4 "$cfg/DisplaySettings.bin" 2> /dev/null | tr -d ' ')
check "settings: the display settings keep gamma 1.5 (got ${display:-none})" test "$display" = "1.5"
check "settings: the performance file has 44 bytes" test "$(stat -c %s "$cfg/PerformanceSettings2.bin" 2> /dev/null)" = 44
preset=$(od -An -td4 -j40 -N4 "$cfg/PerformanceSettings2.bin" 2> /dev/null | tr -d ' ')
check "settings: with the preset balanced (got ${preset:-none})" test "$preset" = 1
check "settings: the audio settings are written at quit" test "$(stat -c %s "$cfg/AudioSettings.bin" 2> /dev/null)" = 16
check "settings: no name in the user's folders is refused" bash -c "! grep -q \"leaves the data root\" '$set_dir/first.err'"
# The data tool, run in the data folder (whose scalability database bounds the
# performance values), checks each settings file the game wrote with the
# settings reader, which takes it.
for file in "$cfg"/*.bin; do
    name=$(basename "$file")
    "$tool" check "$file" > "$set_dir/check-$name.txt" 2>&1
    status=$?
    check "settings: the data tool checks $name as settings and the game's reader takes it (status $status)" \
        bash -c "test $status -eq 0 && grep -q 'is checked as settings' '$set_dir/check-$name.txt' &&
                 grep -q \"$name: the game's reader accepts it\$\" '$set_dir/check-$name.txt'"
done
status=$(run_settings again /keys "0:/10:EXIT")
check "settings: the second run exits 0 (status $status)" test "$status" -eq 0
check "settings: the second run starts with gamma 1.5" grep -q '^dumkin: display gamma 1.50$' "$set_dir/again.txt"

# The saves outside the chapter table: written, named after their levels,
# each with its record; the data tool reads the record as the game does.
wait
for name in hamlet wilds; do
    check "$name: the save test exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
    check "$name: saved, and restored in the level it was loaded back into" \
        grep -q '^dumkin:   save test: save yes, thumbnail yes, reloaded yes, restored yes$' "$work/$name/out.txt"
done
for name in bare long; do
    check "no user folder ($name): the save test exits 0 (status $(cat "$nohome/$name.status"))" \
        test "$(cat "$nohome/$name.status")" -eq 0
    check "no user folder ($name): saved, reloaded and restored" \
        grep -q '^dumkin:   save test: save yes, thumbnail yes, reloaded yes, restored yes$' "$nohome/$name.txt"
    check "no user folder ($name): every script is read" bash -c "! grep -q 'script_module::Load' '$nohome/$name.err'"
done
check "no user folder (bare): the line says why and where the files go" grep -q -E \
    '^rsc_mgr::MakePath  no user folder for "CSIDL_PERSONAL\\The Dumkin Demo": neither XDG_DATA_HOME nor HOME is set; its files go to /.*/nohome/data/common/the dumkin demo$' \
    "$nohome/bare.err"
check "no user folder (long): the line names the value too long" grep -q -E \
    '^rsc_mgr::MakePath  no user folder for "CSIDL_APPDATA\\The Dumkin Demo": XDG_CONFIG_HOME is too long to use \(4041 characters\); its files go to /.*/nohome/data/common/the dumkin demo$' \
    "$nohome/long.err"
check "no user folder (long): so does the draw-state list's line" grep -q \
    '^engset_FolderPath: no folder for "DrawStates.bin": XDG_CACHE_HOME is too long to use (4041 characters)$' \
    "$nohome/long.err"
for name in bare long; do
    # One line for each thing not kept (the display, performance and control
    # settings, the draw-state list), and none of the folder lines twice.
    check "no user folder ($name): a line for each thing not kept" \
        test "$(grep -o '^engset_FolderPath: no folder for "[^"]*"' "$nohome/$name.err" | sort | cut -d'"' -f2 | tr '\n' '|')" = \
        "DisplaySettings.bin|DrawStates.bin|PerformanceSettings2.bin|WembleControlSetup3.bin|"
    repeats=$(grep -E '^(engset_FolderPath|rsc_mgr::MakePath|eng_AcquireInstanceLock)' "$nohome/$name.err" | sort | uniq -d)
    check "no user folder ($name): each folder line once${repeats:+: $repeats}" test -z "$repeats"
    check "no user folder ($name): the one-copy check is on" bash -c "! grep -q '^eng_AcquireInstanceLock' '$nohome/$name.err'"
done
check "no user folder: a second copy on the same data while the first runs is refused (status $(cat "$nohome/second.status"))" \
    bash -c "test $(cat "$nohome/second.status") -eq 1 && grep -q '^Dumkin Error: The Dumkin is already running\.$' '$nohome/second.err'"
check "no user folder (long): no line says a value is unset" bash -c "! grep -q 'neither' '$nohome/long.err'"
check "no user folder: the second run found the first's save and folder" \
    test "$(ls "$nohome/data/common/the dumkin demo" | tr '\n' '|')" = \
    "AudioSettings.bin|CameraSettings.bin|The Dumkin.lock|Wilds - 1.dumkin|Wilds - 1.level|Wilds - 1.qbmp|Wilds - 2.dumkin|Wilds - 2.level|Wilds - 2.qbmp|"
check "a user folder of 1,000 characters: the save test exits 0 (status $(cat "$deep/status"))" \
    test "$(cat "$deep/status")" -eq 0
check "a user folder of 1,000 characters: saved, reloaded and restored" \
    grep -q '^dumkin:   save test: save yes, thumbnail yes, reloaded yes, restored yes$' "$deep/out.txt"
check "a user folder of 1,000 characters: every file is kept there" \
    test "$(ls "$deepdir/The Dumkin Demo" | grep -v '^DrawStates.bin$' | tr '\n' '|')" = \
    "AudioSettings.bin|CameraSettings.bin|The Dumkin.lock|Wilds - 1.dumkin|Wilds - 1.level|Wilds - 1.qbmp|"
for name in user bare; do
    check "a data folder at 300 characters ($name): the save test exits 0 (status $(cat "$work/farhome/$name.status"))" \
        test "$(cat "$work/farhome/$name.status")" -eq 0
    check "a data folder at 300 characters ($name): saved, reloaded and restored" \
        grep -q '^dumkin:   save test: save yes, thumbnail yes, reloaded yes, restored yes$' "$work/farhome/$name.txt"
done
check "a data folder at 300 characters: the save with a user folder is kept there" \
    test -s "$work/farhome/share/The Dumkin Demo/Wilds - 1.dumkin"
made=$(comm -13 "$work/farhome/before.txt" <(find "$far" | sort) | grep -vF "$fardata/common/the dumkin demo")
check "a data folder at 300 characters: nothing made outside its own common${made:+: $made}" test -z "$made"
check "a data folder at 300 characters (bare): its files are in its own common" \
    test "$(ls "$fardata/common/the dumkin demo" | tr '\n' '|')" = \
    "AudioSettings.bin|CameraSettings.bin|The Dumkin.lock|Wilds - 1.dumkin|Wilds - 1.level|Wilds - 1.qbmp|"
check "a data folder of ${#neardata} characters (bare): the front end exits 0 (status $(cat "$work/near.front.status"))" \
    test "$(cat "$work/near.front.status")" -eq 0
check "a data folder of ${#neardata} characters (bare): the four logo movies play" \
    test "$(grep -c '^dumkin: logo movie ".*" played$' "$work/near.front.txt")" -eq 4
check "a data folder of ${#neardata} characters (bare): the save test exits 0 (status $(cat "$work/near.status"))" \
    test "$(cat "$work/near.status")" -eq 0
check "a data folder of ${#neardata} characters (bare): saved, reloaded and restored" \
    grep -q '^dumkin:   save test: save yes, thumbnail yes, reloaded yes, restored yes$' "$work/near.txt"
check "a data folder of ${#neardata} characters (bare): its files are in its own common" \
    test "$(ls "$neardata/common/the dumkin demo" | tr '\n' '|')" = \
    "AudioSettings.bin|CameraSettings.bin|The Dumkin.lock|Wilds - 1.dumkin|Wilds - 1.level|Wilds - 1.qbmp|"
check "a data folder of ${#neardata} characters: no path is refused on the way" \
    bash -c "! grep -h 'refused' '$work/near.front.err' '$work/near.err' | grep -q ."
for where in short near; do
    pic="$work/pic-$where"
    [[ $where == near ]] && pic=$pic_near
    check "the hamlet's picture run ($where data folder) exits 0 (status $(cat "$pic/status"))" test "$(cat "$pic/status")" -eq 0
    failed=$(cat "$pic/out.txt" "$pic/err.txt" | grep -c 'Load(failed)')
    check "the hamlet's picture run ($where data folder): no failed load ($failed)" test "$failed" -eq 0
    check "the hamlet's picture run ($where data folder): the level's last frame captured" test -s "$pic/frame.tga"
done
check "a data folder of ${#neardata} characters: the hamlet's last frame is the short folder's picture" \
    cmp -s "$work/pic-short/frame.tga" "$pic_near/frame.tga"
twins=$(find "$nohome/data" | awk '{ print tolower($0) }' | sort | uniq -d)
check "no user folder: no name in the data differs from another only in letter case${twins:+: $twins}" test -z "$twins"
check "no user folder: a normal start on that data then works (status $(cat "$nohome/normal.status"))" \
    bash -c "test $(cat "$nohome/normal.status") -eq 0 && ! grep -q 'incomplete' '$nohome/normal.err'"

level_saves() { # NAME: the files of the run's save folder, joined by '|'
    ls "$work/$1/share/The Dumkin Demo" | tr '\n' '|'
}
check "hamlet: the save is named after the hamlet, with its record" \
    test "$(level_saves hamlet)" = "Hamlet - 1.dumkin|Hamlet - 1.level|Hamlet - 1.qbmp|"
check "wilds: the save is named after the Wilds, with its record" \
    test "$(level_saves wilds)" = "Wilds - 1.dumkin|Wilds - 1.level|Wilds - 1.qbmp|"
"$tool" save dump "$work/hamlet/share/The Dumkin Demo/Hamlet - 1.dumkin" > "$work/hamlet/dump.txt" 2>&1
check "hamlet: the dump shows the hamlet's name and its level" \
    grep -q -E '^display name: "Hamlet - [A-Z][a-z]{2} ' "$work/hamlet/dump.txt"
check "hamlet: the dump names the level from its record" grep -q '^level: "Hamlet" (the record beside it)$' \
    "$work/hamlet/dump.txt"
# The tool judges a save in the data folder as Continue does: where it comes
# back, and (below) what the game refuses.
"$tool" save check --data "$work/data" "$work/hamlet/share/The Dumkin Demo/Hamlet - 1.dumkin" > "$work/hamlet/check.txt" 2>&1
check "hamlet: the tool takes the save in the hamlet" grep -q -E \
    'Hamlet - 1\.dumkin: it comes back in the level "Hamlet" \(the record beside it names it\)$' "$work/hamlet/check.txt"
# Its level record is checked with the save, in the data folder; without one
# the tool says it cannot judge the save (exit 3), never that the game takes it.
"$tool" check "$work/hamlet/share/The Dumkin Demo/Hamlet - 1.level" > "$work/hamlet/record.txt" 2>&1
status=$?
check "hamlet: the record is checked with its save, which the game takes (status $status)" \
    bash -c "test $status -eq 0 && grep -q 'Hamlet - 1\.dumkin: the game.s reader accepts it (2 layers' '$work/hamlet/record.txt'"
(cd "$work" && DUMKIN_DATA= "$tool" check "$work/hamlet/share/The Dumkin Demo/Hamlet - 1.dumkin" \
    > "$work/hamlet/nodata.txt" 2>&1)
status=$?
check "hamlet: without a data folder the save is not judged (status $status)" \
    bash -c "test $status -eq 3 && grep -q 'the game.s reader cannot judge it here' '$work/hamlet/nodata.txt'"

# stood_at NAME: where the player stood when the save test's save was made
# (he had stopped before it).
stood_at() {
    awk '/^dumkin: save written/ { exit } /^dumkin: frame [0-9]+: player stands at / { p = $0 } END { sub(/.* at /, "", p); print p }' \
        "$work/$1/out.txt"
}
# again NAME KEYS OUT: a run of the front end with the run NAME's saves, in
# the background; its report in NAME/OUT.txt, its errors in OUT.err, its exit
# status in OUT.status. The user's folders are named with a "..": the saves
# are listed all the same.
again() {
    (cd "$work/data" && XDG_CONFIG_HOME="$work/$1/run/../cfg" XDG_DATA_HOME="$work/$1/cfg/../share" XDG_RUNTIME_DIR="$work/$1/run" \
        timeout 240 "$game" /keys "$2" /frames 20 > "$work/$1/$3.txt" 2> "$work/$1/$3.err"
     echo $? > "$work/$1/$3.status") &
}
# Main menu: down twice to Load (frames 10, 16), take it (30); the load screen
# takes the one save: Load (50). A refused save's notice is closed (80),
# Escape backs out to the main menu (110) and the run ends (140).
load_keys="0:/10:KBD_DOWN/12:/16:KBD_DOWN/18:/30:KBD_RETURN/32:/50:KBD_RETURN/52:"
refused_keys="$load_keys/80:KBD_RETURN/82:/110:KBD_ESCAPE/112:/140:EXIT"
# set_save_time FILE SECONDS: the save time in a save's header (8 bytes,
# little-endian, 40 bytes into the header after the length-prefixed name).
set_save_time() {
    local len
    len=$(od -An -tu4 -N4 "$1" | tr -d ' ')
    printf "$(printf '%016x' "$2" | sed -E 's/(..)(..)(..)(..)(..)(..)(..)(..)/\\x\8\\x\7\\x\6\\x\5\\x\4\\x\3\\x\2\\x\1/')" |
        dd of="$1" bs=1 seek=$((4 + len + 1 + 40)) conv=notrunc status=none
}
# Both saves in one folder, the hamlet's a minute older than the Wilds'.
mkdir -p "$work/both/cfg" "$work/both/share/The Dumkin Demo" "$work/both/run"
chmod 700 "$work/both/run"
cp "$work/hamlet/share/The Dumkin Demo"/* "$work/wilds/share/The Dumkin Demo"/* "$work/both/share/The Dumkin Demo/"
save_time() { # FILE: the save time in a save's header, as the data tool reads it
    "$tool" save dump --json "$1" | sed -n 's/^ *"save_time": \([0-9]*\),*$/\1/p'
}
wilds_time=$(save_time "$work/both/share/The Dumkin Demo/Wilds - 1.dumkin")
set_save_time "$work/both/share/The Dumkin Demo/Hamlet - 1.dumkin" $((wilds_time - 60))
# Its level record names the hamlet for the save of that time (a line
# "<save time> <level>").
echo "$((wilds_time - 60)) Hamlet" >> "$work/both/share/The Dumkin Demo/Hamlet - 1.level"
# Main menu: down twice to Load, take it (30); the load screen's focus is on
# Load: down three times to the list (40-48); the pad's button 2 takes the
# list (54), its hat goes down to the older save (58), button 2 lets go
# (62); up three times to Load (66-74), Return (80).
older_keys="0:/10:KBD_DOWN/12:/16:KBD_DOWN/18:/30:KBD_RETURN/32:/40:KBD_DOWN/42:/44:KBD_DOWN/46:/48:KBD_DOWN/50:"
older_keys="$older_keys/54:PC_BTN_2/56:/58:PC_POV_DOWN/60:/62:PC_BTN_2/64:/66:KBD_UP/68:/70:KBD_UP/72:/74:KBD_UP/76:"
older_keys="$older_keys/80:KBD_RETURN/82:"
# The same two saves, the pointer on the load screen (from 30): a click on
# the list below its entries (50), come there straight or over the hamlet's
# entry (44), leaves the Wilds', chosen as the screen opens, chosen; a click
# on Load (70) loads it. Each run in a folder of its own.
for name in beside over; do
    mkdir -p "$work/$name/cfg" "$work/$name/run"
    chmod 700 "$work/$name/run"
    cp -R "$work/both/share" "$work/$name/share"
done
beside_keys="0:POINTER=5x5/10:KBD_DOWN/12:/16:KBD_DOWN/18:/30:KBD_RETURN/32:"
beside_click="/50:POINTER=300x380,MOUSE_BTN_L/52:/60:POINTER=486x116/70:POINTER=486x116,MOUSE_BTN_L/72:"
# The Wilds' save as older builds wrote it: named after chapter 1, no record.
mkdir -p "$work/old/cfg" "$work/old/share/The Dumkin Demo" "$work/old/run"
chmod 700 "$work/old/run"
cp "$work/wilds/share/The Dumkin Demo/Wilds - 1.dumkin" "$work/old/share/The Dumkin Demo/Quillstead - 1.dumkin"
# A save cut short (its file truncated to half: the block is cut, the head
# whole): listed by its head, it is refused when it is chosen.
mkdir -p "$work/cut/cfg" "$work/cut/share/The Dumkin Demo" "$work/cut/run"
chmod 700 "$work/cut/run"
cut_save="$work/cut/share/The Dumkin Demo/Slumberfield - 1.dumkin"
cp "$saves/Slumberfield - 1.dumkin" "$cut_save"
truncate -s $(( $(stat -c %s "$cut_save") / 2 )) "$cut_save"
# Main menu: up to Continue (frame 10), take it (20).
again hamlet "0:/10:KBD_UP/12:/20:KBD_RETURN/22:" continue
again wilds "$load_keys" load
again old "$refused_keys" load
again cut "$refused_keys" load
again both "$older_keys" load
again beside "$beside_keys/40:POINTER=300x380$beside_click" load
again over "$beside_keys/40:POINTER=300x289/44:POINTER=300x380$beside_click" load
# The load screen with the Wilds' save at three sizes (captured at 45, its
# preview shown), each in a folder of its own with a copy of the save.
sizes=("640 480" "800 600" "1024 768")
for size in "${sizes[@]}"; do
    dir="$work/preview${size% *}"
    mkdir -p "$dir/cfg" "$dir/run"
    chmod 700 "$dir/run"
    cp -R "$work/wilds/share" "$dir/share"
    (cd "$work/data" && XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        timeout 240 "$game" /size $size /keys "0:/10:KBD_DOWN/12:/16:KBD_DOWN/18:/30:KBD_RETURN/32:/60:EXIT" \
        /shots 45 /capture "$dir/shot" > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
done
wait
# The same save taken by Continue: refused with the notice at the main menu.
again old "0:/10:KBD_UP/12:/20:KBD_RETURN/22:/50:KBD_RETURN/52:/80:EXIT" continue

grep -E '^dumkin: (front end state|level "|program frame [0-9]+: (save|the save))' "$work/hamlet/continue.txt"
check "hamlet: the Continue run exits 0 (status $(cat "$work/hamlet/continue.status"))" \
    test "$(cat "$work/hamlet/continue.status")" -eq 0
check "hamlet: Continue loads the hamlet" grep -q '^dumkin: level "Hamlet" loaded' "$work/hamlet/continue.txt"
landed=$(sed -n -E 's/^dumkin: program frame [0-9]+: save loaded, player at //p' "$work/hamlet/continue.txt")
check "hamlet: Continue lands where he saved (saved at $(stood_at hamlet), landed at ${landed:-?})" \
    test -n "$landed" -a "$landed" = "$(stood_at hamlet)"
check "hamlet: every object of the save is in the level" bash -c "! grep -q 'COULD NOT FIND OBJECT' '$work/hamlet/continue.err'"

# loaded NAME FRAME LEVEL SAVED: the run NAME's load screen left at FRAME
# (Load) for LEVEL, where the save came back whole with the player where he
# stood when the run SAVED made it.
loaded() {
    local out="$work/$1/load.txt" landed
    grep -E '^dumkin: (front end state|level "|program frame [0-9]+: (save|the save))' "$out"
    check "$1: the load run exits 0 (status $(cat "$work/$1/load.status"))" test "$(cat "$work/$1/load.status")" -eq 0
    check "$1: the load screen leaves for the save's level" grep -q -E "^dumkin: front end state 16 -> 10 at frame $2\$" \
        "$out"
    check "$1: the load screen's save comes back in $3" grep -q "^dumkin: level \"$3\" loaded" "$out"
    landed=$(sed -n -E 's/^dumkin: program frame [0-9]+: save loaded, player at //p' "$out")
    check "$1: it lands where he saved (saved at $(stood_at "$4"), landed at ${landed:-?})" \
        test -n "$landed" -a "$landed" = "$(stood_at "$4")"
    check "$1: every object of the save is in the level" bash -c "! grep -q 'COULD NOT FIND OBJECT' '$work/$1/load.err'"
}
loaded wilds 50 Wilds wilds
check "both: the hamlet's save is the older" \
    test "$(save_time "$work/both/share/The Dumkin Demo/Hamlet - 1.dumkin")" -lt "$wilds_time"
# The older save chosen in the list: the hamlet's, not the Wilds' listed first.
loaded both 80 Hamlet hamlet
# A click beside the entries chose none: the Wilds' save, chosen before, loads.
loaded beside 70 Wilds wilds
loaded over 70 Wilds wilds

# The save's picture lies where the screen's controls put it: 200 x 150 at
# (70, 85) of the screen's dialog, which sits 16 in from the 640 x 480
# screen's corner, in the window's middle. Inside it the picture varies (its
# brightness spreads, a standard deviation of 12 and more: the Wilds' save
# shows 24); beside it, left of it in the dialog, the screen's smooth shade
# does not (under 10).
region_spread() { # FILE X0 Y0 X1 Y1: the standard deviation of the rectangle's brightness
    tga_pixels "$1" | awk -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
        '$1 >= a && $1 < c && $2 >= b && $2 < d { v = ($3 + $4 + $5) / 3; s += v; q += v * v; n++ }
         END { if (!n) { print -1; exit } m = s / n; printf "%d\n", sqrt(q / n - m * m) }'
}
for size in "${sizes[@]}"; do
    w=${size% *}
    h=${size#* }
    dir="$work/preview$w"
    check "preview $size: the run exits 0 (status $(cat "$dir/status"))" test "$(cat "$dir/status")" -eq 0
    check "preview $size: the load screen opens" grep -q -E '^dumkin: front end state 6 -> 15 at frame 30$' "$dir/out.txt"
    x=$((w / 2 - 320 + 16 + 70))
    y=$((h / 2 - 240 + 16 + 85))
    inside=$(region_spread "$dir/shot45.tga" $((x + 10)) $((y + 10)) $((x + 190)) $((y + 140)))
    beside=$(region_spread "$dir/shot45.tga" $((x - 40)) $((y + 10)) $((x - 10)) $((y + 140)))
    check "preview $size: the save's picture at $x,$y (spread $inside)" test "$inside" -ge 12
    check "preview $size: the dialog's shade beside it (spread $beside)" test "$beside" -ge 0 -a "$beside" -lt 10
done

# refused NAME OUT WHY: the load screen refused the save with its notice and
# stayed (Escape left it for the main menu); no level loaded, none restored;
# the log says WHY.
refused() {
    grep -E '^dumkin: (front end state|level "|program frame [0-9]+: (save|the save))' "$work/$1/$2.txt"
    check "$1 ($2): the run exits 0 (status $(cat "$work/$1/$2.status"))" test "$(cat "$work/$1/$2.status")" -eq 0
    check "$1 ($2): the save is refused at Load with the notice, nothing restored" grep -q -E \
        '^dumkin: program frame 5[0-9]: the save could not be loaded \(the notice is shown\); not restored$' "$work/$1/$2.txt"
    check "$1 ($2): no level is loaded" bash -c "! grep -q '^dumkin: level ' '$work/$1/$2.txt'"
    check "$1 ($2): never reported loaded" bash -c "! grep -q 'save loaded' '$work/$1/$2.txt'"
    check "$1 ($2): Escape then backs out to the main menu" \
        grep -q -E '^dumkin: front end state 16 -> 5 at frame 110$' "$work/$1/$2.txt"
    check "$1 ($2): the log says why" grep -q "$3" "$work/$1/$2.err"
}
refused old load 'objects it restores are not in the level "Ch01_Quillstead"'
"$tool" save check --data "$work/data" "$work/old/share/The Dumkin Demo/Quillstead - 1.dumkin" > "$work/old/check.txt" 2>&1
check "old: the tool refuses the save as the game does" grep -q \
    "the game's reader refuses it: .*objects it restores are not in the level \"Ch01_Quillstead\"" "$work/old/check.txt"
refused cut load 'Slumberfield - 1\.dumkin: block of [0-9]* bytes runs past the end of the file'
check "cut: the refused save is kept" test -f "$cut_save"
wait
grep -E '^dumkin: (front end state|level "|program frame [0-9]+: (save|the save))' "$work/old/continue.txt"
check "old (continue): the run exits 0 (status $(cat "$work/old/continue.status"))" \
    test "$(cat "$work/old/continue.status")" -eq 0
check "old (continue): Continue refuses it with the notice, nothing restored" grep -q -E \
    '^dumkin: program frame 2[0-9]: the save could not be loaded \(the notice is shown\); not restored$' \
    "$work/old/continue.txt"
check "old (continue): no level is loaded, never reported loaded" \
    bash -c "! grep -q -E '^dumkin: level |save loaded' '$work/old/continue.txt'"
check "old (continue): the main menu stays" bash -c "! grep -q -E '^dumkin: front end state 6 -> ' '$work/old/continue.txt'"
check "old (continue): the log says why" grep -q 'objects it restores are not in the level "Ch01_Quillstead"' \
    "$work/old/continue.err"
# The Wilds gone from the game's data: their save has no level to come back in.
rm -rf "$work/data/Levels/Wilds" "$work/data"/Wilds.[0-9D]*
again wilds "$refused_keys" gone
wait
refused wilds gone 'its level "Wilds" is not in the game'"'"'s data'
check "wilds: the refused save is kept" test -f "$work/wilds/share/The Dumkin Demo/Wilds - 1.dumkin"

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -30 "$work/out.txt"
    tail -20 "$work/err.txt"
fi
exit $fail
