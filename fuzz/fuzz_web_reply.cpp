// Any bytes as a reply of the project server: read as a number (the count of runs, an amount) and as the version
// file. The number must match a plain 128-bit reference reading; the version must be the reply without a leading
// byte order mark and without the line breaks and blanks at its end, and nothing else cut.
#include "brix/update_check.h"
#include "progtools/parse_integer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_web_reply: %s\n", what);
        std::abort();
    }
}

// Blanks, a sign, then "$" and hexadecimal digits, "%" and binary digits, or decimal digits; clamped to 64 bits.
int64_t referenceInteger(const std::string &s)
{
    size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == '%'))
        base = s[i++] == '$' ? 16 : 2;
    const std::string digits = std::string("0123456789abcdef").substr(0, size_t(base));
    __int128 n = 0;
    for (; i < s.size(); ++i) {
        char c = s[i] >= 'A' && s[i] <= 'F' ? char(s[i] - 'A' + 'a') : s[i];
        size_t d = digits.find(c);
        if (c == '\0' || d == std::string::npos)
            break;
        if (n <= (__int128(1) << 64))
            n = n * base + __int128(d);
    }
    if (negative)
        n = -n;
    if (n > INT64_MAX)
        return INT64_MAX;
    if (n < INT64_MIN)
        return INT64_MIN;
    return int64_t(n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string reply(reinterpret_cast<const char *>(data), size);
    check(parseInteger(reply) == referenceInteger(reply), "number differs from the reference");

    const std::string version = versionInFile(reply);
    const size_t start = reply.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    const size_t last = reply.find_last_not_of("\r\n \t");
    const std::string expected = last == std::string::npos || last < start ? "" : reply.substr(start, last + 1 - start);
    check(version == expected, "version differs from the reply without its mark and line ends");
    check(version.size() <= reply.size(), "version longer than the reply");
    return 0;
}
