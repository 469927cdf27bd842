// The settings file: what lands on the disk byte for byte, how hand-edited files are read, and that a save never
// costs the player the total they had.
#include "runtime/files.h"
#include "runtime/preferences.h"
#include "runtime/preferences_testing.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string mark = "\xEF\xBB\xBF\r\n";   // byte order mark and the empty first line

// What the game's loadSettings and saveSettings do with the service.
int64_t loadPlaytime(const std::string &path)
{
    if (fileSize(path) == -1)
        createPreferences(path);
    else
        openPreferences(path);
    int64_t playtime = readPreferenceInt("playtime", 0);
    closePreferences();
    return playtime;
}

bool savePlaytime(const std::string &path, int64_t playtime)
{
    if (fileSize(path) == -1)
        createPreferences(path);
    else
        openPreferences(path);
    writePreferenceInt("playtime", playtime);
    return closePreferences();
}

class Preferences : public ::testing::Test {
protected:
    std::string dir;
    std::string path;

    void SetUp() override
    {
        char pattern[] = "/tmp/crv-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/crv.ini";
    }

    void TearDown() override
    {
        preferences_fail_saves_at(PREF_SAVE_OK);
        preferences_files_read_only(false);
        closePreferences();
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    static void put(const std::string &file, const std::string &bytes)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static std::optional<std::string> contents(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::vector<std::string> filesInDir() const
    {
        std::vector<std::string> names;
        DIR *d = opendir(dir.c_str());
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// ---- the file on the disk ----------------------------------------------------------------------------------

struct LoadSaveCase {
    const char *name;
    std::optional<std::string> before;   // the file as it was; none: no file yet
    int64_t loaded;                      // the play time read from it
    std::optional<int64_t> saved;        // then saved; none: only the load's own write
    std::string after;                   // the file's bytes at the end
};

const LoadSaveCase loadSaveCases[] = {
    {"first run writes the first line only", std::nullopt, 0, std::nullopt, mark},
    {"save of 10000 on a first run", std::nullopt, 0, 10000, mark + "playtime = 10000\r\n"},
    {"save over the game's own file", mark + "playtime = 123456\r\n", 123456, 123457,
     mark + "playtime = 123457\r\n"},
    {"hand-written file without the mark", std::string(";word\r\nPlayTime=42\r\n"), 42, 43,
     mark + "; word\r\nplaytime = 43\r\n"},
    {"blanks before the key and around =", std::string("  playtime   =   7\r\n"), 7, 8,
     mark + "playtime = 8\r\n"},
    {"tabs count as blanks", std::string("\tplaytime\t=\t9"), 9, 10, mark + "playtime = 10\r\n"},
    {"CR, LF and empty lines", std::string("\r\r\n\n; a\r\rplaytime=3\n\n"), 3, 4,
     mark + "; a\r\nplaytime = 4\r\n"},
    {"no line end at the end", std::string("playtime = 5"), 5, std::nullopt, std::string("playtime = 5")},

    // values that are not plain numbers
    {"words read as 0", std::string("playtime = soon\r\n"), 0, std::nullopt, std::string("playtime = soon\r\n")},
    {"digits up to the first other character", std::string("playtime = 12abc"), 12, std::nullopt,
     std::string("playtime = 12abc")},
    {"a sign is taken", std::string("playtime = -3"), -3, std::nullopt, std::string("playtime = -3")},
    {"nothing after =", std::string("playtime =\r\n"), 0, 1, mark + "playtime = 1\r\n"},

    // the total is a 64-bit number on the disk as in the game
    {"past the 32-bit limit", std::nullopt, 0, 5000000000, mark + "playtime = 5000000000\r\n"},
    {"largest total", std::string("playtime = 9223372036854775807"), INT64_MAX, std::nullopt,
     std::string("playtime = 9223372036854775807")},
    {"too large clamps", std::string("playtime = 99999999999999999999"), INT64_MAX, std::nullopt,
     std::string("playtime = 99999999999999999999")},
    {"too small clamps", std::string("playtime = -99999999999999999999"), INT64_MIN, std::nullopt,
     std::string("playtime = -99999999999999999999")},
    {"smallest total", std::nullopt, 0, INT64_MIN, mark + "playtime = -9223372036854775808\r\n"},

    // keys, comments and groups
    {"key in capitals found and its case replaced", std::string("PLAYTIME = 6"), 6, 7, mark + "playtime = 7\r\n"},
    {"first of two equal keys wins", std::string("playtime = 1\nPlaytime = 2\n"), 1, 3,
     mark + "playtime = 3\r\nPlaytime = 2\r\n"},
    {"the same key in a group is not the game's", std::string("[other]\nplaytime = 9\n"), 0, 5,
     mark + "playtime = 5\r\n[other]\r\nplaytime = 9\r\n"},
    {"new key goes last before the first group", std::string("volume = 3\n; about extra\n[extra]\nx = 1\n"), 0, 7,
     mark + "volume = 3\r\n; about extra\r\nplaytime = 7\r\n[extra]\r\nx = 1\r\n"},
    {"everything else kept in order", std::string("; top\n  volume  =  3  \nplaytime = 1\n[extra] tail\n;in extra\n"),
     1, 2, mark + "; top\r\nvolume = 3  \r\nplaytime = 2\r\n[extra]\r\n; in extra\r\n"},
    {"a line without = is kept as it was", std::string("just words\nplaytime = 4\n"), 4, 5,
     mark + "just words\r\nplaytime = 5\r\n"},
    {"only the first blank after ; is eaten", std::string(";\t  indented"), 0, 1,
     mark + ";   indented\r\nplaytime = 1\r\n"},

    // text without the mark
    {"UTF-8 without the mark stays UTF-8", std::string("; caf\xC3\xA9\n"), 0, 1,
     mark + "; caf\xC3\xA9\r\nplaytime = 1\r\n"},
    {"Windows-1252 without the mark becomes UTF-8", std::string("; caf\xE9 \x80" "5\n"), 0, 1,
     mark + "; caf\xC3\xA9 \xE2\x82\xAC" "5\r\nplaytime = 1\r\n"},
    {"after the mark the bytes are taken as they are", "\xEF\xBB\xBF; caf\xE9\n", 0, 1,
     mark + "; caf\xE9\r\nplaytime = 1\r\n"},
};

void PrintTo(const LoadSaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class PreferenceFiles : public Preferences, public ::testing::WithParamInterface<LoadSaveCase> {};

TEST_P(PreferenceFiles, LoadThenSave)
{
    const LoadSaveCase &c = GetParam();
    if (c.before)
        put(path, *c.before);
    EXPECT_EQ(loadPlaytime(path), c.loaded);
    if (c.saved) {
        EXPECT_TRUE(savePlaytime(path, *c.saved));
        EXPECT_EQ(loadPlaytime(path), *c.saved);
    }
    EXPECT_EQ(contents(path), c.after);
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"crv.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferenceFiles, ::testing::ValuesIn(loadSaveCases),
                         [](const auto &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

TEST_F(Preferences, SeveralKeysInOneVisit)
{
    put(path, "a = 1\r\n");
    ASSERT_TRUE(openPreferences(path));
    writePreferenceInt("b", 2);
    writePreferenceInt("A", 3);
    EXPECT_EQ(readPreferenceInt("a", -1), 3);
    EXPECT_EQ(readPreferenceInt("B", -1), 2);
    EXPECT_EQ(readPreferenceInt("c", -1), -1);
    EXPECT_TRUE(closePreferences());
    EXPECT_EQ(contents(path), mark + "A = 3\r\nb = 2\r\n");
}

TEST_F(Preferences, OpeningAnotherFileSavesTheCurrentOne)
{
    const std::string other = dir + "/other.ini";
    createPreferences(path);
    writePreferenceInt("playtime", 11);
    createPreferences(other);
    EXPECT_EQ(contents(path), mark + "playtime = 11\r\n");
    EXPECT_EQ(readPreferenceInt("playtime", -1), -1);   // the new file starts empty
    EXPECT_TRUE(closePreferences());
    EXPECT_EQ(contents(other), mark);
}

TEST_F(Preferences, NoCurrentFileGivesDefaultsAndDropsWrites)
{
    EXPECT_EQ(readPreferenceInt("playtime", 77), 77);
    writePreferenceInt("playtime", 5);
    EXPECT_TRUE(closePreferences());
    EXPECT_EQ(filesInDir(), std::vector<std::string>{});
}

TEST_F(Preferences, FileSize)
{
    EXPECT_EQ(fileSize(path), -1);
    put(path, "12345");
    EXPECT_EQ(fileSize(path), 5);
    put(path, "");
    EXPECT_EQ(fileSize(path), 0);
}

// ---- saves that cannot happen ------------------------------------------------------------------------------

TEST_F(Preferences, MissingFolderLosesTheSaveQuietly)
{
    for (const std::string &where : {dir + "/missing/crv.ini", dir + "/a-file/crv.ini"}) {
        SCOPED_TRACE(where);
        put(dir + "/a-file", "not a folder");
        EXPECT_EQ(loadPlaytime(where), 0);
        EXPECT_FALSE(savePlaytime(where, 1234));
        EXPECT_EQ(fileSize(where), -1);
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"a-file"});
    }
}

// A failure at any step of a save leaves the old file exactly as it was and no stray file beside it.
TEST_F(Preferences, FailedSaveKeepsTheOldFile)
{
    const std::string old = mark + "; mine\r\nplaytime = 5000\r\n";
    for (PreferenceSaveStep step : {PREF_SAVE_FAIL_CREATE, PREF_SAVE_FAIL_WRITE, PREF_SAVE_FAIL_SYNC,
                                    PREF_SAVE_FAIL_RENAME}) {
        SCOPED_TRACE(step);
        put(path, old);
        preferences_fail_saves_at(step);
        EXPECT_FALSE(savePlaytime(path, 9000));
        EXPECT_EQ(contents(path), old);
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"crv.ini"});

        // a first run that cannot save leaves nothing at all
        unlink(path.c_str());
        EXPECT_EQ(loadPlaytime(path), 0);
        EXPECT_EQ(filesInDir(), std::vector<std::string>{});

        preferences_fail_saves_at(PREF_SAVE_OK);
        put(path, old);
        EXPECT_TRUE(savePlaytime(path, 9000));
        EXPECT_EQ(contents(path), mark + "; mine\r\nplaytime = 9000\r\n");
    }
}

// Starting an empty file does not touch the old one until it is closed.
TEST_F(Preferences, CreateReplacesTheOldFileOnlyWhenClosed)
{
    put(path, "playtime = 1\r\n");
    createPreferences(path);
    EXPECT_EQ(contents(path), std::string("playtime = 1\r\n"));
    EXPECT_EQ(readPreferenceInt("playtime", -1), -1);
    EXPECT_TRUE(closePreferences());
    EXPECT_EQ(contents(path), mark);
}

// A folder the player cannot write to: the settings are read, the save cannot make its new file, and the file stays
// as it was.
TEST_F(Preferences, ReadOnlyFolderKeepsTheOldFile)
{
    put(path, "playtime = 1\r\n");
    preferences_fail_saves_at(PREF_SAVE_FAIL_CREATE);   // what a read-only folder does to a save
    EXPECT_EQ(loadPlaytime(path), 1);
    EXPECT_FALSE(savePlaytime(path, 2));
    EXPECT_EQ(contents(path), std::string("playtime = 1\r\n"));
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"crv.ini"});
}

TEST_F(Preferences, ReadOnlyFileIsReadButNotWritten)
{
    put(path, "playtime = 1\r\n");
    preferences_files_read_only(true);
    EXPECT_EQ(loadPlaytime(path), 1);
    EXPECT_FALSE(savePlaytime(path, 2));
    preferences_files_read_only(false);
    EXPECT_EQ(contents(path), std::string("playtime = 1\r\n"));
}

// Whatever stands at the file's place and is not a settings file is read as empty and never replaced.
TEST_F(Preferences, NotASettingsFileIsLeftAlone)
{
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_FALSE(openPreferences(path));
    writePreferenceInt("playtime", 3);
    EXPECT_FALSE(closePreferences());
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    rmdir(path.c_str());

    const std::string huge = "playtime = 1\r\n" + std::string(17 * 1024 * 1024, ';');
    put(path, huge);
    EXPECT_FALSE(openPreferences(path));
    EXPECT_EQ(readPreferenceInt("playtime", -1), -1);
    writePreferenceInt("playtime", 3);
    EXPECT_FALSE(closePreferences());
    EXPECT_EQ(fileSize(path), int64_t(huge.size()));
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"crv.ini"});
}

