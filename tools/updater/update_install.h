// updater/update_install.h — putting a checked update archive in the place of the game's installation, and the
// updater program around it: wait for the game to end, install, start the game again.
//
// The installation is the folder that holds the game and the updater. It is replaced as a whole, and only when it
// says it may be (the installation marker) and this user can write beside it: the archive is unpacked into a new
// folder beside the installation, and the two are swapped in one step. Until that step the old installation is
// untouched; after it, the old one is removed. Any failure leaves the installation as it was, and no new folder.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// How long the updater waits for the game to end. The game ends right after starting the updater, but lets the
// screen reader finish its lines first.
inline constexpr int64_t UPDATER_GAME_END_WAIT_MS = 60000;

struct UpdatePlan {
    std::string installation;       // the installed game's folder
    std::string archive, signature; // the downloaded archive and its signature
    std::string publicKeyHex;       // the publisher's key
};

// The folder is an installation the game may replace by itself: it holds the installation marker, and this user
// can make a folder beside it and a file inside it (a system-wide installation is updated by its package manager).
bool update_installation_replaceable(const std::string &folder, std::string &why);
// Checks everything (the archive as update_archive_load does, and that its release is later than the installed
// one, by the installation's version file), then replaces the installation with the archive's contents (see above).
bool update_install(const UpdatePlan &plan, std::string &why);
// Waits until the game, the process with the given id, has ended, timeoutMs at most; false on timeout. A process that
// is gone, or has ended and not yet been collected by its parent, has ended.
bool update_wait_for_game(pid_t game, int64_t timeoutMs);
// Starts a program in a session of its own, in the working folder, without waiting for it, with this process's
// environment and the given entries ("NAME=value", each in place of any of the same name); false when it cannot.
bool update_start_program(const std::string &program, const std::vector<std::string> &environment = {});
// The folder of the running program ("" when unknown).
std::string update_own_folder();
// The updater program: takes the game's process id from its environment (GAME_PID_VARIABLE) and no arguments, waits
// for the game to end (gameEndWaitMs at most), installs the archive from the working folder, removes the downloaded
// files once installed, and starts the game again. A refused update, or a game that does not end, leaves the reason
// in the working folder for the game. Reports on its error output; 0 when installed, 2 when started wrongly.
int updater_run(const std::string &publicKeyHex, int argc, char **argv,
                int64_t gameEndWaitMs = UPDATER_GAME_END_WAIT_MS);
