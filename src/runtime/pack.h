// runtime/pack.h — reads pack files (the sound data): a 4-byte magic, "2zlp" or "1zlp", then entries back to back,
// each a header (unpacked size, stored size, name length; version 1 adds 6 reserved bytes), the UTF-8 name and the
// data — the file itself when the stored size equals the unpacked size, else a BriefLZ stream (runtime/internal/brieflz.h).
//
// Packs are numbered by the caller (the game uses 0), or take a handle issued by pack_open when asked with -1.
// Opening a number that is already open closes the old pack first. Every call accepts a number that names no pack
// and then does nothing (results: 0, -1 or empty text).
//
// The directory is read from the file once, at the first pack_examine, and kept until the pack closes; a cursor
// walks it. Every entry is checked against the file's size before it is read, so a damaged pack fails entry by
// entry (-1 from pack_unpack_to_memory) and never reads or writes outside a buffer: the entries before a cut-short
// header, and any sound entry beside a corrupt one, still load.
//
// A pack keeps its file open until it is closed; the file may be read, written or deleted by others meanwhile.
// Meant for the main thread; the registry of packs is locked, so calls from other threads are safe too.
#pragma once

#include <cstdint>
#include <string>

constexpr int64_t PACK_CODEC_BRIEFLZ = 4;       // the one codec: raw entries and "1zlb" BriefLZ streams
constexpr int64_t PACK_CODEC_FIRST = -1;        // pack_open: use the first registered codec
constexpr int64_t PACK_ANY = -1;                // pack_open: issue a handle; pack_close: every pack
constexpr int64_t PACK_HANDLE_BASE = 1 << 20;   // issued handles count up from here; choose numbers below it

enum : int64_t { PACK_SIZE_UNPACKED = 0, PACK_SIZE_STORED = 1 };   // kinds for pack_entry_size

// Registers codec 4 (again: nothing happens). Packs can be opened only once a codec is registered.
void pack_register_codec();

// Opens the pack file at path as pack number `pack` (0 .. PACK_HANDLE_BASE - 1), or with PACK_ANY under a new
// handle. Returns the handle for PACK_ANY, else 1; 0 when the file cannot be read, is not a pack, the codec is
// not registered or the number is out of range — the number is then free.
int64_t pack_open(int64_t pack, const std::string &path, int64_t codec = PACK_CODEC_FIRST);

// Reads the directory on the first call, then puts the cursor before the first entry. 1, or 0 for no such pack.
int64_t pack_examine(int64_t pack);

// Moves the cursor to the next entry: 1 when it is on an entry, 0 at the end (or before pack_examine).
int64_t pack_next_entry(int64_t pack);

// Name of the entry under the cursor, as stored (UTF-8); empty when the cursor is on no entry.
std::string pack_entry_name(int64_t pack);

// Size in bytes of the entry under the cursor (kind 0 unpacked, 1 stored), -1 when there is none or the kind is
// unknown. Sizes beyond the int64 range read as INT64_MAX. The unpacked size of a compressed entry is what the
// file claims: it is not checked until the entry is unpacked, so allocate it with care.
int64_t pack_entry_size(int64_t pack, int64_t kind);

// Unpacks an entry into buffer: the first entry called exactly `name` (byte for byte, case-sensitive), or the one
// under the cursor when name is empty. The buffer must be present and hold at least the unpacked size. Returns the
// unpacked size, or -1 when there is no such entry, the buffer is missing or too small, or the data is short or
// corrupt; after a failure the buffer may be partly written, never beyond `size` bytes.
int64_t pack_unpack_to_memory(int64_t pack, void *buffer, int64_t size, const std::string &name);

// Closes the pack's file and frees its directory; PACK_ANY (-1) closes every pack (at shutdown).
void pack_close(int64_t pack);
