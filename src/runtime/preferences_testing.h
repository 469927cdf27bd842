// runtime/preferences_testing.h — makes a save of the settings file fail at a chosen step, or every settings file
// one that cannot be written, so tests can show that the old file survives every failure and nothing is left behind
// (as any user, root included, for whom file permissions are no obstacle); or holds a save up as a slow disk would.
#pragma once

enum PreferenceSaveStep {
    PREF_SAVE_OK,             // no failure
    PREF_SAVE_FAIL_CREATE,    // the new file cannot be made (read-only folder)
    PREF_SAVE_FAIL_WRITE,     // the disk fills up after half the text
    PREF_SAVE_FAIL_SYNC,      // the text cannot be flushed to the disk
    PREF_SAVE_FAIL_RENAME,    // the new file cannot take the old one's place
};

void preferences_fail_saves_at(PreferenceSaveStep step);   // every save fails there until set back to PREF_SAVE_OK
void preferences_files_read_only(bool readOnly);        // every file opens as one the player may read, not write

// A slow disk: from now on a save waits (at most timeoutMs) before the new file takes the old one's place, until
// preferences_release_saves. Shows which thread a save runs on.
void preferences_hold_saves(int timeoutMs);
void preferences_release_saves();
