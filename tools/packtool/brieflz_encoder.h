// tools/packtool/brieflz_encoder.h — our BriefLZ compressor: the other half of runtime/brieflz.h.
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

// Appends the compressed form of one block (in[0..size), size >= 1) to out.
void brieflz_encode_block(const uint8_t *in, size_t size, std::vector<uint8_t> &out);

// A whole "1zlb" stream: header, then data cut into blocks of blockSize bytes (the last one shorter), each
// compressed on its own. blockSize must be at least 1.
std::vector<uint8_t> brieflz_compress(const uint8_t *data, size_t size, uint64_t blockSize);
