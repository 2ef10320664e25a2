#!/usr/bin/env bash
# check_page.sh against small trees and pages: what it must let pass, and each fault it must name.
#   check_page_test.sh CHECK_PAGE WORK_FOLDER
set -u
check=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tree/common" "$work/tree/bench" "$work/tree/cmake/windows" "$work/tree/sim/visa" "$work/tree/docs"
tree=$work/tree
touch "$tree/common/failure.h" "$tree/bench/run.sh" "$tree/cmake/windows/AqDrv4_x64.def" "$tree/sim/visa/usb_bus.cpp"
printf '# Recording\n\n## The format, version 1\n' >"$tree/docs/recording.md"
printf '# Front\n\n- [the maintainer'"'"'s page](PAGE.md)\n' >"$tree/README.md"
failures=0

# case NAME EXIT EXPECTED [OPTION...]: the page on stdin, checked with the options; the exit status and a
# line of the output that must contain EXPECTED.
case_() {
  local name=$1 status=$2 expected=$3
  shift 3
  cat >"$tree/PAGE.md"
  output=$(bash "$check" "$tree" PAGE.md "$@" 2>&1)
  got=$?
  if [ "$got" != "$status" ] || ! printf '%s\n' "$output" | grep -qF -- "$expected"; then
    echo "FAIL $name: exit $got (wanted $status), output without \"$expected\":"
    printf '%s\n' "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

case_ "a page whose links and paths hold" 0 "links and paths hold" --outside build/ <<'EOF'
# Page

## Steps here

[recording](docs/recording.md), [its format](docs/recording.md#the-format-version-1), [below](#steps-here),
[the web](https://example.org/x). `common/failure.h`, `common/`, `sim/<family>/usb_bus.cpp`,
`cmake/windows/*.def`, `build/default/bridges/`, `-Xcheck:jni`, `ctest -R jvm_dc440`.

```sh
cat no/such/file.txt
```
EOF
case_ "a link to no file" 1 "the link (docs/replay.md) leads to no file" <<'EOF'
[replay](docs/replay.md)
EOF
case_ "a link to no heading" 1 "the link (docs/recording.md#the-format) leads to no heading" <<'EOF'
[format](docs/recording.md#the-format)
EOF
case_ "a link to no heading of the page itself" 1 "leads to no heading of the page" <<'EOF'
# Page
[below](#steps)
EOF
case_ "a misspelt path" 1 '`comon/failure.h` names nothing of the tree' <<'EOF'
`comon/failure.h`
EOF
case_ "a placeholder that matches nothing" 1 '`sim/<family>/models.cpp` names nothing' <<'EOF'
`sim/<family>/models.cpp`
EOF
case_ "a path out of the tree" 1 '`../tree/common/failure.h` is no path of the sources' <<'EOF'
`../tree/common/failure.h`
EOF
case_ "an absolute path" 1 '`/common/failure.h` is no path of the sources' <<'EOF'
`/common/failure.h`
EOF
case_ "a path left unfinished" 1 '`sim/visa/…` is no path of the sources' <<'EOF'
`sim/visa/…`
EOF
case_ "a path under an outside prefix of another tree" 1 '`buildx/a` names nothing' --outside build/ <<'EOF'
`build/default/x` and `buildx/a`
EOF
case_ "a folder under the name it is about to take" 0 'note: `perf/run.sh` found as bench/run.sh, until bench/ is renamed perf/' \
  --renamed perf/=bench/ <<'EOF'
`perf/run.sh`
EOF
case_ "a rename whose new name names nothing under the old" 1 '`perf/loader.cpp` names nothing' \
  --renamed perf/=bench/ <<'EOF'
`perf/run.sh`, `perf/loader.cpp`
EOF
case_ "a rename that no path needs" 1 "the rename core/=common/ is needed by no path" --renamed core/=common/ <<'EOF'
`common/failure.h`
EOF
case_ "a planned folder" 0 'note: `calls/` taken as planned' --planned calls/ <<'EOF'
`calls/`
EOF
case_ "a file in a planned folder" 1 '`calls/aqdrv4.h` names nothing' --planned calls/ <<'EOF'
`calls/`, `calls/aqdrv4.h`
EOF
case_ "a planned folder that exists" 1 "the planned common/ is needed by no path" --planned common/ <<'EOF'
`common/`
EOF
case_ "linked from the front page" 0 "links and paths hold" --linked-from README.md <<'EOF'
Page.
EOF
printf '# Front\n' >"$tree/README.md"
case_ "not linked from the front page" 1 "README.md has no link to it (PAGE.md)" --linked-from README.md <<'EOF'
Page.
EOF

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every case as expected"
