// runtime/window_testing.h — the headless desktop for tests: no display, everything in memory. Input is posted
// as window-system messages that the pump dispatches one per call, exactly as the real desktop does, so the
// order of events is the same as in the game. Sleeping and waiting move the fake clock when it is in use.
#pragma once

#include "runtime/window.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShownMessageBox {
    std::string title, text;
    int64_t flags;
};

void window_use_headless();                          // before window_init; also resets every window and event
void headless_post_close(int64_t window);            // the player clicks the close box
void headless_post_key(int64_t window, int64_t virtualKey, int64_t modifiers = 0, char32_t character = 0);
void headless_post_raw_key(int64_t window, int64_t hardwareKeycode, bool pressed);   // a physical key
void headless_post_activation(int64_t window, bool active);   // Alt+Tab away (false) and back (true)
void headless_post_list_click(int64_t gadget, int64_t index);
void headless_post_button_press(int64_t gadget);              // Space on the button, or a click
void headless_post(void (*message)(void *), void *data);       // any other message, dispatched by the pump
int64_t headless_pending_messages();
void headless_answer_message_boxes(std::vector<int64_t> answers);  // answers in turn; then OK / No
const std::vector<ShownMessageBox> &headless_message_boxes();
std::string headless_window_title(int64_t window);
bool headless_window_enabled(int64_t window);
// The rendering area's picture as the game last handed it over, and how often a new one was handed down to the
// desktop (the redraws a real window would do).
const BoardPicture &headless_board_picture();
int64_t headless_board_picture_changes();
void headless_set_message_box_hook(void (*hook)());   // runs while a message box or a prompt is up (to inspect
                                                      // the desktop)

// How the player answers the prompts (promptBox) that come, in turn: the characters of typed go into the field
// one by one at the caret ('\b' deletes the one before it), then Ok (Return or the OK button) or Cancel (Escape or
// the close box). A prompt with no answer left is cancelled.
enum class PromptEnd { Ok, Cancel };
struct PromptAnswer {
    std::string typed;
    PromptEnd end = PromptEnd::Ok;
};
struct ShownPrompt {
    std::string title, message, defaultText;
};
void headless_answer_prompts(std::vector<PromptAnswer> answers);
const std::vector<ShownPrompt> &headless_prompts();
