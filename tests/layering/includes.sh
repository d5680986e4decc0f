# The source tree keeps its layers: SDL's headers are included only in
# src/platform/window/ and Emscripten's only in src/platform/browser/; a
# folder of the machine includes only itself and the folders its library
# links (the quaffomat_library lines of CMakeLists.txt, which must form no
# circle), of the platform only its common headers and neither the backends'
# table nor the tests' hooks; the platform's common code includes no
# backend's header, a backend no other backend's, and nothing in the platform
# includes the machine. A tree with one fault of each kind planted in it must
# be refused for each.
# Usage: bash includes.sh [PATH-OF-QUAFFOMAT] (the program is not needed)
set -u
. "$(dirname "$0")/../support/shelltest.sh"

# includes FILE: each header FILE includes, one a line, as written between
# the quotes or the angle brackets.
includes() {
  sed -nE 's/^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*[<"]([^>"]+)[>"].*/\2/p' "$1"
}

# violations ROOT: one line for each include under ROOT/src that breaks a
# rule, and for each circle among the libraries of ROOT/CMakeLists.txt.
violations() {
  local root=$1
  declare -A links=() below=()
  local lib folder deps
  # quaffomat_library(q_cup cup q_input q_display q_platform)
  while read -r lib folder deps; do
    links[$folder]=$(for d in $deps; do printf '%s ' "${d#q_}"; done)
  done < <(sed -nE 's/^[[:space:]]*quaffomat_library\(([^)]*)\).*/\1/p' "$root/CMakeLists.txt")
  # What each folder's library reaches through its links; a folder that
  # reaches itself is on a circle.
  local f todo next reached
  for f in "${!links[@]}"; do
    reached=" " todo="${links[$f]}"
    while [ -n "${todo// /}" ]; do
      next=""
      for d in $todo; do
        case "$reached" in *" $d "*) continue ;; esac
        reached+="$d "
        next+="${links[$d]:-} "
      done
      todo=$next
    done
    below[$f]=$reached
    case "$reached" in *" $f "*) echo "CMakeLists.txt: the library of $f links back to itself" ;; esac
  done

  local file rel from inc lower to
  while IFS= read -r file; do
    rel=${file#"$root"/src/}
    from=$(dirname "$rel")
    while IFS= read -r inc; do
      lower=${inc,,}
      if [[ $lower =~ (^|/)sdl ]]; then
        [ "$from" = platform/window ] || echo "$rel: SDL's $inc outside platform/window/"
        continue
      fi
      if [[ $lower =~ (^|/)emscripten ]]; then
        [ "$from" = platform/browser ] || echo "$rel: Emscripten's $inc outside platform/browser/"
        continue
      fi
      case "$inc" in */*) ;; *) continue ;; esac # a system or a library header
      to=$(dirname "$inc")
      [ -d "$root/src/$to" ] || continue
      [ "$to" = "$from" ] && continue
      case "$from" in
        platform | platform/*)
          case "$to" in
            platform) ;;
            platform/*)
              if [ "$from" = platform ]; then
                echo "$rel: the platform's common code includes the backend's $inc"
              else
                echo "$rel: the backend ${from#platform/} includes another's $inc"
              fi ;;
            *) echo "$rel: the platform includes the machine's $inc" ;;
          esac ;;
        *)
          case "$to" in
            platform/*) echo "$rel: the machine includes the backend's $inc" ;;
            *)
              case "${below[$from]:-}" in
                *" $to "*) ;;
                *) echo "$rel: $from includes $inc, which its library does not link" ;;
              esac ;;
          esac
          case "$inc" in
            platform/backend.h | platform/testhooks.h)
              echo "$rel: the machine includes $inc, which is the backends' and the tests'" ;;
          esac ;;
      esac
    done < <(includes "$file")
  done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)
}

found=$(violations "$source_dir")
[ -z "$found" ] || fail "the source tree breaks its layers:
$found"

# The same rules find every planted fault, however the header is spelled.
tree="$work/tree"
mkdir -p "$tree"
cp "$source_dir/CMakeLists.txt" "$tree/"
cp -r "$source_dir/src" "$tree/src"
plant() {
  printf '%s\n' "$2" >>"$tree/src/$1"
}
plant app/idle.cpp '#include <SDL.h>'
plant display/matrix.cpp '#  include <SDL2/SDL.h>'
plant panel/menu.cpp '#include "SDL_mixer.h"'
plant platform/headless/headless.cpp '#include <SDL_syswm.h>'
plant platform/files.cpp '#include <emscripten/html5.h>'
plant platform/window/audio.cpp '#include <emscripten.h>'
plant cup/serve.cpp '#include "panel/panel.h"'
plant input/button.h '#include "app/machine.h"'
plant platform/screen.cpp '#include "platform/window/picture.h"'
plant platform/headless/script.cpp '#include "platform/window/audio.h"'
plant platform/signals.cpp '#include "money/money.h"'
plant drinks/drinks.cpp '#include "platform/platform.h"'
plant app/loop.cpp '#include "platform/testhooks.h"'
plant money/money.cpp '#include "platform/headless/script.h"'
sed -i 's/^quaffomat_library(q_display display q_platform)/quaffomat_library(q_display display q_cup q_platform)/' \
  "$tree/CMakeLists.txt"
planted=$(violations "$tree")
for want in "app/idle.cpp: SDL's SDL.h" "display/matrix.cpp: SDL's SDL2/SDL.h" \
  "panel/menu.cpp: SDL's SDL_mixer.h" "platform/headless/headless.cpp: SDL's SDL_syswm.h" \
  "platform/files.cpp: Emscripten's emscripten/html5.h" \
  "platform/window/audio.cpp: Emscripten's emscripten.h" \
  "cup/serve.cpp: cup includes panel/panel.h" "input/button.h: input includes app/machine.h" \
  "platform/screen.cpp: the platform's common code includes the backend's platform/window/picture.h" \
  "platform/headless/script.cpp: the backend headless includes another's platform/window/audio.h" \
  "platform/signals.cpp: the platform includes the machine's money/money.h" \
  "drinks/drinks.cpp: drinks includes platform/platform.h" \
  "app/loop.cpp: the machine includes platform/testhooks.h" \
  "money/money.cpp: the machine includes the backend's platform/headless/script.h" \
  "CMakeLists.txt: the library of display links back to itself"; do
  case "$planted" in *"$want"*) ;; *) fail "a planted fault was not found: $want" ;; esac
done
[ "$(printf '%s\n' "$planted" | grep -vc '^CMakeLists.txt:')" -eq 14 ] || fail "the planted tree gave:
$planted"

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))
