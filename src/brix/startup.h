// brix/startup.h — the program's entry point and its one way out.
#pragma once

int corvantaMain(int argc, char **argv);   // runs start-up, then the main menu; never returns normally
[[noreturn]] void endProgram();            // closes the services and ends the process with exitCode
