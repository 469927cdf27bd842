// progtools/parse_integer.h — reading a whole number out of a text that a person typed or a server sent.
//
// parseInteger skips leading blanks (spaces and tabs), takes an optional sign ("+" or "-"), then reads hexadecimal
// digits after a "$", base-2 digits after a "%", or decimal digits, and stops at the first character that is not
// a digit of its base. No digits at all give 0 ("", "abc", "-", "$", "%2", " \n5").
//
// A number too large for 64 bits is not wrapped round: it reads as the largest value of its sign (INT64_MAX, or
// INT64_MIN for a negative one), so that "too large" stays too large. Hexadecimal and base-2 digits count as a
// magnitude like decimal ones: "$FFFFFFFFFFFFFFFF" is too large, not -1. Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>

int64_t parseInteger(std::string_view text);
