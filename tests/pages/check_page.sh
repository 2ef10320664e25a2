#!/usr/bin/env bash
# Checks a Markdown page of the sources against the tree it describes: every relative link leads to a file
# (and, where it names one, to a heading of that file), and every path it names in a code span (`dir/file`,
# any span with a slash and no space) exists, a <placeholder> or * standing for any name. The paths are read
# from the page each run, so that a page that moves a name moves the check with it.
#
#   check_page.sh ROOT PAGE [--outside PREFIX]... [--renamed NEW=OLD]... [--planned PATH]... [--linked-from PAGE]...
#
# --outside PREFIX: paths under PREFIX are not in the sources (the build's tree, an installed tree).
# --renamed NEW=OLD: a folder the page names by the name it is about to take; until the rename, a path under
#   NEW is found under OLD. --planned PATH: a folder about to be made; until then its own name is taken.
#   Both are told on stdout where they were needed, and one that no path needs any more fails the check, so
#   that none outlives its rename.
# --linked-from PAGE: that page of ROOT links to PAGE.
set -u
root=$1
page=$2
shift 2
outside=()
renamed=()
planned=()
linkers=()
while [ $# -gt 0 ]; do
  case $1 in
    --outside) outside+=("$2") ;;
    --renamed) renamed+=("$2") ;;
    --planned) planned+=("$2") ;;
    --linked-from) linkers+=("$2") ;;
    *) echo "check_page.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2 || { echo "check_page.sh: $1 wants a value" >&2; exit 2; }
done

file=$root/$page
[ -f "$file" ] || { echo "FAIL: $page does not exist"; exit 1; }
failures=0
fail() {
  echo "FAIL: $page: $*"
  failures=$((failures + 1))
}

# The page without its fenced code blocks, whose text is commands and output, not names of files.
prose=$(awk '/^ *```/ { fenced = !fenced; next } !fenced' "$file")

# A heading's anchor as a Markdown renderer makes it: lower case, punctuation dropped, spaces as hyphens.
anchors_of() {
  awk '/^ *```/ { fenced = !fenced; next } !fenced && /^##* / { sub(/^##* */, ""); sub(/ *$/, ""); print }' "$1" |
    tr '[:upper:]' '[:lower:]' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}

# Links: [text](target) and [text](target#anchor), web addresses left alone.
while IFS= read -r link; do
  target=${link%%#*}
  anchor=
  [[ $link == *"#"* ]] && anchor=${link#*#}
  case $target in *://* | mailto:*) continue ;; esac
  if [ -z "$target" ]; then
    linked=$file
  else
    linked=$(dirname "$file")/$target
  fi
  if [ ! -e "$linked" ]; then
    fail "the link ($link) leads to no file"
  elif [ -n "$anchor" ] && ! anchors_of "$linked" | grep -qxF -- "$anchor"; then
    fail "the link ($link) leads to no heading of ${target:-the page}"
  fi
done < <(printf '%s\n' "$prose" | grep -oE '\]\([^)[:space:]]+\)' | sed -e 's/^](//' -e 's/)$//')

used_renamed=()
used_planned=()
# True when the path, <...> and * as any name, names something of the tree.
exists() {
  local pattern=$1
  pattern=$(printf '%s' "$pattern" | sed -e 's/<[^>]*>/*/g')
  compgen -G "$root/${pattern%/}" >/dev/null
}

path_form='^[A-Za-z0-9_.<>*-]+(/[A-Za-z0-9_.<>*-]+)*/?$'
# Code spans that name paths: a slash and no space inside the backquotes.
while IFS= read -r path; do
  skip=0
  for prefix in "${outside[@]}"; do
    [[ $path == "$prefix"* ]] && skip=1
  done
  [ $skip = 1 ] && continue
  if [[ ! $path =~ $path_form ]] || [[ /$path/ == */../* ]]; then
    fail "\`$path\` is no path of the sources (names of the tree, relative to its top, without ..)"
    continue
  fi
  exists "$path" && continue
  found=0
  for i in "${!renamed[@]}"; do
    new=${renamed[$i]%%=*}
    old=${renamed[$i]#*=}
    if [[ $path == "$new"* ]] && exists "$old${path#"$new"}"; then
      echo "note: \`$path\` found as $old${path#"$new"}, until $old is renamed $new"
      used_renamed[$i]=1
      found=1
    fi
  done
  for i in "${!planned[@]}"; do
    if [ "${path%/}" = "${planned[$i]%/}" ]; then
      echo "note: \`$path\` taken as planned"
      used_planned[$i]=1
      found=1
    fi
  done
  [ $found = 1 ] || fail "\`$path\` names nothing of the tree"
done < <(printf '%s\n' "$prose" | grep -oE '`[^` ]*/[^` ]*`' | tr -d '`' | sort -u)

for i in "${!renamed[@]}"; do
  [ -n "${used_renamed[$i]:-}" ] ||
    fail "the rename ${renamed[$i]} is needed by no path of the page: the tree has the new names (drop it from the registration)"
done
for i in "${!planned[@]}"; do
  [ -n "${used_planned[$i]:-}" ] ||
    fail "the planned ${planned[$i]} is needed by no path of the page: it exists or is not named (drop it from the registration)"
done

for linker in "${linkers[@]}"; do
  relative=$(realpath -m --relative-to="$(dirname "$root/$linker")" "$file")
  grep -qF "]($relative)" "$root/$linker" || fail "$linker has no link to it ($relative)"
done

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "$page: links and paths hold"
