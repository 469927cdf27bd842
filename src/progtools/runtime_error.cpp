// What the player is shown when the processor faults.
#include "progtools/runtime_error.h"

// Not yet installed: a fault ends the program with the system's own report.
void installRuntimeErrorHandler() {}
