// runtime/update_package.h — the game's side of an update: whether this copy of the game may replace itself,
// whether a downloaded archive is genuine and whole, and the handover to the updater (crv-updater, the program
// installed beside the game; never one from the working folder).
//
// An archive is genuine when it carries the publisher's Ed25519 signature under the public key built into the game
// (a build setting; without one, every archive is refused) and every entry of it passes the updater's checks.
// Main thread only.
#pragma once

#include "updater/release_layout.h"   // the file names the game and the updater agree on

#include <string>

// This copy of the game is an installation of its own that this user may replace (not one that the system's
// package manager updates).
bool update_package_self_updating();
// The downloaded archive and its signature (in the working folder) are the publisher's and whole, and the archive
// is the release of the version offered, which is later than the version running: a server cannot pass off an
// older release (signed in its day) as the new one.
bool update_package_genuine(const std::string &archive, const std::string &signature, const std::string &offered,
                            const std::string &running);
// Starts the updater beside the game, in the working folder, without waiting, and tells it this process's id (the
// game it waits for); false when it cannot be started.
bool update_package_start_updater();
