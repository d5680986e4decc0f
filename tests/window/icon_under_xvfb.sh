# The window on a virtual X display shows the program's icon: the same
# pixels as the 64x64 icon the desktop gets.
# Usage: bash icon_under_xvfb.sh PATH-OF-QUAFFOMAT (in its build folder)
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1
icon="$(dirname "$bin")/packaging/icons/64x64/quaffomat.png"

need Xvfb xdotool xprop
need_capturefacts
"$facts" png "$icon" argb >"$work/expected" || fail "$icon is not a PNG"

start_xvfb "$work" 1280x1024
if ! launch_window --scale 1; then
  fail "no window titled Quaffomat"
else
  # Width, height, then each pixel as ARGB.
  xprop -id "$wid" -notype -f _NET_WM_ICON 32c _NET_WM_ICON |
    sed 's/^[^=]*= *//' | tr -d ' ' | tr ',' '\n' >"$work/shown"
  cmp -s "$work/expected" "$work/shown" ||
    fail "the window's icon ($(head -n2 "$work/shown" | tr '\n' ' ')) is not the 64x64 icon"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the window shows the icon"
