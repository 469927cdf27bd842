// runtime/error_hook_testing.h — the runtime-error hook's rules, open to the tests: which fault gets which
// exception code and text, which source files are the game's, and a fault record set by hand.
#pragma once

#include <cstdint>
#include <string>

// The exception codes that name a fault (0 names none: "Unknown error code").
enum : uint32_t {
    FAULT_ACCESS_VIOLATION = 0xC0000005, FAULT_ARRAY_BOUNDS = 0xC000008C, FAULT_BREAKPOINT = 0x80000003,
    FAULT_MISALIGNED = 0x80000002, FAULT_FLOAT_DENORMAL = 0xC000008D, FAULT_FLOAT_DIVIDE_BY_ZERO = 0xC000008E,
    FAULT_FLOAT_INEXACT = 0xC000008F, FAULT_FLOAT_INVALID = 0xC0000090, FAULT_FLOAT_OVERFLOW = 0xC0000091,
    FAULT_FLOAT_STACK = 0xC0000092, FAULT_FLOAT_UNDERFLOW = 0xC0000093, FAULT_ILLEGAL_INSTRUCTION = 0xC000001D,
    FAULT_PAGE_ERROR = 0xC0000006, FAULT_DIVIDE_BY_ZERO = 0xC0000094, FAULT_INTEGER_OVERFLOW = 0xC0000095,
    FAULT_BAD_HANDLER_ANSWER = 0xC0000026, FAULT_NOT_CONTINUABLE = 0xC0000025,
    FAULT_PRIVILEGED_INSTRUCTION = 0xC0000096, FAULT_SINGLE_STEP = 0x80000004, FAULT_STACK_OVERFLOW = 0xC00000FD,
};

// The exception code of a signal with its si_code; a memory fault next to the stack pointer is the stack
// running out. Safe in a signal handler.
uint32_t error_hook_code_of(int signal, int siCode, bool nearStackPointer);
std::string error_hook_message_of(uint32_t code);   // the text the player reads
// The game module a source file belongs to ("brix", "web", ...; the entry point counts as brix), or "" for code
// that is not the game's (the runtime, libraries, tests). The path may contain "." and ".." steps.
std::string error_hook_module_of(const std::string &sourcePath, const std::string &sourceRoot);
std::string error_hook_source_root();   // the folder the program was built from

// As if the fault with this code had just been located at that module and line (module "" and line -1: no
// game statement known).
void error_hook_set_record(uint32_t code, const std::string &module, int64_t line);
