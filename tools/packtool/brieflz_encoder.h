// tools/packtool/brieflz_encoder.h — our BriefLZ compressor: the other half of runtime/internal/brieflz.h.
//
// Each block is compressed on its own: matches never reach before the start of the block they are in, which is
// what the game's decoder requires. Lazy matching over hash chains (a bounded number of candidates per position,
// offsets up to 256 KiB back): several MB per second on one core. Output is deterministic.
//
// Standard library only, so the tests and benchmarks can compile it in alongside the game's library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bits go into 16-bit tag words reserved in the output at the moment a bit is needed and the last word is full:
// exactly where the decoder will read them.
struct BitWriter {
    std::vector<uint8_t> &out;
    size_t tagPos = SIZE_MAX;
    uint32_t tag = 0;
    int used = 16;

    void bit(uint32_t b)
    {
        if (used == 16) {
            flush();
            tagPos = out.size();
            out.push_back(0);
            out.push_back(0);
            tag = 0;
            used = 0;
        }
        tag |= (b & 1) << (15 - used);
        ++used;
    }

    void gamma(uint64_t v)   // v >= 2: the bits after the leading 1, each followed by "more to come"
    {
        int top = 63 - __builtin_clzll(v);
        for (int k = top - 1; k >= 0; --k) {
            bit(uint32_t(v >> k) & 1);
            bit(k > 0 ? 1 : 0);
        }
    }

    void flush()
    {
        if (tagPos != SIZE_MAX) {
            out[tagPos] = uint8_t(tag & 0xFF);
            out[tagPos + 1] = uint8_t(tag >> 8);
        }
    }
};

// Appends the compressed form of one block (in[0..size), size >= 1) to out.
void brieflz_encode_block(const uint8_t *in, size_t size, std::vector<uint8_t> &out);

// A whole "1zlb" stream: header, then data cut into blocks of blockSize bytes (the last one shorter), each
// compressed on its own. blockSize must be at least 1.
std::vector<uint8_t> brieflz_compress(const uint8_t *data, size_t size, uint64_t blockSize);
