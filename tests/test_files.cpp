// Where the settings folder is, and making it.
#include "runtime/files.h"

#include "support/sound_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(ConfigFolder, FollowsAnAbsoluteXdgConfigHomeOnly)
{
    struct Case {
        const char *xdg;        // nullptr: not set
        const char *expected;   // with HOME=/home/player
    };
    // HOME is fixed first so every expected path can be written out in full.
    ASSERT_EQ(setenv("HOME", "/home/player", 1), 0);
    for (const Case c : {Case{nullptr, "/home/player/.config"}, Case{"", "/home/player/.config"},
                         Case{"/srv/settings", "/srv/settings"}, Case{"relative/settings", "/home/player/.config"}}) {
        // Labels any failure with the XDG value under test.
        SCOPED_TRACE(c.xdg ? c.xdg : "(not set)");
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // Only an absolute XDG_CONFIG_HOME is followed; unset, empty and relative values all fall
        // back to HOME plus "/.config".
        EXPECT_EQ(userConfigFolder(), c.expected);
    }
    // Cleared so later tests in the same process never see the last case's value.
    unsetenv("XDG_CONFIG_HOME");
}

TEST(ConfigFolder, IsMadeWithTheFoldersAboveIt)
{
    const std::string root = tempPath("folders");
    const std::string deep = root + "/a/b/c";
    // createFolder makes one level only, so it fails while a and b are still missing.
    EXPECT_FALSE(createFolder(deep));   // one level only
    EXPECT_TRUE(createFolderWithParents(deep));
    EXPECT_TRUE(folderExists(deep));
    // A folder that is already there counts as success.
    EXPECT_TRUE(createFolderWithParents(deep));   // already there
    const std::string file = root + "/a/file";
    FILE *f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A plain file stands where a parent folder would go, so the folder cannot be made and the
    // call fails.
    EXPECT_FALSE(createFolderWithParents(file + "/below"));   // a file in the way
}

} // namespace
