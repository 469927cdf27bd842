// Any bytes as a settings file: read them, look keys up, change one and write the file back. Checks that the
// written file reads back to the same lines (and is written again byte for byte the same), that text without the
// mark always comes out as UTF-8, that numbers read like a plain 128-bit reference, and that the file service
// on the disk stores exactly what the text layer says.
#include "runtime/preferences.h"
#include "runtime/internal/preferences_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_preferences: %s\n", what);
        std::abort();
    }
}

bool sameLines(const std::vector<PreferenceLine> &a, const std::vector<PreferenceLine> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].value != b[i].value)
            return false;
    return true;
}

// Blanks, a sign, decimal digits; clamped to the 64-bit range.
int64_t referenceInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    __int128 n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (n <= (__int128(1) << 64))
            n = n * 10 + (s[i] - '0');
    if (negative)
        n = -n;
    if (n > INT64_MAX)
        return INT64_MAX;
    if (n < INT64_MIN)
        return INT64_MIN;
    return int64_t(n);
}

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

char scratchFolder[64] = "/tmp/crv-fuzz-prefs-XXXXXX";

void removeScratch()
{
    unlink((std::string(scratchFolder) + "/crv.ini").c_str());
    rmdir(scratchFolder);
}

std::string scratchFile()
{
    // Every save is flushed to the disk: in memory (/dev/shm) that costs nothing.
    if (access("/dev/shm", W_OK) == 0)
        std::snprintf(scratchFolder, sizeof scratchFolder, "%s", "/dev/shm/crv-fuzz-prefs-XXXXXX");
    check(mkdtemp(scratchFolder) != nullptr, "no scratch folder");
    std::atexit(removeScratch);
    return std::string(scratchFolder) + "/crv.ini";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = scratchFile();
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    // The text layer: parse, write, parse again.
    std::vector<PreferenceLine> lines = preferences_parse(input);
    const std::string written = preferences_format(lines);
    check(sameLines(preferences_parse(written), lines), "written file reads back differently");
    check(preferences_format(preferences_parse(written)) == written, "second write differs from the first");
    if (input.substr(0, 3) != "\xEF\xBB\xBF")
        check(preferences_is_utf8(written.substr(3)), "text without the mark did not come out as UTF-8");
    check(preferences_parse_int(input) == referenceInt(input), "number differs from the reference");

    // Look the game's key up, change it, and check the change.
    std::string key = "playtime";
    if (!lines.empty() && lines.front().kind == PreferenceLine::KEY)
        key = lines.front().key;   // or a key from the input itself
    int64_t before = preferences_find(lines, key);
    if (before >= 0)
        check(preferences_parse_int(lines[size_t(before)].value) == referenceInt(lines[size_t(before)].value),
              "value differs from the reference");
    const int64_t value = size >= 8 ? int64_t(uint64_t(data[0]) << 56 | uint64_t(data[size - 1])) : int64_t(size);
    std::vector<PreferenceLine> changed = lines;
    preferences_set(changed, key, std::to_string(value));
    int64_t after = preferences_find(changed, key);
    check(after >= 0 && preferences_parse_int(changed[size_t(after)].value) == value, "written value not found");
    check(changed.size() == lines.size() + (before < 0 ? 1 : 0), "a line was lost or added twice");
    const std::string expected = preferences_format(changed);
    check(sameLines(preferences_parse(expected), changed), "changed file reads back differently");

    // The same through the file service on the disk.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), std::streamsize(input.size()));
    }
    check(openPreferences(path), "file not opened");
    check(readPreferenceInt(key, -7) == (before >= 0 ? preferences_parse_int(lines[size_t(before)].value) : -7),
          "service reads another value than the text layer");
    writePreferenceInt(key, value);
    check(closePreferences(), "save failed");
    check(fileBytes(path) == expected, "saved file differs from the text layer's");
    return 0;
}
