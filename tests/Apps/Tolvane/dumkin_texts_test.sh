#!/usr/bin/env bash
# The sample's texts. Every string id the game's code asks for (the literals
# of Support and Apps, the quest items', statistics' and keys' names) has a
# readable text in the "ui" tables of ENG and FRE (string_ids.py). Every
# chapter's quest log files are there and hold each quest's texts where the
# quest log reads them (`dumkin-data chapter check`); a chapter without its
# description table and a table whose order is not the quests' are named.
# In the dream level the quest log lists the dream's quest from the start
# (captured: its name on the first line, the legend between the panels).
# Every level's loading card has a name of its own in ENG and FRE, a level
# outside the chapters a hint of its own too (a chapter's card shows the
# shared lines, so no hint is kept under a chapter's key); the chapters' hints name the keys they ask for by the font's
# tags ("<b>" use), as the quick tips do, never by a control's word ("Use"),
# and two levels that read one chapter's information files both find their
# hint in them.
# Usage: dumkin_texts_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_root=$(cd "$here/../../.." && pwd)
strings="$work/data/common/strings"

for lang in ENG FRE; do
    "$tool" strings dump --json "$strings/$lang/ui_strings.bin" > "$work/ui-$lang.json"
done
python3 "$here/string_ids.py" "$source_root" "$work/ui-ENG.json" "$work/ui-FRE.json" > "$work/ids.txt"
status=$?
cat "$work/ids.txt"
check "every string id the code asks for has a readable text in ENG and FRE" test "$status" -eq 0

# The loading cards: a name per level of the level list (no two alike), each
# level outside the chapters its hint; the chapters' keys are those of the
# loading card's table of pictures.
levels=$(grep -c -E '^ *"' "$work/data/LevelList.txt")
python3 - "$levels" "$source_root/Support/Screens/Hud/LoadScreen.cpp" "$work/ui-ENG.json" "$work/ui-FRE.json" \
    > "$work/cards.txt" <<'PY'
import json, re, sys
bad = 0
chapters = set(re.findall(r'\.qbmp", "IDS_LEVELNAME_([A-Z0-9_]+)"', open(sys.argv[2]).read()))
if len(chapters) != 12:
    print('%s: %d chapter keys read, not 12' % (sys.argv[2], len(chapters))); bad = 1
for path in sys.argv[3:]:
    texts = {e['key'].upper(): e['text'] for e in json.load(open(path))['entries']}
    names = {k[len('IDS_LEVELNAME_'):]: t for k, t in texts.items() if k.startswith('IDS_LEVELNAME_')}
    for level, name in sorted(names.items()):
        tip = texts.get('IDS_LOAD_TIP_' + level)
        if level in chapters and tip is not None:
            print('%s: the chapter %s ("%s") keeps a hint its card never shows' % (path, level, name)); bad = 1
        if level not in chapters and not (tip or '').strip():
            print('%s: the level %s ("%s") has no hint of its own' % (path, level, name)); bad = 1
    twice = sorted(n for n in set(names.values()) if list(names.values()).count(n) > 1)
    if twice or len(names) < int(sys.argv[1]):
        print('%s: %d level names, named twice: %s' % (path, len(names), twice)); bad = 1
sys.exit(bad)
PY
status=$?
cat "$work/cards.txt"
check "every level's loading card has its own name, each level outside the chapters its hint, in ENG and FRE" \
    test "$status" -eq 0
# The chapters' hints (the information tables) name keys by their tags.
for lang in ENG FRE; do
    for f in "$strings/$lang"/*_Info.bin; do "$tool" strings dump "$f"; done > "$work/info-$lang.txt"
done
# Levels that read one chapter's information files (the dream the first
# chapter's, the spider's lair the forest's) each find their own hint there,
# in both languages, and the file's id list names every text it holds.
# language | file | words of one level's hint
for row in "ENG|CH_01_Quillstead_Info|wake from the dream" "ENG|CH_01_Quillstead_Info|Lily pads cross the pond" \
    "FRE|CH_01_Quillstead_Info|sortir du reve" "FRE|CH_01_Quillstead_Info|Des nenuphars" \
    "ENG|CH_06_Gloamwald_Info|clearing completes" "ENG|CH_06_Gloamwald_Info|spider's lair" \
    "FRE|CH_06_Gloamwald_Info|la clairiere" "FRE|CH_06_Gloamwald_Info|L'antre de l'araignee"; do
    IFS='|' read -r lang file words <<< "$row"
    "$tool" strings dump "$strings/$lang/$file.bin" > "$work/$lang-$file.txt" 2>&1
    check "$lang $file holds the hint \"$words\"" grep -q -F "$words" "$work/$lang-$file.txt"
    unlisted=$(sed -n -E 's/^ *[0-9]+  ([A-Z0-9_]+) = .*/\1/p' "$work/$lang-$file.txt" | while read -r id; do
        grep -q -F "\"$id\"" "$strings/$lang/$file.info" || echo "$id"; done | tr '\n' ' ')
    check "$lang $file: its id list names every text${unlisted:+ (not: $unlisted)}" test -z "$unlisted"
