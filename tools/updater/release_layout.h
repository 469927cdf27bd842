// updater/release_layout.h — the names that the game, its updater and a release archive agree on.
//
// A release is a folder of its own: the game, the updater, the sound data, its version file and a marker file that
// says the folder is an installation the game may replace as a whole when it updates itself. The update archive is that folder zipped
// (its files at the top, no folder around them), with an Ed25519 signature of the whole archive beside it.
#pragma once

inline constexpr char UPDATE_ARCHIVE_FILE[] = "CRVLinux.zip";         // saved in the game's working folder
inline constexpr char UPDATE_SIGNATURE_FILE[] = "CRVLinux.zip.sig";   // 128 hexadecimal digits, beside it
// Left in the working folder by an updater that refused an update, saying why; the game, started again, tells the
// player and removes it.
inline constexpr char UPDATE_REFUSAL_FILE[] = "crv-update-refused.txt";
inline constexpr char GAME_PROGRAM[] = "corvanta";
inline constexpr char UPDATER_PROGRAM[] = "crv-updater";
inline constexpr char INSTALLATION_MARKER[] = "crv-installation.txt";
// In the updater's environment, set by the game that starts it: the game's process id, in decimal. The updater waits
// for exactly that process to end; without it (or with anything else there) it refuses to run.
inline constexpr char GAME_PID_VARIABLE[] = "CRV_GAME_PID";
// The release's version ("1.2.0"), one line: inside the signed archive, so that the version a server offers is
// the version that is installed, and an older release cannot be passed off as a newer one.
inline constexpr char RELEASE_VERSION_FILE[] = "crv-version.txt";
