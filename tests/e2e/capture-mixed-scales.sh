#!/bin/bash
# The capture on two monitors at different scales on one X screen, as a
# desktop scales a HiDPI laptop's monitor beside an external one: the main
# monitor on the left (640 × 400 pixels) at $MAIN_SCALE, the other on its
# right (640 × 600) at $OTHER_SCALE. Two drags run from the main monitor
# onto the other: one ends level with rows of the main monitor, one below
# its bottom edge. Each selection stops at the main monitor's edges, and the
# PNG sent to the service is the screen under the rectangle drawn, pixel for
# pixel (trimmed only to multiples of 16 pixels).
. "$(dirname "$0")/lib.sh"

[ "$SCREEN_W" -eq 1280 ] && [ "$SCREEN_H" -eq 600 ] || fail "the test needs a 1280x600 screen, not ${SCREEN_W}x$SCREEN_H"
xrandr --setmonitor main 640/170x400/110+0+0 screen >/dev/null || fail "could not make the main monitor"
xrandr --setmonitor other 640/170x600/160+640+0 none >/dev/null || fail "could not make the other monitor"
[ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || fail "not two monitors: $(xrandr --listmonitors)"
export QT_SCREEN_SCALE_FACTORS="main=$MAIN_SCALE;other=$OTHER_SCALE"

rm -rf "$ARTIFACTS"/*.png
fresh_home
onboarded_defaults apiKey=sk-test-mixed-scales
start_ai_service "Four coloured squares."
trap 'kill $SERVICE_PID 2>/dev/null' EXIT
show_pattern_window
trap 'kill $SERVICE_PID $DISPLAY_PID 2>/dev/null' EXIT

start_tray_host
start_pexilo "$ARTIFACTS/pexilo.log"
wait_for_log "✅ Global hotkey Ctrl+Shift+2 registered successfully" 5 || fail "the hot key was not registered"

# pexilo's window over the main monitor: the selection, then the overlay.
main_monitor_window() {
    xdotool search --onlyvisible --classname pexilo 2>/dev/null | while read -r w; do
        eval "$(window_geometry "$w")"
        [ "$X" -eq 0 ] && [ "$Y" -eq 0 ] && [ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 400 ] && echo "$w" && break
    done
}
shown() { [ -n "$(main_monitor_window)" ]; }
gone() { ! shown; }
# The questions the service received, oldest first; each request is a
# numbered .json (written last) and .body pair.
questions() { grep -l '"/v1/chat/completions"' "$SERVICE_DIR"/*.json 2>/dev/null | sort; }

# capture_and_compare <name> <x1> <y1> <x2> <y2>: the hot key, a drag between
# the points (device pixels of the X screen), a question; the image sent must
# be the screen's pixels from (x1, y1) to the main monitor's edges.
capture_and_compare() {
    local name=$1 x1=$2 y1=$3 x2=$4 y2=$5 before
    # What the screen shows, taken before the selection freezes it.
    screenshot "$name-screen.png"
    before=$(questions | wc -l)
    xdotool key ctrl+shift+2
    wait_until 5 shown || fail "$name: no selection window on the main monitor"
    xdotool mousemove $((x1 - 2)) $((y1 - 2))
    wait_until 5 pointer_over_wide_window pexilo 640 || fail "$name: the selection window is not under the pointer"
    sleep 0.3 # it takes the keyboard as it shows
    xdotool mousedown 1
    sleep 0.2
    xdotool mousemove "$x1" "$y1"
    sleep 0.2
    xdotool mousemove "$x2" "$y2"
    sleep 0.2
    xdotool mouseup 1
    sleep 1 # the overlay shows; its question field takes the keyboard 0.1 s later
    shown || fail "$name: no overlay on the main monitor after the drag"
    xdotool type --delay 20 "What is this?"
    xdotool key Return
    wait_until 15 sh -c "[ \$(grep -l '\"/v1/chat/completions\"' '$SERVICE_DIR'/*.json 2>/dev/null | wc -l) -gt $before ]" \
        || fail "$name: nothing was sent to the service"
    local body
    body=$(questions | tail -1 | sed 's/\.json$/.body/')
    jq -r '.messages[0].content[1].image_url.url | ltrimstr("data:image/png;base64,")' "$body" | base64 -d \
        >"$ARTIFACTS/$name-sent.png"

    # The rectangle drawn, cut at the main monitor's right and bottom edges,
    # in multiples of 16 pixels.
    local right=$(( x2 < 640 ? x2 : 640 )) bottom=$(( y2 < 400 ? y2 : 400 ))
    local width=$(( (right - x1) / 16 * 16 )) height=$(( (bottom - y1) / 16 * 16 ))
    local sent
    sent=$(identify -format %wx%h "$ARTIFACTS/$name-sent.png")
    [ "$sent" = "${width}x$height" ] || fail "$name: the image sent is $sent, not the ${width}x$height drawn"
    convert "$ARTIFACTS/$name-screen.png" -crop "${width}x$height+$x1+$y1" +repage "$ARTIFACTS/$name-expected.png"
    local differing
    differing=$(compare -metric AE "$ARTIFACTS/$name-sent.png" "$ARTIFACTS/$name-expected.png" null: 2>&1)
    [ "$differing" = "0" ] || fail "$name: $differing pixels of the image sent differ from the screen under the rectangle"

    xdotool key Escape
    wait_until 5 gone || fail "$name: the overlay stayed after Escape"
    sleep 0.5
}

# From the pattern's red quadrant far onto the other monitor.
capture_and_compare level 300 250 1100 350
capture_and_compare lower 300 200 1100 520

kill -TERM "$PEXILO_PID"
wait_for_exit 10 && [ "$PEXILO_STATUS" -eq 0 ] || fail "pexilo did not end cleanly on SIGTERM"
echo "PASS"
