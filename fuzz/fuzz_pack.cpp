// Any bytes as a pack file: open it, read the directory and unpack every entry, under the cursor and by name.
// The file lives in memory (memfd) and is opened through its /proc path, the way the game opens sounds.dat.
// An unpack must give the entry's size or -1, never touch bytes past the buffer, and give the same answer both
// ways; entries claiming more than a few MB are tried with a small buffer, which must fail.
#include "runtime/pack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int64_t LARGEST_BUFFER = 4 << 20;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_pack: %s\n", what);
        std::abort();
    }
}

int memoryFile()
{
    static int fd = memfd_create("fuzz_pack", MFD_CLOEXEC);
    check(fd >= 0, "memfd_create failed");
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = memoryFile();
    check(ftruncate(fd, 0) == 0, "ftruncate failed");
    check(pwrite(fd, data, size, 0) == ssize_t(size), "pwrite failed");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    pack_register_codec();
    if (!pack_open(0, path))
        return 0;
    check(pack_examine(0) == 1, "examine failed on an open pack");
    int64_t entries = 0;
    while (pack_next_entry(0)) {
        ++entries;
        check(entries <= int64_t(size), "more entries than bytes");
        const std::string name = pack_entry_name(0);
        const int64_t unpacked = pack_entry_size(0, 0);
        const int64_t stored = pack_entry_size(0, 1);
        check(unpacked >= 0 && stored >= 0, "an entry under the cursor without sizes");

        const int64_t bufferSize = unpacked <= LARGEST_BUFFER ? unpacked : 64;
        // Left unset: clearing two buffers of up to 4 MB for every entry was most of the target's time, and the
        // address sanitizer still catches a write past their end.
        const std::unique_ptr<uint8_t[]> viaCursor(new uint8_t[size_t(bufferSize) + 1]);
        const std::unique_ptr<uint8_t[]> viaName(new uint8_t[size_t(bufferSize) + 1]);
        const int64_t a = pack_unpack_to_memory(0, viaCursor.get(), bufferSize, "");
        check(a == -1 || (a == unpacked && unpacked <= bufferSize), "unpack gave neither -1 nor the size");
        if (a >= 0 && stored == unpacked)
            check(stored <= int64_t(size), "a raw entry unpacked past the end of the file");
        if (!name.empty()) {
            // By name the first entry of that name is taken, which may be an earlier one.
            const int64_t b = pack_unpack_to_memory(0, viaName.get(), bufferSize, name);
            check(b == -1 || b <= bufferSize, "unpack by name past the buffer");
        }
    }
    check(pack_examine(0) == 1, "examine failed the second time");
    pack_close(0);
    return 0;
}
