#!/usr/bin/env bash
# Runs the real program headless on three chapters' stand-ins with recorded
# pads. The forest, started as New would (/newgame), opens with its cinema:
# the help hint (its text in the subtitle box) waits until the cinema has
# ended; walking into the clearing completes the fifth quest and the chapter
# ends (started plainly, the quest is completed all the same but neither the
# hint nor the end comes). In the
# dragon chapter the step onto the phase-3 spot plays the page turn's movie
# once (a frame captured during it shows the page), the gold slide beyond
# it starts the gold cinema once, and a save made after both, loaded back,
# plays neither again. In the troll camp the player walks into the wet
# trigger, out and in again: it strikes once; the fog is half-way to its dry
# night look 10 s on and there at 20 s, the wet boulders dry and the
# cicadas come up to 0.1 (frames captured before the strike and after the
# fade, for a look); a save made during the fade loads with the dry look at once, the
# cicadas at 0.1 and no rain; the wallet used ends the level once its
# victory cue has played.
# Usage: dumkin_chapterends_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# The forest: the walk starts after the cinema (it holds the player).
run_level forest Gloamwald /newgame /frames 250 /input "0:0,0/100:0,1/130:0,0"
run_level plain Gloamwald /frames 160 /input "0:0,0/100:0,1/130:0,0"
# The dragon chapter: forward onto the spot (the page turn) and on to the slide.
run_level dragon Ch09_Varnox /frames 150 /savetest /shots 70 /capture "$work/page" /input "0:0,0/20:0,1/45:0,0"
# The camp: into the wet trigger, back out, in again; then standing through
# the fade. The forward and back keys steer by his own facing, so the camera's
# moves do not change his way.
run_level fade Ch02_SpitSupper /frames 640 /cues "$work/fade-cues.txt" /capture "$work/after.tga" \
    /keys "0:/20:KBD_UP/32:/40:KBD_DOWN/52:/60:KBD_UP/65:/600:"
run_level before Ch02_SpitSupper /frames 40 /capture "$work/before.tga"
run_level reload Ch02_SpitSupper /frames 60 /savetest /input "0:0,0/20:0,1/32:0,0"
run_level wallet Ch02_SpitSupper /frames 400 /cues "$work/wallet-cues.txt" /input "0:0,0/20:0,1/50:0,0/60:0,0,3/62:0,0"
wait

for name in forest plain dragon fade before reload wallet; do
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
    check "$name: the level loaded" grep -q -E '^dumkin: level "(Gloamwald|Ch09_Varnox|Ch02_SpitSupper)" loaded' \
        "$work/$name/out.txt"
    check_data_log "$work/$name/err.txt"
done
at() { # FILE REGEX: the level frame of the first report line "frame N: REGEX"
    sed -n -E "s/^dumkin: frame ([0-9]+): $2\$/\1/p" "$1" | head -1
}

forest="$work/forest/out.txt"
grep -E '^dumkin: (frame [0-9]+: (gloamwald|level end|AIAction: action|subtitle)|cinema "|the level ended)' "$forest"
cin_end=$(sed -n -E 's/^dumkin: cinema "Forest Opening" end at level frame ([0-9]+)$/\1/p' "$forest")
hint=$(at "$forest" 'gloamwald help hint shown')
quest=$(at "$forest" 'AIAction: action 0 changed quest Q_06_DRINK_A_POTION to state 2')
ended=$(at "$forest" 'gloamwald end of chapter requested')
check "forest: the opening cinema starts with the level" grep -q '^dumkin: cinema "Forest Opening" begin at level frame 0$' "$forest"
check "forest: New arms the help hint" test "$(at "$forest" 'gloamwald help hint armed')" = 1
check "forest: the hint waits for the cinema's end (cinema ${cin_end:-?}, hint ${hint:-none})" \
    test -n "$cin_end" -a -n "$hint" -a "${hint:-0}" -gt "${cin_end:-0}" -a "${hint:-0}" -le $(( ${cin_end:-0} + 2 ))
