// Reading a whole number out of typed or received text, without ever overflowing.
#include "progtools/parse_integer.h"

#include <limits>

static int digitValue(char c, int base)
{
    int value = base;   // no digit of any base
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

int64_t parseInteger(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int base = 10;
    if (at < text.size() && (text[at] == '$' || text[at] == '%'))
        base = text[at++] == '$' ? 16 : 2;

    // The magnitude is gathered unsigned, up to the largest one its sign allows (one more for a negative number).
    const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        int digit = digitValue(text[at], base);
        if (digit < 0)
            break;
        if (magnitude > (limit - uint64_t(digit)) / uint64_t(base))
            magnitude = limit;   // too large: stays at the limit whatever digits follow
        else
            magnitude = magnitude * uint64_t(base) + uint64_t(digit);
    }
    if (!negative)
        return int64_t(magnitude);
    return magnitude == limit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
}
