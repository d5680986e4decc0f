# The installed program, by cmake --install into a prefix and from the .deb
# that cpack builds, unpacked into a fresh root: the program and nothing but
# its desktop entry (valid), its icons (six sizes, each the served cup at the
# same brightness as the screen it was cut from) and its manual page (which
# renders, and lists every option and key --help lists; compressed as Debian
# keeps them, gzip -9n), its copyright file (in Debian's machine-readable form)
# and its changelog, whose latest entry is the package's version; the
# installed program runs a headless script to the farewell; the package is
# named and filed as a game, and depends on the package of every library the
# program loads.
# Usage: bash installed_tree.sh PATH-OF-QUAFFOMAT (in its build folder)
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1
build=$(dirname "$bin")

need desktop-file-validate groff man cpack dpkg-deb dpkg-shlibdeps readelf gzip od
need_capturefacts

sizes="16 32 48 64 128 256"
# shellcheck disable=SC2046
set -- $(sed -n 's/^set(QUAFFOMAT_ICON_SQUARE \(.*\))$/\1/p' "$source_dir/packaging/packaging.cmake")
square="$*"
read -r screen_mean < <("$facts" png "$build/packaging/screen.png" mean $square)

# The options, keys and settings --help lists: the first word of each row.
"$bin" --help | grep -E '^  [^ ]+( [^ ]+)?(  |$)' | awk '{ print $1 }' | sort -u >"$work/help-words"
# The same of the manual page as man shows it, whose rows are indented by 7.
firstwords() { awk '/^       [^ ]/ { print $1 }' | sort -u; }

