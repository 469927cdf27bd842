// brix/startup.h — the program's entry point and its one way out.
#pragma once

struct GameSound;

using StartupHook = void (*)();

// Runs start-up in its fixed order, then the main menu, then endProgram. The hook, when given, runs just before
// the main menu (the end-to-end tests use it to make the program speak).
int corvantaMain(int argc, char **argv, StartupHook beforeMainMenu = nullptr);
[[noreturn]] void endProgram();   // closes the services and ends the process with exitCode; saves nothing
// A sound that must be played cannot be: tells the player (and why, when there is no sound device) and ends the
// program with a failure status. Start-up makes it the sound module's failure handler.
[[noreturn]] void soundCannotPlay(const GameSound &s);
