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

"$tool" sample build "$work/data" > "$work/sample-build.txt" || {
    cat "$work/sample-build.txt"
    echo "FAILED: sample data"
    exit 1
}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DUMKIN_NONINTERACTIVE=1
export XDG_CONFIG_HOME="$work/cfg" XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/run"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