done
check "the chapters' hints name the use key by its tag" grep -q '<b>' "$work/info-ENG.txt"
words=$(grep -h -o -w -E 'Use|Jump|Utiliser|Sauter' "$work/info-ENG.txt" "$work/info-FRE.txt" | sort -u | tr '\n' ' ')
check "no chapter hint names a control by its word${words:+ (found: $words)}" test -z "$words"

"$tool" chapter check "$work/data" > "$work/chapters.txt" 2>&1
status=$?
check "chapter check: every chapter's quest log files (status $status)" test "$status" -eq 0
# One description table gone, one names table whose first entry is no quest
# (the quests sort after "A").
bad="$work/bad"
mkdir -p "$bad/Levels" "$bad/common/strings"
cp -r "$work/data/Levels/Ch08_Fennport" "$work/data/Levels/Ch11_StormBreak" "$bad/Levels/"
cp -r "$strings/ENG" "$bad/common/strings/"
rm "$bad/common/strings/ENG/CH_08_Fennport_QuestDesc.bin"
printf '{"entries": [{"key": "Q_11_02_BREAK_THE_WALL", "text": "Break"}, {"key": "Q_11_01_SILENCE_THE_CATAPULTS", "text": "Silence"}, {"key": "A", "text": "first"}]}' \
    > "$work/reordered.json"
"$tool" strings build "$work/reordered.json" "$bad/common/strings/ENG/CH_11_StormBreak_QuestNames.bin" > /dev/null
"$tool" chapter check "$bad" > "$work/bad.txt" 2>&1
status=$?
check "chapter check: the broken quest files fail (status $status)" test "$status" -eq 1
check "chapter check: the missing description table" \
    grep -q "CH_08_Fennport_QuestDesc.bin: missing (the quest log cannot load the chapter's quests)" "$work/bad.txt"
check "chapter check: a quest's title out of place" grep -q \
    'CH_11_StormBreak_QuestNames.bin: holds "Q_11_01_SILENCE_THE_CATAPULTS" as entry 1, but the quest log shows entry 0 for it' \
    "$work/bad.txt"

# The dream's quest log, opened by its key: the first line's name (light
# text in the list's first line band, where "None" would leave it dark) and
# the legend's three icons (gold, violet and green) between the panels.
run_rows "questlog|/level Ch00_SlumberField /keys 0:POINTER=320x240/20:KBD_Q/22: /frames 40 /shots 35 /capture {W}/shot"
check "the quest log run exits 0" test "$(cat "$work/questlog/status")" -eq 0
check "Q opens the quest log" grep -q "^dumkin: pause page IDS_QUESTLOG_SCREEN at frame 20$" "$work/questlog/out.txt"
check_data_log "$work/questlog/err.txt"
shot="$work/questlog/shot35.tga"
named=$(tga_pixels "$shot" | awk '$1 >= 80 && $1 < 305 && $2 >= 105 && $2 < 125 && $3 > 200 && $4 > 200 && $5 > 200 { n++ } END { print n + 0 }')
check "the dream's quest is on the first line ($named light pixels)" test "$named" -ge 40
legend=$(tga_pixels "$shot" | awk '$2 >= 215 && $2 < 235 && (($3 > 180 && $4 > 120 && $5 < 90) || ($3 > 150 && $4 < 110 && $5 > 150) || ($3 < 90 && $4 > 130 && $5 < 110)) { n++ } END { print n + 0 }')
check "the legend's icons are drawn ($legend coloured pixels)" test "$legend" -ge 60

finish "$work/ids.txt" "$work/chapters.txt" "$work/bad.txt" "$work/questlog/out.txt"
