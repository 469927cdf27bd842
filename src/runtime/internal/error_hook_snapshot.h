// runtime/internal/error_hook_snapshot.h — what the faulting process hands to the copy that reports the fault: the
// fault, the faulting thread's registers, the program's memory map and a copy of the thread's stack from the
// stack pointer up, all in one file (a memory file whose descriptor the report copy inherits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr char FAULT_SNAPSHOT_MAGIC[8] = {'C', 'R', 'V', 'F', 'A', 'U', 'L', 'T'};
constexpr int FAULT_SNAPSHOT_REGISTERS = 33;   // enough for the unwinder's registers on x86-64 and AArch64

// At the start of the file; the map and the stack follow at the offsets given.
struct FaultSnapshotHeader {
    char magic[8];
    uint32_t code;               // exception code
    int32_t signal, siCode;
    int32_t pid, tid;            // the faulting process and thread
    uint32_t registerCount;      // registers in the unwinder's numbering, from register 0
    uint64_t registers[FAULT_SNAPSHOT_REGISTERS];
    uint64_t pc;                 // the faulting instruction
    uint64_t mapsOffset, mapsLength;   // the text of /proc/self/maps
    uint64_t stackOffset, stackLength, stackStart;   // stackLength bytes of memory from address stackStart
};

struct FaultSnapshot {
    FaultSnapshotHeader header{};
    std::string maps;
    std::vector<unsigned char> stack;
};

// Where the fault happened in the game: module "" and line -1 when no frame of the game's own code was found.
struct GamePosition {
    std::string module;
    int64_t line = -1;
};

bool error_hook_read_snapshot(int fd, FaultSnapshot &snapshot);   // false when the file is not a whole snapshot
// Unwinds the faulting thread from the snapshot and takes the innermost frame of the game's own code, inlined
// calls included; a fault inside a library routine gives the game line that called it.
GamePosition error_hook_locate(const FaultSnapshot &snapshot, const std::string &sourceRoot);
