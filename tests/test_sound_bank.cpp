// Where the game finds its sound data: the folder it is started in, beside the program, and the data folder of an
// installation (the program in <prefix>/bin, the data in <prefix>/share/corvanta).
#include "runtime/files.h"
#include "runtime/files_testing.h"
#include "runtime/pack.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "sound/sound_bank.h"
#include "support/headless.h"
#include "support/sound_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr const char *missingData = "Some required data files are missing. The program may function incorrectly.";

// Each place holds a sound set of one entry named after the place, so the entry tells which file the game opened.
enum Place { WORKING, BESIDE_PROGRAM, INSTALLED, NOWHERE };
const char *const placeNames[] = {"working", "beside", "installed"};

struct LookupCase {
    const char *name;
    bool working, besideProgram, installed;   // which places hold a sounds.dat
    bool workingIsDamaged;                    // ... the working folder's is not a pack at all
    Place opened;
};

const LookupCase lookupCases[] = {
    {"everywhere: the working folder wins", true, true, true, false, WORKING},
    {"beside the program (a build, a release folder) beats the installed set", false, true, true, false, BESIDE_PROGRAM},
    {"installed only: started from another folder", false, false, true, false, INSTALLED},
    {"the player's own set in the working folder beats the installed one", true, false, true, false, WORKING},
    {"a damaged file in the working folder: the installed one", true, false, true, true, INSTALLED},
    {"nowhere: the player is told", false, false, false, false, NOWHERE},
};

class SoundDataLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessMainWindow());
        pack_register_codec();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        startFolder = cwd;
    }
    void TearDown() override
    {
        files_use_program_folder("");
        EXPECT_EQ(chdir(startFolder.c_str()), 0);
        pack_close(PACK_ANY);
        window_shutdown();
    }

    static void makeFolder(const std::string &path) { ASSERT_TRUE(createFolderWithParents(path)) << path; }
    static void writeSet(const std::string &folder, const char *place)
    {
        writeRawPack(folder + "/sounds.dat", {{std::string(place) + ".ogg", makeWav(64)}});
    }
    // The name of the one entry of the game's sound data, "" when none is open.
    static std::string openedSet()
    {
        if (!pack_examine(0) || !pack_next_entry(0))
            return "";
        std::string name = pack_entry_name(0);
        return name.substr(0, name.size() - 4);
    }

    std::string startFolder;
};

TEST_F(SoundDataLookup, WorkingFolderThenBesideTheProgramThenTheInstalledDataFolder)
{
    int layout = 0;
    for (const LookupCase &c : lookupCases) {
        SCOPED_TRACE(c.name);
        // <root>/play is where the player starts the game; <root>/prefix/bin holds the program.
        const std::string root = tempPath("layout" + std::to_string(layout++));
        const std::string working = root + "/play", program = root + "/prefix/bin";
        const std::string installed = root + "/prefix/share/corvanta";
        makeFolder(working);
        makeFolder(program);
        makeFolder(installed);
        if (c.working && c.workingIsDamaged) {
            FILE *f = std::fopen((working + "/sounds.dat").c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs("not a sound set", f);
            std::fclose(f);
        } else if (c.working) {
            writeSet(working, placeNames[WORKING]);
        }
        if (c.besideProgram)
            writeSet(program, placeNames[BESIDE_PROGRAM]);
        if (c.installed)
            writeSet(installed, placeNames[INSTALLED]);

        pack_close(PACK_ANY);
        window_use_headless();   // forgets the message boxes shown so far
        ASSERT_TRUE(window_init());
        files_use_program_folder(program);
        ASSERT_EQ(chdir(working.c_str()), 0);
        sound_open_data("sounds.dat");

        if (c.opened == NOWHERE) {
            EXPECT_EQ(openedSet(), "");
            ASSERT_EQ(headless_message_boxes().size(), 1u);
            EXPECT_EQ(headless_message_boxes()[0].text, missingData);
        } else {
            EXPECT_EQ(openedSet(), placeNames[c.opened]);
            EXPECT_TRUE(headless_message_boxes().empty());
        }
    }
}

// A path that names a folder is the player's exact choice: it is not looked for anywhere else.
TEST_F(SoundDataLookup, APathWithAFolderIsOpenedThereOnly)
{
    const std::string root = tempPath("exact");
    makeFolder(root + "/prefix/bin");
    makeFolder(root + "/prefix/share/corvanta");
    writeSet(root + "/prefix/bin", placeNames[BESIDE_PROGRAM]);
    writeSet(root + "/prefix/share/corvanta", placeNames[INSTALLED]);
    files_use_program_folder(root + "/prefix/bin");
    sound_open_data(root + "/elsewhere/sounds.dat");
    EXPECT_EQ(openedSet(), "");
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].text, missingData);
}

} // namespace
