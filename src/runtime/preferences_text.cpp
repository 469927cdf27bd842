// The settings file's text: bytes to lines and back, lookups and changes.
#include "runtime/internal/preferences_text.h"

#include <cstddef>
#include <limits>

namespace {

// The UTF-8 byte order mark: preferences_format always writes it first, and preferences_parse
// strips it and then takes the rest as UTF-8 without checking.
const std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Keys match when they have the same length and differ only in ASCII letter case, so "PlayTime"
// finds "playtime". Bytes above 0x7F must be identical.
bool sameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// Writes at most three bytes, enough for the code points that reach it here, which are never above
// 0xFFFF (Latin-1 bytes and the char16_t table). Example: 0xE9 becomes C3 A9.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Windows-1252 from 0x80 to 0x9F; the rest of the upper half is Latin-1, the same numbers as Unicode.
const char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178,
};

// The caller passes only lines that hold some non-blank text, so front() below always has a
// character once the leading blanks are removed.
PreferenceLine parseLine(std::string_view line)
{
    size_t start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    line.remove_prefix(start);

    PreferenceLine out;
    if (line.front() == ';') {
        // "; text" and ";text" are the same comment; the writer puts the blank back.
        line.remove_prefix(1);
        if (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        out.kind = PreferenceLine::COMMENT;
        out.key = line;
    } else if (line.front() == '[') {
        line.remove_prefix(1);
        out.kind = PreferenceLine::GROUP;
        // Without a closing ']', the rest of the line becomes the group name. Any text after the
        // ']' is dropped, so it is lost at the next save.
        out.key = line.substr(0, line.find(']'));
    } else if (size_t eq = line.find('='); eq != std::string_view::npos) {
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && isBlank(key.back()))
            key.remove_suffix(1);
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && isBlank(value.front()))
            value.remove_prefix(1);
        out.kind = PreferenceLine::KEY;
        out.key = key;
        out.value = value;
    } else {
        out.kind = PreferenceLine::OTHER;
        out.key = line;
    }
    return out;
}

} // namespace

bool preferences_is_utf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = (unsigned char)text[i];
        size_t length;
        char32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text means the text is not UTF-8.
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = (unsigned char)text[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong three- and four-byte forms, values past 0x10FFFF and UTF-16 surrogate halves
        // are all rejected.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string preferences_ansi_to_utf8(std::string_view text)
{
    std::string out;
    // Reserves half as much again, a guess for the text growing when upper-half bytes become two
    // or three UTF-8 bytes.
    out.reserve(text.size() + text.size() / 2);
    for (char ch : text) {
        unsigned char c = (unsigned char)ch;
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendUtf8(out, cp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

std::vector<PreferenceLine> preferences_parse(std::string_view bytes)
{
    // This system's own code page is UTF-8, so a file without the mark is UTF-8 when it can be; a file that is
    // not (written by an old Windows editor, say) is read as Windows-1252.
    std::string converted;
    if (bytes.substr(0, byteOrderMark.size()) == byteOrderMark) {
        bytes.remove_prefix(byteOrderMark.size());
    } else if (!preferences_is_utf8(bytes)) {
        converted = preferences_ansi_to_utf8(bytes);
        // bytes now views converted, which stays alive until the function returns.
        bytes = converted;
    }

    std::vector<PreferenceLine> lines;
    while (!bytes.empty()) {
        // CR and LF each end a line, so CR LF leaves an empty line in between. That line and every
        // blank one are dropped, and so are the empty first line the writer adds and any blank
        // lines between settings.
        size_t end = bytes.find_first_of("\r\n");
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        size_t firstText = line.find_first_not_of(" \t");
        if (firstText != std::string_view::npos)
            lines.push_back(parseLine(line));
    }
    return lines;
}

std::string preferences_format(const std::vector<PreferenceLine> &lines)
{
    // Output is always BOM, CR LF, then one line per entry, each ending in CR LF. A KEY comes back
    // out as "key = value" however it was spaced when read.
    std::string out(byteOrderMark);
    out += "\r\n";
    for (const PreferenceLine &line : lines) {
        switch (line.kind) {
        case PreferenceLine::KEY:
            out += line.key;
            out += " = ";
            out += line.value;
            break;
        case PreferenceLine::COMMENT:
            out += "; ";
            out += line.key;
            break;
        case PreferenceLine::GROUP:
            out += '[';
            out += line.key;
            out += ']';
            break;
        case PreferenceLine::OTHER:
            out += line.key;
            break;
        }
        out += "\r\n";
    }
    return out;
}

int64_t preferences_find(const std::vector<PreferenceLine> &lines, std::string_view key)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only settings above the first group count, so a same-named key inside a group is never
        // found or changed.
        if (lines[i].kind == PreferenceLine::GROUP)
            break;
        if (lines[i].kind == PreferenceLine::KEY && sameKey(lines[i].key, key))
            return int64_t(i);
    }
    return -1;
}

void preferences_set(std::vector<PreferenceLine> &lines, std::string_view key, std::string_view value)
{
    if (int64_t found = preferences_find(lines, key); found >= 0) {
        // The caller's spelling replaces the stored one, so "PlayTime=42" is saved as "playtime =
        // …" when written with that key.
        lines[size_t(found)].key = key;
        lines[size_t(found)].value = value;
        return;
    }
    size_t end = 0;
    // A new key goes just before the first group, or last when there is none.
    while (end < lines.size() && lines[end].kind != PreferenceLine::GROUP)
        ++end;
    PreferenceLine line;
    line.kind = PreferenceLine::KEY;
    line.key = key;
    line.value = value;
    lines.insert(lines.begin() + std::ptrdiff_t(end), std::move(line));
}

int64_t preferences_parse_int(std::string_view value)
{
    size_t i = 0;
    while (i < value.size() && isBlank(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';

    // Counted towards the negative side, which holds one more number than the positive side.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t n = 0;
    bool clamped = false;
    // Digits stop at the first non-digit, so "12abc" reads as 12, and "abc" or "-" read as 0.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        int digit = value[i] - '0';
        if (clamped)
            continue;
        // Checks whether one more digit would pass the int64 minimum. Example: n =
        // -922337203685477580 with digit 8 reaches the minimum exactly, but digit 9 gives a limit
        // of (min + 9) / 10 = -922337203685477579, and n is below it, so the value clamps.
        if (n < (lowest + digit) / 10) {
            clamped = true;
            n = lowest;
        } else {
            n = n * 10 - digit;
        }
    }
    if (negative)
        return n;
    // A positive value that reached the minimum, for example "9223372036854775808", cannot be
    // negated, so it becomes the maximum.
    if (n == lowest)
        return std::numeric_limits<int64_t>::max();
    return -n;
}