# check_tree WHAT PREFIX: the installed files under PREFIX.
check_tree() {
  local what=$1 prefix=$2
  (cd "$prefix" && find . -type f | sort) >"$work/files"
  {
    echo ./bin/quaffomat
    echo ./share/applications/quaffomat.desktop
    for s in $sizes; do echo "./share/icons/hicolor/${s}x$s/apps/quaffomat.png"; done
    echo ./share/man/man6/quaffomat.6.gz
    echo ./share/doc/quaffomat/copyright
    echo ./share/doc/quaffomat/changelog.gz
  } | sort >"$work/expected"
  diff "$work/expected" "$work/files" >"$work/diff" || {
    fail "$what: the installed files differ from what was expected"
    cat "$work/diff"
  }
  [ -x "$prefix/bin/quaffomat" ] || fail "$what: bin/quaffomat is not executable"

  local desktop=$prefix/share/applications/quaffomat.desktop
  desktop-file-validate "$desktop" >"$work/validate" 2>&1 || {
    fail "$what: the desktop entry is not valid"
    cat "$work/validate"
  }
  for line in Exec=quaffomat Icon=quaffomat Type=Application; do
    grep -qx "$line" "$desktop" || fail "$what: the desktop entry has no $line"
  done
  grep -qx 'Categories=.*Game;.*' "$desktop" || fail "$what: the desktop entry is not a game"

  local s png size mean
  for s in $sizes; do
    png=$prefix/share/icons/hicolor/${s}x$s/apps/quaffomat.png
    size=$("$facts" png "$png" size) || {
      fail "$what: the ${s}px icon is not a PNG"
      continue
    }
    [ "$size" = "$s $s" ] || fail "$what: the ${s}px icon is $size"
    mean=$("$facts" png "$png" mean 0 0 "$s")
    echo "$screen_mean $mean" | awk '{ for (i = 1; i <= 3; i++) if ($i - $(i + 3) > 0.003 || $(i + 3) - $i > 0.003) exit 1 }' ||
      fail "$what: the ${s}px icon's mean colour is $mean, the screen's square $screen_mean"
  done

  local page=$prefix/share/man/man6/quaffomat.6.gz gz
  for gz in "$page" "$prefix/share/doc/quaffomat/changelog.gz"; do
    gzip -t "$gz" 2>/dev/null || {
      fail "$what: ${gz#"$prefix"/} is not gzip"
      continue
    }
    # gzip -9n: no file name (flag 8), no time (bytes 4 to 7), the best
    # compression (2 in byte 8).
    read -r -a head < <(od -An -tu1 -N9 "$gz")
    [ $((head[3] & 8)) -eq 0 ] && [ "${head[*]:4:4}" = "0 0 0 0" ] && [ "${head[8]}" -eq 2 ] ||
      fail "$what: ${gz#"$prefix"/} is not compressed as gzip -9n makes it (header ${head[*]})"
  done
  gzip -dc "$page" | groff -man -Tutf8 -ww -z >"$work/groff" 2>&1
  [ -s "$work/groff" ] && {
    fail "$what: groff warns about the manual page"
    cat "$work/groff"
  }
  MANWIDTH=80 man -l "$page" >"$work/page" 2>"$work/man-err" || fail "$what: man -l fails"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS ENVIRONMENT "EXIT STATUS"; do
    grep -qx "$section" "$work/page" || fail "$what: the manual page has no $section"
  done
  firstwords <"$work/page" | grep -Fxf "$work/help-words" >"$work/page-words"
  diff "$work/help-words" "$work/page-words" >"$work/diff" || {
    fail "$what: the manual page lacks what --help lists"
    cat "$work/diff"
  }

  # A tea with milk, paid with 20p and 10p, then the end of the script.
  printf 'type 100\npush 20p\npush 10p\nwait 6000\n' >"$work/tea.script"
  (cd "$work" && "$prefix/bin/quaffomat" --headless --clock 09:00 --script tea.script \
    --trace trace >out 2>err)
  local rc=$?
  [ "$rc" -eq 0 ] || fail "$what: the installed program ended with status $rc: $(cat "$work/err")"
  head -n1 "$work/out" | grep -qx "Thanks for using Quaffomat" ||
    fail "$what: no farewell from the installed program"
  grep -q ' reveal "Change: ' "$work/trace" || fail "$what: the installed program gave no change"

  local copyright=$prefix/share/doc/quaffomat/copyright
  head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$what: the copyright file is not in Debian's machine-readable form"
  for field in Upstream-Name Files Copyright License; do
    grep -q "^$field: ." "$copyright" || fail "$what: the copyright file has no $field"
  done
  local version
  version=$(sed -n 's/^set(QUAFFOMAT_VERSION \(.*\))$/\1/p' "$source_dir/packaging/packaging.cmake")
  gzip -dc "$prefix/share/doc/quaffomat/changelog.gz" | head -n1 | grep -q "^quaffomat ($version) " ||
    fail "$what: the changelog's latest entry is not version $version"
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || {
  fail "cmake --install failed"
  cat "$work/install.log"
}
check_tree "cmake --install" "$work/prefix"

if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  deb=$(echo "$work"/package/quaffomat_*.deb)
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x cannot unpack $deb"
  check_tree "the .deb" "$work/root/usr"
  [ "$(dpkg-deb -f "$deb" Package)" = quaffomat ] || fail "the package is not named quaffomat"
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in the games section"
  dpkg-deb -f "$deb" Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "no maintainer"
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no long description"
  # Each library the program loads comes from a package it depends on.
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in $(readelf -d "$work/root/usr/bin/quaffomat" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    owner=$(dpkg -S "*/$lib" 2>/dev/null | sed -n 's/^\([^:]*\):[^ ]*: .*/\1/p' | head -n1)
    if [ -z "$owner" ]; then
      fail "no installed package has $lib"
    elif ! echo ", $depends" | grep -q ", $owner\( \|,\|$\)"; then
      fail "the package needs $lib from $owner but depends on: $depends"
    fi
  done
else
  fail "cpack could not build the .deb"
  cat "$work/cpack.log"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the installed tree and the .deb are whole"
