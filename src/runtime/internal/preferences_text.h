// runtime/internal/preferences_text.h — the settings file as text, without any file: turning its bytes into an ordered
// list of lines and back, and the lookups and changes the settings service makes on that list. Kept apart from the file
// handling so that the parsing can be tested and fuzzed on its own. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of the file, in the order the file holds them.
struct PreferenceLine {
    enum Kind { KEY, COMMENT, GROUP, OTHER };
    Kind kind = KEY;
    std::string key;     // KEY: the key as written; COMMENT: its text; GROUP: its name; OTHER: the line itself
    std::string value;   // KEY only: everything after "=" and the blanks that follow it
};

// Splits the file's bytes into lines. With the UTF-8 mark the rest is taken as UTF-8; without it, bytes that do not
// form UTF-8 are taken as Windows-1252 and converted. Empty and blank lines are dropped. A line with text but no
// "=" (neither comment nor group) is kept as OTHER: written back unchanged and never matched as a key.
std::vector<PreferenceLine> preferences_parse(std::string_view bytes);

// The whole file as written: the UTF-8 mark and CR LF, then one line per entry ending in CR LF.
std::string preferences_format(const std::vector<PreferenceLine> &lines);

// Index of the first key of the top-level part (before any group header) equal to key, ignoring the case of
// ASCII letters; -1 when there is none.
int64_t preferences_find(const std::vector<PreferenceLine> &lines, std::string_view key);

// Sets key to value in the top-level part: an existing key takes the value and the letter case of key; a new
// one is added at the end of the top-level part, just before the first group header.
void preferences_set(std::vector<PreferenceLine> &lines, std::string_view key, std::string_view value);

// A value as a whole number: leading blanks and a sign, then decimal digits up to the first other character;
// no digits give 0, and numbers beyond the 64-bit range give its nearest limit.
int64_t preferences_parse_int(std::string_view value);

// Text in Windows-1252 as UTF-8 (the five unassigned bytes become the control characters of the same number).
std::string preferences_ansi_to_utf8(std::string_view text);

bool preferences_is_utf8(std::string_view text);   // well-formed UTF-8 (no overlongs, surrogates or > U+10FFFF)