shown=$(at "$forest" 'subtitle "INFO_HELP" shows "Lost among the trees\? Press Pause and read your quest log\."')
check "forest: the hint's text shows in the subtitle box (frame ${shown:-none})" test -n "$shown" -a "${shown:-0}" -ge "${hint:-1}"
check "forest: the clearing completes quest 5 (frame ${quest:-none}) and the end is asked for at once (${ended:-none})" \
    test -n "$quest" -a "${ended:-0}" = "${quest:-x}"
check "forest: the level ends by itself" grep -q -E '^dumkin: the level ended by itself after [0-9]+ frames' "$forest"
plain="$work/plain/out.txt"
check "plain: without New the quest is completed all the same" \
    grep -q -E '^dumkin: frame [0-9]+: AIAction: action 0 changed quest Q_06_DRINK_A_POTION to state 2$' "$plain"
check "plain: but outside a demo game neither the hint nor the end comes" \
    bash -c "! grep -q -E 'gloamwald|level end requested|ended by itself' '$plain'"

dragon="$work/dragon/out.txt"
grep -E '^dumkin: (frame [0-9]+: (varnox|level movie)|cinema "|program frame|save|thumbnail|saved state)' "$dragon"
# The first run's report ends at the save; the reloaded run's follows it.
first=$(sed '/^dumkin: save written/q' "$dragon")
again=$(sed -n '/^dumkin: thumbnail /,$p' "$dragon")
# Without ffmpeg the sample has no movies: the page turn finds none and counts as played.
played=played
command -v ffmpeg > /dev/null || played=missing
movie=$(sed -n -E "s/^dumkin: frame ([0-9]+): level movie \"PageTurn_13\" $played, program frame [0-9]+\$/\1/p" <<< "$first")
gold=$(sed -n -E 's/^dumkin: cinema "Base_Wemble_Steps_on_Gold" begin at level frame ([0-9]+)$/\1/p' <<< "$first")
check "dragon: the step onto the spot plays the page turn's movie (frame ${movie:-none})" \
    test -n "$movie" -a "${movie:-0}" -ge 20 -a "${movie:-0}" -le 32
check "dragon: the movie plays once in all" test "$(grep -c 'level movie' "$dragon")" -eq 1
check "dragon: the slide beyond starts the gold cinema (frame ${gold:-none}), once in all" \
    test -n "$gold" -a "${gold:-0}" -gt "${movie:-0}" -a "$(grep -c 'cinema "Base_Wemble_Steps_on_Gold" begin' "$dragon")" -eq 1
check "dragon: the save made after both is loaded back" grep -q '^dumkin: saved state restored in the reloaded level$' "$dragon"
check "dragon: the reloaded level knows the page turn done" grep -q -E '^dumkin: frame [0-9]+: varnox page turn played$' <<< "$again"
probe() { # FILE X Y: the mean colour "R G B" of the 13 x 13 pixels around X, Y
    tga_pixels "$1" | awk -v cx="$2" -v cy="$3" '
        $1 >= cx - 6 && $1 <= cx + 6 && $2 >= cy - 6 && $2 <= cy + 6 { r += $3; g += $4; b += $5; n++ }
        END { if (n) printf "%d %d %d\n", r / n, g / n, b / n }'
}
if [ "$played" = played ]; then
    check "dragon: a frame of the page turn is captured while the movie plays" \
        grep -q -E '^dumkin: program frame 70 captured to .*page70\.tga \(front end state 17\)$' "$dragon"
    page=$(probe "$work/page70.tga" 200 240)
    read -r r g b <<< "$page"
    check "dragon: the captured frame shows the parchment page ($page)" \
        test "${r:-0}" -gt 150 -a "${r:-0}" -gt $(( ${b:-0} + 40 )) -a "${g:-0}" -gt "${b:-0}"
fi

fade="$work/fade/out.txt"
grep -E '^dumkin: frame [0-9]+: (spitsupper|player stands)' "$fade"
struck=$(at "$fade" 'spitsupper struck')
look() { # FILE FRAME: the camp's look reported on that frame
    sed -n -E "s/^dumkin: frame $2: spitsupper (fog .*)\$/\1/p" "$1" | head -1
}
half=$(look "$fade" $(( ${struck:-0} + 300 )))
full=$(look "$fade" $(( ${struck:-0} + 600 )))
stands() { grep -c -E "^dumkin: frame [0-9]+: player stands at 0\.0 [0-9.]+ $1" "$fade"; }
check "fade: the player stood in the wet trigger twice with a step out between" \
    test "$(stands '-5[2-5][0-9]\.')" -ge 2 -a "$(stands '-(5[6-9]|6[0-9])[0-9]\.')" -ge 1
