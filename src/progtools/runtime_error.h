// progtools/runtime_error.h — what the player sees when the program meets a processor fault.
#pragma once

void installRuntimeErrorHandler();
