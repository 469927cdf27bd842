// progtools/input_prompt.h — the small modal question with an edit field (the store's "How much?").
#pragma once

#include <string>

// Asks with the default text in the field, the caret after it: the field's text when the player pressed Return
// or OK; the empty text after Escape or a close request on the prompt. Returns only once the prompt is gone and
// the window it came from has the foreground again; the window that new controls go into is not changed.
std::string inputPrompt(const std::string &title, const std::string &message, const std::string &defaultText);
