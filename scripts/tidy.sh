#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over our C++ sources, using the compile commands
# of a configured build (moc files must exist, so build first).
#   scripts/tidy.sh                 every tracked .cpp in build/compile_commands.json
#   scripts/tidy.sh -b DIR FILE...  another build folder, or only the files named
#   scripts/tidy.sh --all ...       check every file, even those the cache knows as clean
# Prints each finding and exits 1 when there is any; exit 0 with "tidy: no findings".
#
# The cache (scripts/tidy-cache.txt, kept in git): clang-tidy's verdict depends only on the tool,
# the checks, the compile command and the text of the file and of every header of ours it includes.
# A file whose key over all of these (paths made relative, the Qt package version standing for the
# system headers) is listed there passed before and is not checked again. Clean files add their
# keys; commit the updated cache with the code so that CI checks only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
use_cache=1
while [ $# -gt 0 ]; do
    case "$1" in
    -b) build=$2; shift 2 ;;
    --all) use_cache=0; shift ;;
    *) break ;;
    esac
done
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (apt-get install clang-tidy)" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build first (./test.sh)" >&2; exit 2; }

if [ $# -gt 0 ]; then
    files=("$@")
else
    # Only sources the build compiles: the database names them with absolute paths.
    mapfile -t files < <(git ls-files '*.cpp' | while IFS= read -r f; do
        grep -qF "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"
    done)
fi

cache=scripts/tidy-cache.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$PWD
builddir=$(cd "$build" && pwd)

# What every key shares: the tool, the checks, the system headers' version.
{
    clang-tidy --version
    cat .clang-tidy
    dpkg-query -W -f '${Version}\n' qt6-base-dev 2>/dev/null || true
} >"$work/global"

# The key of one source: its compile command and the texts of the source and our headers it
# includes (ninja records them from the compiler), with the checkout's paths made relative.
key_of() {
    local file=$1 command obj deps
    command=$(grep -F -B1 "\"file\": \"$root/$file\"" "$build/compile_commands.json" | head -n 1)
    obj=$(sed -E 's/.* -o ([^ ]+) .*/\1/' <<<"$command")
    # The compiler names a file as it found it: relative to the build folder, or absolute when the
    # compiler cache did not rewrite it (a checkout outside its base folder). Absolute paths into
    # the checkout are made relative too, so that the key does not depend on where it lies.
    deps=$(ninja -C "$build" -t deps "$obj" | tail -n +2 | sed 's/^ *//' | { grep -v '^/usr/' || true; } |
        while IFS= read -r dep; do
            case "$dep" in
            /*) realpath -m -s --relative-to="$builddir" "$dep" ;;
            *) echo "$dep" ;;
            esac
        done | sort)
    if [ -z "$deps" ]; then
        echo "unknown-$RANDOM$RANDOM" # not built yet: no record of what it includes, so always check it
        return
    fi
    {
        cat "$work/global"
        sed -e "s|$builddir|@BUILD@|g" -e "s|$root|@ROOT@|g" <<<"$command"
        while IFS= read -r dep; do
            [ -n "$dep" ] || continue
            printf '%s ' "$dep"
            # The version header changes with every commit (it holds the commit name) and holds
            # nothing a check looks at: its name counts, its text does not.
            case "$dep" in
            */version/TqVersion.h) echo ;;
            *) sha256sum <"$build/$dep" ;;
            esac
        done <<<"$deps"
    } | sed -e "s|$builddir|@BUILD@|g" -e "s|$root|@ROOT@|g" | sha256sum | cut -d' ' -f1
}

todo=()
declare -A keys
for f in "${files[@]}"; do
    k=$(key_of "$f")
    keys[$f]=$k
    if [ $use_cache -eq 1 ] && [ -f "$cache" ] && grep -q "^$k " "$cache"; then
        continue
    fi
    todo+=("$f")
done
echo "tidy: ${#files[@]} files, $((${#files[@]} - ${#todo[@]})) known clean, checking ${#todo[@]}"

# One clang-tidy per file, as many at once as there are cores; each file's findings go to their own
# file so that they are not interleaved and a clean file can be told apart.
if [ ${#todo[@]} -gt 0 ]; then
    printf '%s\n' "${todo[@]}" | xargs -P "$(nproc)" -I{} sh -c \
        'clang-tidy -p "$1" --quiet "$2" >"$3/$(printf %s "$2" | tr / _).out" 2>/dev/null; true' \
        _ "$build" {} "$work"
fi

findings=0
touch "$cache"
for f in "${todo[@]}"; do
    out="$work/$(printf %s "$f" | tr / _).out"
    if grep -q ': warning: \|: error: ' "$out"; then
        cat "$out"
        findings=$((findings + $(grep -c ': warning: \|: error: ' "$out")))
    elif [[ ${keys[$f]} != unknown-* ]] && ! grep -q "^${keys[$f]} " "$cache"; then
        echo "${keys[$f]} $f" >>"$cache"
    fi
done
# Keep the cache to the keys of the current sources, sorted by file, so that it does not grow.
current=$(printf '%s\n' "${keys[@]}")
grep -F -f <(printf '%s\n' "$current") "$cache" | sort -k2 -u >"$work/cache" || true
[ $# -gt 0 ] || cp "$work/cache" "$cache"

if [ $findings -gt 0 ]; then
    echo "tidy: $findings findings in ${#todo[@]} files checked"
    exit 1
fi
echo "tidy: no findings in ${#files[@]} files"
