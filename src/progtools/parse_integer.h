// progtools/parse_integer.h — the numeric reading of a text, as the store's amounts and the server's replies use it.
#pragma once

#include <cstdint>
#include <string>

// Skips leading blanks and tabs, takes an optional "-" or "+", then hexadecimal digits after "$", base-2 digits after
// "%", or decimal digits, up to the first other character. No digits give 0; a number too large for 64 bits gives
// the largest (or, negative, the smallest) 64-bit value.
int64_t parseInteger(const std::string &text);
