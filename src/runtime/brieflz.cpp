// The bounded BriefLZ decoder behind compressed pack entries.
#include "runtime/internal/brieflz.h"

#include <cstring>

namespace {

// Control and length bits come from 16-bit tag words, little-endian in the input, used from the top bit down.
// A new tag word is read only when a bit is wanted and the current one is used up, so tag words sit in the input
// right where the previous one ran out, between literal and offset bytes.
struct BitReader {
    const uint8_t *in;
    size_t inSize;
    size_t pos = 0;
    uint32_t tag = 0;
    int bitsLeft = 0;

    bool bit(uint32_t &b)
    {
        if (bitsLeft == 0) {
            if (inSize - pos < 2)
                return false;
            tag = uint32_t(in[pos]) | uint32_t(in[pos + 1]) << 8;
            pos += 2;
            bitsLeft = 16;
        }
        b = (tag >> 15) & 1;
        tag = (tag << 1) & 0xFFFF;
        --bitsLeft;
        return true;
    }

    // A gamma value: starts at 1; each step appends one data bit, then a continuation bit says whether another
    // step follows. Values above limit cannot belong to a valid block, so they fail at once (which also keeps a
    // long run of continuation bits from overflowing the value).
    bool gamma(uint64_t limit, uint64_t &value)
    {
        uint64_t v = 1;
        uint32_t more = 0;
        do {
            uint32_t b = 0;
            if (!bit(b))
                return false;
            v = v * 2 + b;
            if (v > limit)
                return false;
            if (!bit(more))
                return false;
        } while (more);
        value = v;
        return true;
    }

    bool byte(uint8_t &b)
    {
        if (pos >= inSize)
            return false;
        b = in[pos++];
        return true;
    }
};

uint64_t readLe64(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

bool brieflz_decode_block(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize, size_t *consumed)
{
    if (consumed)
        *consumed = 0;
    if (outSize == 0)
        return true;
    if (!in || !out || inSize == 0)
        return false;

    BitReader r{in, inSize};
    size_t produced = 0;
    out[produced++] = in[r.pos++];   // a block always opens with a literal

    while (produced < outSize) {
        uint32_t isMatch = 0;
        if (!r.bit(isMatch))
            return false;
        if (!isMatch) {
            if (!r.byte(out[produced]))
                return false;
            ++produced;
            continue;
        }

        // Length = gamma + 2; the shortest gamma is 2, so the shortest match is 4 bytes.
        const size_t room = outSize - produced;
        if (room < 4)
            return false;
        uint64_t lengthCode = 0;
        if (!r.gamma(room - 2, lengthCode))
            return false;
        const size_t length = size_t(lengthCode) + 2;

        // Offset = (gamma - 2) * 256 + next byte + 1, counted back from the end of the block's output so far.
        uint64_t high = 0;
        if (!r.gamma(uint64_t((produced - 1) / 256) + 2, high))
            return false;
        uint8_t low = 0;
        if (!r.byte(low))
            return false;
        const uint64_t offset = (high - 2) * 256 + low + 1;
        if (offset > produced)
            return false;

        uint8_t *dst = out + produced;
        const uint8_t *src = dst - offset;
        if (offset >= length) {
            std::memcpy(dst, src, length);
        } else {
            for (size_t i = 0; i < length; ++i)   // overlapping: the match repeats bytes it is producing
                dst[i] = src[i];
        }
        produced += length;
    }

    if (consumed)
        *consumed = r.pos;
    return true;
}

bool brieflz_stream_header(const uint8_t *in, size_t inSize, uint64_t *total, uint64_t *blockSize)
{
    if (!in || inSize < BRIEFLZ_STREAM_HEADER_SIZE || std::memcmp(in, "1zlb", 4) != 0)
        return false;
    if (total)
        *total = readLe64(in + 8);
    if (blockSize)
        *blockSize = readLe64(in + 16);
    return true;
}

int64_t brieflz_decode_stream(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize)
{
    uint64_t total = 0, blockSize = 0;
    if (!brieflz_stream_header(in, inSize, &total, &blockSize))
        return -1;
    if (total > outSize || total > uint64_t(INT64_MAX))
        return -1;
    if (total > 0 && (!out || blockSize == 0))
        return -1;

    size_t pos = BRIEFLZ_STREAM_HEADER_SIZE;
    uint64_t produced = 0;
    while (produced < total) {
        const uint64_t left = total - produced;
        const size_t blockOut = size_t(blockSize < left ? blockSize : left);
        size_t used = 0;
        if (!brieflz_decode_block(in + pos, inSize - pos, out + produced, blockOut, &used))
            return -1;
        pos += used;
        produced += blockOut;
    }
    return int64_t(total);
}
