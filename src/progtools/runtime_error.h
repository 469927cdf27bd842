// progtools/runtime_error.h — what the player is told when the program meets a processor fault.
#pragma once

#include <string>

void installRuntimeErrorHandler();   // start-up: from now on a fault is reported by reportRuntimeError
// Names the module and line of the fault and what went wrong in an error box, offers to copy that to the
// clipboard (Yes copies it, No leaves the clipboard alone) and returns; the program then ends.
void reportRuntimeError();
// The lines that say where and what ("File: brix", "Line: 12", a blank line, the fault): what the error box shows
// and the clipboard gets.
std::string runtimeErrorDetails();
