// runtime/internal/brieflz.h — the BriefLZ decoder behind the sound data: compressed streams inside pack entries, each
// a small header followed by blocks that decompress independently into consecutive parts of the output.
//
// Stream layout (integers little-endian):
//     "1zlb", 4 reserved bytes, total unpacked size (u64), block size (u64), then the blocks back to back.
// Every block gives block-size bytes of output except the last, which gives what remains of the total; a block's
// compressed length is not stored, the next one starts where the previous one's decoding stopped.
//
// A match copies bytes from earlier in the output of its own block only: an offset that reaches before the start
// of the block's output is corrupt data, even when earlier blocks of the same stream produced bytes there. Our
// packtool never emits such matches, and refusing them keeps every block decodable on its own.
//
// Both decoders are bounded: whatever the input holds, they never read past inSize bytes of input nor write past
// outSize bytes of output, and report corrupt or truncated data as failure. No allocation, no locks; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t BRIEFLZ_STREAM_HEADER_SIZE = 24;

// Decodes one block of exactly outSize bytes from in. On success *consumed (if given) is the number of input bytes
// the block used. false on corrupt or truncated data; out may then hold a partly decoded block.
// An outSize of 0 succeeds at once and uses no input.
bool brieflz_decode_block(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize, size_t *consumed);

// Reads a stream's header: true when in starts with "1zlb" and holds a whole header.
bool brieflz_stream_header(const uint8_t *in, size_t inSize, uint64_t *total, uint64_t *blockSize);

// Decodes a whole stream into out. The stream's total must fit in outSize. Returns the total, or -1 on any failure
// (bad header, a block size of 0 with bytes to produce, a corrupt or truncated block). Bytes after the last block
// are ignored.
int64_t brieflz_decode_stream(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize);
