// The numeric reading of a text: what a player types as an amount, what a server sends back as a count.
#include "progtools/parse_integer.h"

#include <limits>

namespace {

// The value of one digit in the given base, or -1 when the character is no such digit.
int digitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

} // namespace

int64_t parseInteger(const std::string &text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int base = 10;
    if (at < text.size() && text[at] == '$') {
        base = 16;
        ++at;
    } else if (at < text.size() && text[at] == '%') {
        base = 2;
        ++at;
    }
    // The magnitude is gathered unsigned, so that the smallest 64-bit value can be written out in full.
    constexpr uint64_t largest = uint64_t(std::numeric_limits<int64_t>::max());
    const uint64_t limit = negative ? largest + 1 : largest;
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        int d = digitValue(text[at], base);
        if (d < 0)
            break;
        if (magnitude > (limit - uint64_t(d)) / uint64_t(base))
            magnitude = limit;   // too many digits: stays at the limit
        else
            magnitude = magnitude * uint64_t(base) + uint64_t(d);
    }
    if (!negative)
        return int64_t(magnitude);
    return magnitude == largest + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
}