check "fade: the two entries strike once (frame ${struck:-none})" \
    test -n "$struck" -a "$(grep -c 'spitsupper struck' "$fade")" -eq 1 -a "$(grep -c ' LightningStrikeRock$' "$work/fade-cues.txt")" -eq 1 \
    -a "$(grep -c ' Landslide$' "$work/fade-cues.txt")" -eq 1
check "fade: before the strike the rain falls on wet rocks in the haze" \
    test "$(look "$fade" 1)" = "fog 146 102 62 start 1200 end 5000, wet 1.00 1.00 1.00, cicadas silent 0.00, rain 1.00"
near() { # LOOK EXPECTED: the same words, each number within a step of the expected one
    awk -v a="$1" -v b="$2" 'BEGIN {
        n = split(a, x, /[ ,]+/); if (n != split(b, y, /[ ,]+/)) exit 1
        for (i = 1; i <= n; i++) {
            if (y[i] !~ /^[0-9.]+$/) { if (x[i] != y[i]) exit 1; continue }
            d = x[i] - y[i]; if (d < 0) d = -d
            if (d > (y[i] >= 100 ? 10 : (index(y[i], ".") ? 0.011 : 1))) exit 1
        }
    }'
}
check "fade: 10 s on the fog is half-way, the rocks half dry, the cicadas at half (${half:-none})" \
    near "$half" "fog 85 62 50 start 1600 end 9000, wet 0.50 0.50 0.50, cicadas 0.05, rain 0.50"
check "fade: 20 s on the dry night look, the cicadas at 0.1, no rain (${full:-none})" \
    test "$full" = "fog 24 22 38 start 2000 end 13000, wet 0.00 0.00 0.00, cicadas 0.10, rain 0.00"
# The frames captured before the strike and after the fade (for a look: the
# rain streaks gone, the far room darker): both written whole.
for f in before after; do
    check "fade: the frame $f the strike is captured" test "$(stat -c %s "$work/$f.tga" 2> /dev/null)" = 1228818
done

reload="$work/reload/out.txt"
grep -E '^dumkin: (frame [0-9]+: spitsupper|save|thumbnail|saved state)' "$reload"
after_load=$(sed -n '/^dumkin: thumbnail /,$p' "$reload" | sed -n -E 's/^dumkin: frame 1: spitsupper (fog .*)$/\1/p')
check "reload: a save made during the fade loads dry at once, cicadas at 0.1, no rain (${after_load:-none})" \
    test "$after_load" = "fog 24 22 38 start 2000 end 13000, wet 0.00 0.00 0.00, cicadas 0.10, rain 0.00"
check "reload: and strikes no more" test "$(grep -c 'spitsupper struck' "$reload")" -eq 1

wallet="$work/wallet/out.txt"
grep -E '^dumkin: (frame [0-9]+: (spitsupper (struck|ending)|level end)|the level ended)' "$wallet"
ending=$(at "$wallet" 'spitsupper ending')
end_at=$(at "$wallet" 'level end requested')
check "wallet: the wallet used while the cicadas play starts the ending (frame ${ending:-none})" test -n "$ending" -a "${ending:-0}" -ge 60
check "wallet: the victory cue plays" grep -q -E ' Play MUSIC_COMBAT_Reg2_Level7_Win$' "$work/wallet-cues.txt"
check "wallet: the level ends once the cue has played (frame ${end_at:-none})" \
    test -n "$end_at" -a "${end_at:-0}" -gt "${ending:-0}"
check "wallet: the run ends with the level" grep -q -E '^dumkin: the level ended by itself after [0-9]+ frames' "$wallet"
# /newgame starts a level: without /level it is refused.
"$game" /newgame /frames 5 > "$work/alone.txt" 2>&1
alone=$?
check "/newgame without /level is refused (status $alone)" \
    test "$alone" -eq 2 -a -n "$(grep '^dumkin: /newgame goes with /level' "$work/alone.txt")"
finish "$forest" "$plain" "$dragon" "$fade" "$reload" "$wallet"