TEST_F(Preferences, SaveKeepsPermissionsAndLinks)
{
    put(path, "playtime = 1\r\n");
    chmod(path.c_str(), 0600);
    EXPECT_TRUE(savePlaytime(path, 2));
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // a player who keeps the file elsewhere and links to it keeps the link
    const std::string real = dir + "/kept.ini";
    rename(path.c_str(), real.c_str());
    ASSERT_EQ(symlink("kept.ini", path.c_str()), 0);
    EXPECT_TRUE(savePlaytime(path, 3));
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(contents(real), mark + "playtime = 3\r\n");
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"crv.ini", "kept.ini"}));
}

// The game's 5-second save goes to the disk in the background: the frame goes on while the file is flushed, and
// whoever reads the settings next finds the new file, all or nothing as ever.
std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(Preferences, ABackgroundSaveLetsTheCallerGoOnAndIsThereForTheNextReader)
{
    ASSERT_TRUE(savePlaytime(path, 1));
    preferences_hold_saves(10000);   // a disk slower than any frame
    openPreferences(path);
    writePreferenceInt("playtime", 2);
    closePreferencesInBackground();
    EXPECT_EQ(fileText(path), mark + "playtime = 1\r\n") << "the save held up its caller";
    preferences_release_saves();
    EXPECT_EQ(loadPlaytime(path), 2);   // opening waits for the save
    EXPECT_TRUE(preferences_wait());
    EXPECT_EQ(fileText(path), mark + "playtime = 2\r\n");
}

