// progtools/fault_drill.h — processor faults made on purpose, for the tests of the runtime-error report. Built into
// the test programs only, never into the game: it lives among the game's modules so that the report names a game
// module and line, as it does for a real fault.
#pragma once

#include <string>

// Faults as the kind says, each at the statement marked "drill: <kind>" in fault_drill.cpp:
//   null-write  writes through a null pointer                       invalid memory access
//   divide      divides an integer by zero                          division by zero
//   stack       calls itself until the stack is used up             stack overflow
//   library     has the C library measure a string it cannot read   invalid memory access, inside the library
//   inlined     has the C++ library add numbers it cannot read      invalid memory access, in library code
//               (std::accumulate, compiled into the drill itself)   inlined into the game's
//   thread      writes through a null pointer on a thread of its own
// Returns false, without a fault, for a kind it does not know.
bool faultDrill(const std::string &kind);
