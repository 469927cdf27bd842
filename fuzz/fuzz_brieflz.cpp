// Any bytes through the BriefLZ decoder, and any bytes through our compressor and back.
//   byte 0-1: output size for the block decoder (little-endian), byte 2 bit 0: which of the two, the rest: data.
// The decoder must never read or write outside its buffers (both sit exactly sized on the heap, so the sanitizer
// sees any stray byte) and must report no more input used than it was given. A compressed stream must decode to
// exactly what went in, for any block size.
#include "runtime/internal/brieflz.h"

#include "packtool/brieflz_encoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_brieflz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t outSize = size_t(data[0]) | size_t(data[1]) << 8;
    const bool roundTrip = data[2] & 1;
    const std::vector<uint8_t> in(data + 3, data + size);

    if (roundTrip) {
        const uint64_t blockSize = 1 + outSize % 5000;
        const std::vector<uint8_t> packed = brieflz_compress(in.data(), in.size(), blockSize);
        std::vector<uint8_t> out(in.size());
        const int64_t got = brieflz_decode_stream(packed.data(), packed.size(), out.data(), out.size());
        check(got == int64_t(in.size()), "our own stream did not decode");
        check(out == in, "our own stream decoded to other bytes");
        return 0;
    }

    std::vector<uint8_t> out(outSize);
    size_t used = 0;
    if (brieflz_decode_block(in.data(), in.size(), out.data(), outSize, &used))
        check(used <= in.size(), "block used more input than it had");
    const int64_t total = brieflz_decode_stream(in.data(), in.size(), out.data(), outSize);
    check(total >= -1 && total <= int64_t(outSize), "stream total out of range");
    return 0;
}
