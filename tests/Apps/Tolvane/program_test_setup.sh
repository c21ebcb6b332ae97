# Sourced by the program's script tests: takes their three arguments
# (DUMKIN DUMKIN_DATA_TOOL WORK_DIR), makes a fresh work folder with private
# config, data and runtime folders, builds the sample data folder into
# WORK_DIR/data, sets the headless environment and defines `check`, which
# runs a command, prints "ok:" or "FAILED:" and remembers a failure in
# `fail`, and `check_data_log`. Leaks of the GL driver's own threads show as "unknown module" at
# exit, so the leak check is off here; ours are checked by the unit tests.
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
# parsed every text and field file it read (the lines are shown otherwise).
check_data_log() {
    local lines
    lines=$(grep -E 'File not found|^text_in: |^bin_in: ' "$1" | sort | uniq -c)
    check "no missing file or parse error in $(basename "$1")${lines:+:
$lines}" test -z "$lines"
}
# tga_pixels FILE: one line "X Y R G B" per pixel of an uncompressed 32-bit
# TGA capture, Y counted from the top of the picture.
tga_pixels() {
    local w h top
    read -r w h top < <(od -An -v -tu1 -j12 -N6 "$1" | awk '{ print $1 + 256 * $2, $3 + 256 * $4, int($6 / 32) % 2 }')
    od -An -v -tu1 -w4 -j18 "$1" | awk -v w="$w" -v h="$h" -v top="$top" '
        { i = NR - 1; y = int(i / w); print i % w, top ? y : h - 1 - y, $3, $2, $1 }'
}

"$tool" sample build "$work/data" > "$work/sample-build.txt" || {
    cat "$work/sample-build.txt"
    echo "FAILED: sample data"
    exit 1
}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DUMKIN_NONINTERACTIVE=1
export XDG_CONFIG_HOME="$work/cfg" XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/run"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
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