TEST_F(Preferences, AFailedBackgroundSaveKeepsTheOldFileAndSaysSo)
{
    ASSERT_TRUE(savePlaytime(path, 1));
    for (PreferenceSaveStep step : {PREF_SAVE_FAIL_CREATE, PREF_SAVE_FAIL_WRITE, PREF_SAVE_FAIL_SYNC,
                                    PREF_SAVE_FAIL_RENAME}) {
        preferences_fail_saves_at(step);
        openPreferences(path);
        writePreferenceInt("playtime", 2);
        closePreferencesInBackground();
        EXPECT_FALSE(preferences_wait()) << "step " << step;
        preferences_fail_saves_at(PREF_SAVE_OK);
        EXPECT_EQ(fileText(path), mark + "playtime = 1\r\n") << "step " << step;
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"crv.ini"}) << "step " << step;
    }
    openPreferences(path);
    closePreferencesInBackground();   // nothing changed: nothing to save, and nothing failed
    EXPECT_TRUE(preferences_wait());
}

// ---- crashes ---------------------------------------------------------------------------------------------------

// A process id that no process holds: one of a child that has ended and been waited for.
pid_t deadProcessId()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(Preferences, ASaveRemovesWhatKilledSavesLeftBehindAndNothingElse)
{
    ASSERT_TRUE(savePlaytime(path, 1));
    const std::string dead = std::to_string(deadProcessId());
    const std::string living = std::to_string(getppid());   // the test's parent outlives the test
    struct LeftFile {
        std::string name;
        bool removed;
    };
    const LeftFile left[] = {
        {"crv.ini.saving-" + dead + "-0", true},     // a save killed mid-way
        {"crv.ini.saving-" + dead + "-17", true},
        {"crv.ini.saving-" + std::to_string(getpid()) + "-99", true},   // this process's own, from an earlier life
        {"crv.ini.saving-" + living + "-3", false},  // a save still on its way in another running game
        {"other.ini.saving-" + dead + "-0", false},  // another file's
        {"crv.ini.saving-" + dead, false},           // not a name a save gives
        {"crv.ini.saving-x" + dead + "-0", false},
        {"crv.ini.saving-" + dead + "-0.bak", false},
        {"crv.ini.saving-0-0", false},
        {"crv.ini.saving-99999999999-0", false},      // no process has such a number
        {"notes.txt", false},
    };
    for (const LeftFile &file : left)
        put(dir + "/" + file.name, "left behind");

    ASSERT_TRUE(savePlaytime(path, 2));

    std::vector<std::string> expected{"crv.ini"};
    for (const LeftFile &file : left)
        if (!file.removed)
            expected.push_back(file.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesInDir(), expected);
    EXPECT_EQ(fileText(path), mark + "playtime = 2\r\n");
}

