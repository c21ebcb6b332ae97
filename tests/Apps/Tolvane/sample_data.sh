#!/usr/bin/env bash
# The sample data folder the tests share: built once by the data tool into
# CACHE (a folder named by a checksum of the tool's build and the sample's
# sources in the checkout, its build's output beside it in FOLDER.txt) and
# printed. A caller that finds it built only prints it; callers at the same
# time wait for the one that builds it. Folders of earlier builds go.
# Usage: sample_data.sh DUMKIN_DATA_TOOL CACHE
# Exit 1 (with the build's output on stderr) when the build fails.
set -u
if [[ $# -ne 2 || -z "$2" || "$(realpath -m "$2")" == / ]]; then
    echo "sample_data.sh: usage: DUMKIN_DATA_TOOL CACHE (CACHE not empty, not /)" >&2
    exit 2
fi
tool=$(realpath "$1") || exit 2
cache=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
# The key: one checksum of the tool's size and time and the sources' sums,
# short, as the library tests read the folder in place.
key=$({
    stat -L -c '%s-%.9Y' "$tool"
    cd "$root/tools" && find scripts sample-data -type f -print0 | sort -z | xargs -0 cksum
} | cksum | cut -d' ' -f1)
dir="$cache/sample-$key"
mkdir -p "$cache" || exit 1
(
    flock 9 || exit 1
    [ -f "$dir/LevelList.txt" ] && exit 0
    rm -rf "$dir" "$dir.part"
    "$tool" sample build "$dir.part" > "$dir.txt" 2>&1 || exit 1
    mv "$dir.part" "$dir" || exit 1
    find "$cache" -mindepth 1 -maxdepth 1 -name 'sample-*' ! -name "sample-$key" ! -name "sample-$key.txt" \
        -exec rm -rf {} +
) 9> "$cache/lock"
status=$?
if [ "$status" -ne 0 ]; then
    cat "$dir.txt" >&2 2> /dev/null
    echo "sample_data.sh: the sample build into $dir.part failed" >&2
    exit 1
fi
echo "$dir"
