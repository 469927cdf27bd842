// runtime/preferences.h — the settings file: a small text file in the player's configuration folder that keeps
// numbers between runs (the game keeps one: the total play time, in milliseconds).
//
// What the player finds in it, and may edit in any text editor:
//
//     playtime = 123456
//
// one setting per line, a name, " = " and a whole number. Lines starting with ";" are comments, lines like
// "[name]" start a group of their own; both are kept where they are when the game saves. Names are found whatever
// their letter case ("PlayTime=42" works), blanks around "=" do not matter, and only the settings above the first
// group are the game's. The game writes the file as UTF-8 with a byte order mark, an empty first line and
// Windows line ends (CR LF); a file saved without the mark is read as UTF-8 if it is, else as Windows-1252.
//
// A save never leaves a half-written file: the new text goes to a fresh file beside the old one, is flushed to
// the disk, and only then takes the old one's place. If anything fails on the way the old file stays as it was.
// A new file left behind by a process that was killed mid-save is removed by the next save.
//
// Use: one file at a time, opened, read or changed and closed within one call of the game; main thread only
// (a background save runs on a thread of its own, and every call here waits for it).
//     if (fileSize(path) == -1) createPreferences(path); else openPreferences(path);   // runtime/files.h
//     playtime = readPreferenceInt("playtime", 0);      // or: writePreferenceInt("playtime", playtime);
//     closePreferences();                               // a first run leaves the file with its first line only
#pragma once

#include <cstdint>
#include <string>

// Starts an empty file at path (closing the current one first); the old file, if any, is replaced only when it
// is closed, by the first line alone or whatever was written meanwhile.
void createPreferences(const std::string &path);

// Reads the file at path (closing the current one first) and makes it current. true when it was read. A missing
// file reads as empty and is created by the close if something was written. A file that exists but cannot be
// written (or read, or is no plain file) is never overwritten: its writes are dropped.
bool openPreferences(const std::string &path);

// The number stored under key in the current file, or defaultValue when there is no such key (or no file).
// Text that is not a number reads as 0; numbers beyond the 64-bit range read as the nearest limit.
int64_t readPreferenceInt(const std::string &key, int64_t defaultValue);

// Stores value under key (as decimal digits), keeping the key's place if it is there, else adding it last among
// the game's settings. Written to the disk by closePreferences.
void writePreferenceInt(const std::string &key, int64_t value);

// Saves the current file if it changed, then forgets it. false when the changes could not be saved (missing
// folder, file or folder not writable, disk full); the game carries on either way.
bool closePreferences();

// The same, but the file is written and flushed to the disk in the background and the call returns at once (a
// slow disk can take longer than a frame). The guarantee is the same: the old file or the new one, never a part.
// Every later call of this service (opening the next file, say) first waits until the save has ended.
void closePreferencesInBackground();

// Waits until a save in the background has ended; false when it failed. Call it before the program ends.
bool preferences_wait();
