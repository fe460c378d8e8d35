#!/bin/bash
# A user with the keyboard alone. Onboarding goes to its end with Return
# (Tab once, to "Continue to App"), each step's button showing the focus
# ring. The tray panel (opened by its icon, the one thing no key reaches)
# goes with the arrows to a recent conversation, which Return opens. In the
# chat window Tab reaches Save, whose Return opens the file dialog, and Copy,
# whose Return leaves the PNG on the clipboard; the sidebar's button, the
# arrows and Return open another conversation, and a question typed there
# goes out. In the overlay Tab reaches a quick action and Space runs it (the
# second request), then Copy and Chat. Each ring is in a picture.
. "$(dirname "$0")/lib.sh"

answer="The picture shows a short program."
code_title="What does this code print?"
chart_title="What does this chart say about revenue across the ..."
rm -rf "$ARTIFACTS"/*.png

. "$(dirname "$0")/onboarding-steps.sh"

# ring_left_of <picture> <x> <y>: the focus ring shows just left of a
# control whose left edge is at x: its dark 2 pixels, 1 pixel out.
ring_left_of() {
    local r g b
    read -r r g b <<<"$(rgb "$1" $(($2 - 3)) "$3")"
    [ "$r" -le 60 ] && [ "$g" -le 60 ] && [ "$b" -le 60 ]
}
chat_requests() { grep -l '"/v1/chat/completions"' "$SERVICE_DIR"/*.json 2>/dev/null | wc -l; }
# requests_are <count>: the service has recorded that many (it writes them down a moment after).
requests_are() { [ "$(chat_requests)" -eq "$1" ]; }
answers() { grep -cF "✅ Successfully received AI response" "$PEXILO_LOG"; }
chat_window() { xdotool search --onlyvisible --name "^Pexilo Chat$" 2>/dev/null | head -1; }
chat_gone() { [ -z "$(chat_window)" ]; }
save_dialog_shown() { xdotool search --onlyvisible --name "^Save Screenshot$" >/dev/null 2>&1; }
keys() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.15
    done
}

# Two saved conversations, a key, and onboarding still to do.
fresh_home
QT_QPA_PLATFORM=offscreen "$SEED_CONVERSATIONS" >"$ARTIFACTS/seed.log" 2>&1 \
    || fail "could not seed the conversations: $(cat "$ARTIFACTS/seed.log")"
sqlite3 "$XDG_CONFIG_HOME/Pexilo/defaults.sqlite3" "DELETE FROM defaults WHERE key = 'hasCompletedOnboarding';
    INSERT OR REPLACE INTO defaults VALUES ('apiKey', 'sk-test-keyboard')" || fail "could not prepare the defaults"
start_ai_service "$answer"
trap 'kill $SERVICE_PID 2>/dev/null' EXIT
start_tray_host
start_pexilo "$ARTIFACTS/pexilo.log"

# --- Onboarding: Return on each step's button, the ring on each. ---
wait_until 10 onboarding_window_shown || fail "no onboarding window"
find_card
button_y=$((CARD_Y + 640 - 32 - 25))
wait_for_step 1 onboarding-welcome.png
ring_left_of onboarding-welcome.png $((CARD_X + 40)) "$button_y" || fail "no focus ring on Get Started"
xdotool key Return
wait_for_step 2 onboarding-permissions.png
ring_left_of onboarding-permissions.png $((CARD_X + 40)) "$button_y" || fail "no focus ring on Continue"
xdotool key Return
wait_for_step 3 onboarding-settings.png
sleep 0.6 # the name field takes the keyboard half a second after the step shows
xdotool type --delay 40 "Ada"
xdotool key Return
wait_for_step 4 onboarding-complete.png
ring_left_of onboarding-complete.png $((CARD_X + 40)) "$button_y" || fail "no focus ring on Start Using Pexilo"
xdotool key Return
wait_for_step 5 onboarding-feedback.png
send=$(box onboarding-feedback.png "rgb(0,122,255)" 6% "$CARD_X" $((CARD_Y + 44)) 520 596) || fail "no Send Feedback button"
read -r sw sh sx sy <<<"$send"
ring_left_of onboarding-feedback.png "$sx" $((sy + sh / 2)) || fail "no focus ring on Send Feedback"
xdotool key Tab
sleep 0.3
screenshot onboarding-continue.png
ring_left_of onboarding-continue.png "$sx" $((sy + sh + 12 + sh / 2)) || fail "no focus ring on Continue to App"
xdotool key Return
wait_for_log "🔧 Onboarding completed, closing window" 5 || fail "Return on Continue to App did not finish onboarding"
wait_until 5 onboarding_window_gone || fail "the onboarding window stayed"
[ "$(sqlite3 "$XDG_CONFIG_HOME/Pexilo/defaults.sqlite3" "SELECT value FROM defaults WHERE key = 'userName'")" = "Ada" ] \
    || fail "the name typed and sent with Return was not stored"

# --- The tray panel: Down to the first button, on to the newest conversation. ---
find_tray_icon
open_panel panel.png
xdotool key Down
sleep 0.3
screenshot panel-capture-ring.png
capture=$(find_colour panel-capture-ring.png "rgb(255,149,0)" $((PANEL_X + 100)) "$PANEL_Y" 80 "$PANEL_H") \
    || fail "no orange capture button in the panel"
read -r cw ch cx cy <<<"$capture"
ring_left_of panel-capture-ring.png $((PANEL_X + 13)) $((cy + ch / 2)) || fail "no focus ring on Take Screenshot"
keys Down Down
screenshot panel-row-ring.png
xdotool key Return
wait_for_log "🖱️ Clicked on conversation: $code_title" 5 || fail "Return on the recent row did not open it"
wait_until 5 sh -c 'xdotool search --onlyvisible --name "^Pexilo Chat$" >/dev/null 2>&1' || fail "no chat window"
sleep 1 # the input takes the keyboard a moment after the window shows

# --- The chat window: Save, Copy, the sidebar's rows. ---
# From the input: the sidebar's button, close, Copy, Save.
keys Tab Tab Tab Tab
screenshot chat-save-ring.png
xdotool key Return
wait_until 5 save_dialog_shown || fail "Return on Save did not open the file dialog"
screenshot chat-save-dialog.png
xdotool key Escape
wait_until 5 sh -c '! xdotool search --onlyvisible --name "^Save Screenshot$" >/dev/null 2>&1' \
    || fail "Escape left the file dialog open"
chat_gone && fail "Escape in the file dialog closed the chat window"
sleep 0.5
keys shift+Tab
screenshot chat-copy-ring.png
xdotool key Return
wait_until 5 sh -c "xclip -selection clipboard -t image/png -o >'$ARTIFACTS/pasted.png' 2>/dev/null && [ -s '$ARTIFACTS/pasted.png' ]" \
    || fail "no PNG on the clipboard after Return on Copy"
[ "$(identify -format %wx%h "$ARTIFACTS/pasted.png")" = "420x220" ] \
    || fail "the pasted PNG is $(identify -format %wx%h "$ARTIFACTS/pasted.png"), not the conversation's 420x220"

# Back to the sidebar's button, which opens the sidebar; its rows: the one
# shown, then Down to the other, which Return opens.
keys shift+Tab shift+Tab Return
sleep 1
screenshot chat-sidebar-ring.png
keys Tab
screenshot chat-row-ring.png
keys Down
screenshot chat-next-row-ring.png
xdotool key Return
wait_for_log "📂 Loaded conversation: '$chart_title'" 5 || fail "Return on the row did not open that conversation"
sleep 0.5
screenshot chat-opened-by-keys.png

# A question about it, from the input (back round past the sidebar's button).
keys shift+Tab shift+Tab
before=$(answers)
xdotool type --delay 30 "Which quarter grew most?"
xdotool key Return
wait_until 15 sh -c "[ \$(grep -cF '✅ Successfully received AI response' '$PEXILO_LOG') -gt $before ]" \
    || fail "the question typed in the chat got no answer"
wait_until 5 requests_are 1 || fail "$(chat_requests) requests went out, not the chat's one"
xdotool key Escape
wait_until 5 chat_gone || fail "Escape did not close the chat window"

# --- The overlay: Tab to a quick action, Space runs it; then Copy and Chat. ---
xdotool key ctrl+shift+2
wait_for_log "🔥 Global hotkey pressed! Starting screenshot..." 5 || fail "the hot key press did not arrive"
drag_selection 300 250 700 450
sleep 1 # the overlay shows; its question field takes the keyboard 0.1 s later
keys Tab
screenshot overlay-action-ring.png
before=$(answers)
xdotool key space
wait_until 15 sh -c "[ \$(grep -cF '✅ Successfully received AI response' '$PEXILO_LOG') -gt $before ]" \
    || fail "Space on the quick action got no answer"
wait_until 5 requests_are 2 || fail "$(chat_requests) requests went out, not a second one for the quick action"
grep -l '"/v1/chat/completions"' "$SERVICE_DIR"/*.json | sort -n | tail -1 | sed 's/\.json$/.body/' \
    | xargs jq -e '.messages[0].content[0].text | test("Summarize")' >/dev/null \
    || fail "the second request is not the Summarize action"
sleep 2 # the box grows and the follow-up field comes, with the keyboard
keys Tab
screenshot overlay-copy-ring.png
xdotool key Return
wait_until 5 sh -c "[ \"\$(xclip -selection clipboard -o 2>/dev/null)\" = '$answer' ]" \
    || fail "Return on Copy did not leave the answer on the clipboard"
keys Tab
screenshot overlay-chat-ring.png
xdotool key Return
wait_until 5 sh -c 'xdotool search --onlyvisible --name "^Pexilo Chat$" >/dev/null 2>&1' \
    || fail "Return on Chat did not open the chat window"
sleep 0.5
xdotool key Escape
wait_until 5 chat_gone || fail "Escape did not close the chat window"

kill -TERM "$PEXILO_PID"
wait_for_exit 10 && [ "$PEXILO_STATUS" -eq 0 ] || fail "pexilo did not end cleanly on SIGTERM"
echo "PASS"