// The game's settings code saves the play time over and over in another process, which is killed at seeded random
// moments, most of them in the middle of a save. After every kill the file holds the last total that process saw
// saved, or the one it was saving; the next save clears away the dead one's half-made file, so at most that one
// lies beside the settings file, and none once a save has run. CRV_CRASH_KILLS sets the number of kills (50).
// Every fifth process (the first among them) has its first save held up after it made its new file, and is killed
// there: however fast or slow the machine, those kills land in the middle of a save, leave the old total in the
// file and the half-made file beside it, and the save of the process after them must clear that file away.
TEST_F(Preferences, KilledMidSaveTheFileKeepsTheOldOrTheNewTotalAndNoDebrisStays)
{
    const char *killsText = std::getenv("CRV_CRASH_KILLS");
    const int kills = killsText ? std::atoi(killsText) : 50;
    ASSERT_GT(kills, 0);
    ASSERT_TRUE(savePlaytime(path, 0));
    std::mt19937 draws(20261213);
    std::uniform_int_distribution<int> delayUs(0, 20000);

    int64_t saved = 0;   // the last total the killed process saw on the disk
    int torn = 0, lost = 0, killedMidSave = 0, heldKills = 0;
    size_t mostDebris = 0;
    std::vector<std::string> leftByLastKill;   // half-made files the previous kill left
    for (int round = 0; round < kills; ++round) {
        const bool held = round % 5 == 0;
        std::vector<std::string> argv{SETTINGS_SAVER, dir};
        if (held)
            argv.push_back("hold");
        ChildProcess saver(argv);
        ASSERT_TRUE(saver.started());
        std::string line = saver.readLine(20000);
        ASSERT_FALSE(line.empty()) << "round " << round;
        std::string ownPrefix;   // held: the start of the names of its half-made files
        if (held) {
            ASSERT_EQ(line.rfind("pid ", 0), 0u) << "round " << round << ": " << line;
            ownPrefix = "crv.ini.saving-" + line.substr(4) + "-";
            line.clear();   // it finishes no save
            // A save clears stale files away before it makes its own: once its own is there, that is done.
            bool making = false;
            for (int waitedMs = 0; waitedMs < 20000 && !making; ++waitedMs) {
                for (const std::string &name : filesInDir())
                    making = making || name.rfind(ownPrefix, 0) == 0;
                if (!making)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(making) << "round " << round << ": no " << ownPrefix << "* appeared";
        } else {
            // The first save is done: from now on it saves in a loop.
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(draws)));
        }
        // A save has run since the previous kill: what that kill left must be gone.
        for (const std::string &name : leftByLastKill) {
            EXPECT_FALSE(contents(dir + "/" + name).has_value())
                << "round " << round << ": " << name << " stayed through the next process's save";
        }
        saver.signal(SIGKILL);
        EXPECT_EQ(saver.wait(), -1);
        for (; !line.empty(); line = saver.readLine(1000))
            saved = std::atoll(line.c_str());
        if (held) {
            EXPECT_EQ(saver.readLine(1000), "") << "round " << round << ": a held save was finished";
        }

        std::string text = fileText(path);
        const bool old = text == mark + "playtime = " + std::to_string(saved) + "\r\n";
        if (old || (!held && text == mark + "playtime = " + std::to_string(saved + 1) + "\r\n")) {
            saved = loadPlaytime(path);
        } else {
            (text.rfind(mark + "playtime = ", 0) == 0 ? lost : torn) += 1;
            ADD_FAILURE() << "round " << round << (held ? " (held)" : "") << ": " << saved
                          << " saved, the file holds: " << text;
            saved = loadPlaytime(path);
        }
        std::vector<std::string> names = filesInDir();
        leftByLastKill.clear();
        for (const std::string &name : names)
            if (name != "crv.ini")
                leftByLastKill.push_back(name);
        size_t debris = leftByLastKill.size();
        killedMidSave += debris > 0;   // (only the last process's half-made file can be there)
        mostDebris = std::max(mostDebris, debris);
        EXPECT_LE(debris, 1u) << "round " << round << ": " << ::testing::PrintToString(names);
        EXPECT_TRUE(std::find(names.begin(), names.end(), "crv.ini") != names.end()) << "round " << round;
        if (held) {
            ++heldKills;
            EXPECT_TRUE(debris == 1 && leftByLastKill[0].rfind(ownPrefix, 0) == 0)
                << "round " << round << ": a kill mid-save left " << ::testing::PrintToString(names);
        }
    }
    ASSERT_TRUE(savePlaytime(path, saved + 1));   // the next run of the game saves
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"crv.ini"});
    EXPECT_EQ(fileText(path), mark + "playtime = " + std::to_string(saved + 1) + "\r\n");
    std::printf("%d kills (%d of them mid-save, %d held there): %d torn, %d lost, at most %zu stray file(s) after a "
                "kill, total %lld\n",
                kills, killedMidSave, heldKills, torn, lost, mostDebris, static_cast<long long>(saved + 1));
}

} // namespace
