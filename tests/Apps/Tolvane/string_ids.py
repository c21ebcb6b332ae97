# The "ui" texts the game asks for, against a data folder's string tables:
# every string id the game's code names by literal ("IDS_..." and "DTS_..."
# in Support and Apps; an id the vendor extends with "_1" to "_3" counts as
# its three lines, and one with "_%d" as its first), the names of every
# quest item and statistics counter of the inventory's item table, and the
# key names of every input the controls screens can show. Each must be in
# the tables of ENG and FRE with a text a player can read: not empty (but
# "IDS_NULL" and the vendor's blank third lines), no raw id ("IDS_...",
# "DTS_...") in it, at most 200 characters. Prints one line per problem; exit 1 when
# there is any.
# Usage: python3 string_ids.py SOURCE_ROOT ENG.json FRE.json
# (the tables as `dumkin-data strings dump --json` writes them).
import json, os, re, sys

root, tables = sys.argv[1], {'ENG': sys.argv[2], 'FRE': sys.argv[3]}
ITEMS = 'Support/Characters/Wemble/inventory_items_local.h'


def sources():
    for top in ('Support', 'Apps'):
        for d, _, files in os.walk(os.path.join(root, top)):
            for f in files:
                if f.endswith(('.cpp', '.h')):
                    p = os.path.join(d, f)
                    yield os.path.relpath(p, root), open(p, encoding='utf-8', errors='replace').read()


wanted = {}  # id -> where it is asked for
numbered = {}  # id whose "_%d" forms are asked for -> where
for path, text in sources():
    if path == ITEMS:
        continue
    for m in re.finditer(r'"((?:IDS|DTS)_[A-Za-z0-9_ ]*[A-Za-z0-9])"', text):
        wanted.setdefault(m.group(1).upper(), path)
    for m in re.finditer(r'"(IDS_[A-Za-z0-9_]*)_%d"', text):
        numbered.setdefault(m.group(1).upper(), path)

# The inventory's items: quest items 59 to 161 but the walking stick (the
# quest log and the quest-item pop-up show their names), the 26 statistics
# counters 162 to 187 (the pause summary's hidden view).
items = {}
for m in re.finditer(r'\{"([^"]*)", "[^"]*"\}, // (\d+)', open(os.path.join(root, ITEMS)).read()):
    items[int(m.group(2))] = m.group(1)
for i in list(range(59, 162)) + list(range(162, 188)):
    if i != 116:
        wanted.setdefault(items[i].upper(), ITEMS + ' item %d' % i)

# The inputs' names: "IDS_" and the input's own name for every input id of
# the control map's classes (91 and above); the four stick axes show as the
# two joysticks, whose ids are literals of the control map.
inputs = os.path.join(root, 'Quendle/Bravik/D3DEngine/d3deng_input.h')
for m in re.finditer(r'X\((INPUT_[A-Z0-9_]+), *(\d+)\)', open(inputs).read()):
    name, number = m.group(1), int(m.group(2))
    if number >= 91 and '__' not in name and name not in (
            'INPUT_PC_STICK_X', 'INPUT_PC_STICK_Y', 'INPUT_PC_STICK_Z', 'INPUT_PC_STICK_RZ'):
        wanted.setdefault('IDS_' + name, 'the control map\'s key names')

problems = []
for lang, path in tables.items():
    texts = {e['key'].upper(): e['text'] for e in json.load(open(path))['entries']}

    def readable(key, where):
        text = texts[key]
        blank_allowed = key == 'IDS_NULL' or re.fullmatch(r'IDS_BUY_DESC_[A-Z]+_3', key)
        if not text.strip() and not blank_allowed:
            problems.append('%s: "%s" (%s) has an empty text' % (lang, key, where))
        elif re.search(r'\b(IDS|DTS)_[A-Z0-9_]+', text):
            problems.append('%s: "%s" (%s) shows a raw id: "%s"' % (lang, key, where, text))
        elif len(text) > 200:
            problems.append('%s: "%s" (%s) is %d characters long' % (lang, key, where, len(text)))

    for key, where in sorted(wanted.items()):
        if key in texts:
            readable(key, where)
        elif all('%s_%d' % (key, n) in texts for n in (1, 2, 3)):
            for n in (1, 2, 3):
                readable('%s_%d' % (key, n), where)
        else:
            problems.append('%s: no text for "%s" (%s)' % (lang, key, where))
    for key, where in sorted(numbered.items()):
        if key + '_1' in texts:
            readable(key + '_1', where)
        else:
            problems.append('%s: no text for "%s_1" (%s)' % (lang, key, where))

for p in problems:
    print(p)
print('%d ids asked for, %d problems' % (len(wanted) + len(numbered), len(problems)))
sys.exit(1 if problems else 0)
