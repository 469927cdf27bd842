// The update check at start-up, against a server on the loopback interface: which version texts ask the player,
// what the question says, and what a Yes leads to (the download, its checks, the "Download error" box, or the
// updater started and the game ended).
#include "brix/speech.h"
#include "brix/update_check.h"
#include "runtime/clock.h"
#include "runtime/http.h"
#include "runtime/update_package_testing.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "structs/game_state.h"
#include "support/child_process.h"
#include "support/headless.h"
#include "support/test_http_server.h"
#include "support/zip_writer.h"
#include "updater/release_layout.h"
#include "updater/update_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string question = "There is a new version of CRV available, 1.2.0. Would you like to download it now?";
const std::string downloadError = "There was an error downloading CRVLinux.zip.";

std::vector<unsigned char> bytesOf(const std::string &s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// What had been said when each message box came up.
std::vector<std::string> spokenAtBox;
void noteSpeechAtBox()
{
    spokenAtBox.push_back(speechHistory.empty() ? "" : speechHistory.back());
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessMainWindow());
        clock_use_fake(1000);
        speechHistory.clear();
        spokenAtBox.clear();
        headless_set_message_box_hook(noteSpeechAtBox);
        version = "1.1.1";
        root = makeTempFolder("crv-update-check");
        installation = root + "/game";
        working = root + "/working";
        fs::create_directories(installation);
        fs::create_directories(working);
        ASSERT_TRUE(writeWholeFile(installation + "/" + INSTALLATION_MARKER, "updates itself\n"));
        // An updater that does nothing, and a game that ends with a failure: an archive wrongly taken for genuine
        // ends the test program, and the failure shows.
        exitCode = 3;
        ASSERT_TRUE(writeWholeFile(installation + "/" + UPDATER_PROGRAM, "#!/bin/sh\nexit 0\n"));
        ASSERT_EQ(chmod((installation + "/" + UPDATER_PROGRAM).c_str(), 0755), 0);
        update_package_use_installation(installation);
        ASSERT_TRUE(update_make_key_pair(publicKey, secretKey));
        update_package_use_public_key(publicKey);
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previousFolder = here;
        ASSERT_EQ(chdir(working.c_str()), 0);   // the archive is saved in the working folder
        setenv("CRV_SERVER_URL", server.base().c_str(), 1);
    }
    void TearDown() override
    {
        exitCode = 0;
        unsetenv("CRV_SERVER_URL");
        EXPECT_EQ(chdir(previousFolder.c_str()), 0);
        update_package_use_installation("");
        update_package_use_public_key("");
        headless_set_message_box_hook(nullptr);
        setHttpTimeouts(-1, -1);
        clock_use_real();
        window_shutdown();
        removeTree(root);
    }

    // The server offers version 1.2.0, with this archive signed by this key.
    void offer(const std::string &archive, const std::string &key)
    {
        server.answer("/projects/CRVversion.txt", 200, "1.2.0\n");
        server.answer("/softs/CRVLinux.zip", 200, archive);
        server.answer("/softs/CRVLinux.zip.sig", 200, update_sign(bytesOf(archive), key) + "\n");
    }

    std::vector<std::string> pathsAsked()
    {
        std::vector<std::string> paths;
        for (const ReceivedRequest &r : server.requests())
            paths.push_back(r.path);
        return paths;
    }

    TestHttpServer server;
    std::string root, installation, working, previousFolder, publicKey, secretKey;
};

TEST_F(UpdateCheckTest, OnlyAnotherVersionAsksThePlayer)
{
    struct Case { const char *name; int status; std::string body; const char *asked; };
    const Case cases[] = {
        {"the same version", 200, "1.1.1", nullptr},
        {"with a line break", 200, "1.1.1\n", nullptr},
        {"with a carriage return and line break", 200, "1.1.1\r\n", nullptr},
        {"with blanks and lines after it", 200, "1.1.1  \t\n\n", nullptr},
        {"with a byte order mark", 200, "\xEF\xBB\xBF" "1.1.1\n", nullptr},
        {"a newer version", 200, "1.2.0", "1.2.0"},
        {"a newer version with a line break", 200, "1.2.0\r\n", "1.2.0"},
        {"an older version", 200, "1.0.9", "1.0.9"},
        {"the version with more after it", 200, "1.1.1 beta", "1.1.1 beta"},
        {"a blank before the version", 200, " 1.1.1", " 1.1.1"},
        {"another case", 200, "1.1.1A", "1.1.1A"},
        {"sixty-four characters", 200, "1.22222222222222222222222222222222222222222222222222222222222222",
         "1.22222222222222222222222222222222222222222222222222222222222222"},
        {"too long to be a version", 200, std::string(65, '1'), nullptr},
        {"a page, not a version file", 200, "<html>\n<body>Welcome</body>\n</html>\n", nullptr},
        {"a control character", 200, "1.2.0\x07", nullptr},
        {"empty", 200, "", nullptr},
        {"no such file", 404, "1.2.0", nullptr},
        {"a server error", 500, "1.2.0", nullptr},
    };
    for (const Case &c : cases) {
        server.answer("/projects/CRVversion.txt", c.status, c.body);
        headless_answer_message_boxes({MB_ANSWER_NO});
        size_t before = headless_message_boxes().size();
        checkForUpdate(1);
        const auto &shown = headless_message_boxes();
        if (!c.asked) {
            EXPECT_EQ(shown.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(shown.size(), before + 1) << c.name;
        EXPECT_EQ(shown.back().title, "Alert") << c.name;
        EXPECT_EQ(shown.back().text, "There is a new version of CRV available, " + std::string(c.asked) +
                                         ". Would you like to download it now?") << c.name;
        EXPECT_EQ(shown.back().flags, MB_YES_NO) << c.name;
    }
    // Only the version file was asked for: No downloads nothing.
    for (const std::string &path : pathsAsked())
        EXPECT_EQ(path, "/projects/CRVversion.txt");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Mozilla/5.0 Gecko/41.0 Firefox/41.0");
    EXPECT_TRUE(speechHistory.empty());
}

TEST_F(UpdateCheckTest, AskedForItAnUpToDateGameSaysSo)
{
    server.answer("/projects/CRVversion.txt", 200, "1.1.1\n");
    checkForUpdate(0);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].title, "Alert");
    EXPECT_EQ(headless_message_boxes()[0].text, "No update available.");
    EXPECT_EQ(headless_message_boxes()[0].flags, MB_OK_ONLY);
}

TEST_F(UpdateCheckTest, WithoutAnAnswerOrAServerNothingIsShown)
{
    setenv("CRV_SERVER_URL", ("http://127.0.0.1:" + std::to_string(closedLoopbackPort())).c_str(), 1);
    checkForUpdate(0);
    setenv("CRV_SERVER_URL", "", 1);
    server.answer("/projects/CRVversion.txt", 200, "1.2.0");
    checkForUpdate(0);
    EXPECT_TRUE(headless_message_boxes().empty());
    EXPECT_EQ(server.connections(), 0);
}

// The archive is refused unless it is the publisher's and whole; the player hears the download begin, then the
// "Download error" box, and the game goes on with nothing left in the working folder.
TEST_F(UpdateCheckTest, AnUpdateThatDoesNotDownloadOrCheckOutEndsInTheDownloadErrorBox)
{
    std::string otherPublic, otherSecret;
    ASSERT_TRUE(update_make_key_pair(otherPublic, otherSecret));
    const std::string good = makeZip(releaseItems("1.2.0"));
    std::vector<ZipItem> withoutVersion = releaseItems("1.2.0");
    std::erase_if(withoutVersion, [](const ZipItem &i) { return i.name == RELEASE_VERSION_FILE; });
    std::vector<ZipItem> escaping = releaseItems("1.2.0");
    escaping.push_back({"../../escaped.txt", "out"});
    TestAnswer toNowhere;
    toNowhere.status = 302;
    toNowhere.headers = "Location: http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/CRVLinux.zip\r\n";
    struct Setting { const char *name; std::string archive; std::string signedWith; bool noArchive, noSignature,
                     unreachable, noKey; };
    const Setting settings[] = {
        {"no archive on the server", good, secretKey, true, false, false, false},
        {"the archive's server unreachable", good, secretKey, false, false, true, false},
        {"no signature on the server", good, secretKey, false, true, false, false},
        {"signed by someone else", good, otherSecret, false, false, false, false},
        {"a hostile archive, signed", makeZip(escaping), secretKey, false, false, false, false},
        {"a truncated archive, signed", good.substr(0, good.size() / 2), secretKey, false, false, false, false},
        {"no public key built in", good, secretKey, false, false, false, true},
        // Genuinely signed, but not the release of the version offered: an older one passed off as new.
        {"an older release, signed", makeZip(releaseItems("1.0.9")), secretKey, false, false, false, false},
        {"the running version's release, signed", makeZip(releaseItems("1.1.1")), secretKey, false, false, false,
         false},
        {"a later release than the one offered", makeZip(releaseItems("1.3.0")), secretKey, false, false, false,
         false},
        {"a release without its version", makeZip(withoutVersion), secretKey, false, false, false, false},
    };
    for (const Setting &s : settings) {
        offer(s.archive, s.signedWith);
        if (s.noArchive)
            server.answer("/softs/CRVLinux.zip", 404, "<html>404 Not Found</html>");
        if (s.unreachable)
            server.answer("/softs/CRVLinux.zip", toNowhere);
        if (s.noSignature)
            server.answer("/softs/CRVLinux.zip.sig", 404, "<html>404 Not Found</html>");
        update_package_use_public_key(s.noKey ? "" : publicKey);
        speechHistory.clear();
        spokenAtBox.clear();
        size_t before = headless_message_boxes().size();
        headless_answer_message_boxes({MB_ANSWER_YES});
        checkForUpdate(1);
        const auto &shown = headless_message_boxes();
        ASSERT_EQ(shown.size(), before + 2) << s.name;
        EXPECT_EQ(shown[before].text, question) << s.name;
        EXPECT_EQ(shown[before + 1].title, "Download error") << s.name;
        EXPECT_EQ(shown[before + 1].text, downloadError) << s.name;
        EXPECT_EQ(shown[before + 1].flags, MB_OK_ONLY) << s.name;
        EXPECT_EQ(speechHistory, std::vector<std::string>{"Downloading update"}) << s.name;
        EXPECT_EQ(spokenAtBox, (std::vector<std::string>{"", "Downloading update"})) << s.name;
        EXPECT_FALSE(fs::exists(working + "/" + UPDATE_ARCHIVE_FILE)) << s.name;
        EXPECT_FALSE(fs::exists(working + "/" + UPDATE_SIGNATURE_FILE)) << s.name;
        EXPECT_FALSE(fs::exists(root + "/escaped.txt")) << s.name;
    }
}

// The game's thread goes on waiting on the desktop while the archive comes in: the screen reader is answered
// during a slow download. Here the server takes 600 ms over the archive, and the game's waits (each of which
// serves the desktop) go on meanwhile, up to the error box.
std::atomic<int> waitsDuringTheDownload{0};
std::atomic<bool> downloading{false};
void countWaitsDuringTheDownload(int64_t)
{
    if (downloading)
        ++waitsDuringTheDownload;
}

TEST_F(UpdateCheckTest, TheDesktopIsServedWhileTheUpdateDownloads)
{
    offer(makeZip(releaseItems("1.2.0")), secretKey);
    TestAnswer slow;
    slow.status = 404;
    slow.delayMs = 600;
    server.answer("/softs/CRVLinux.zip", slow);
    headless_answer_message_boxes({MB_ANSWER_YES});
    waitsDuringTheDownload = 0;
    // Set once "Downloading update" is said (at the question's answer), cleared when the error box comes up.
    headless_set_message_box_hook([] {
        noteSpeechAtBox();
        downloading = spokenAtBox.size() == 1;
    });
    clock_on_fake_sleep(countWaitsDuringTheDownload);
    checkForUpdate(1);
    clock_on_fake_sleep(nullptr);
    downloading = false;
    EXPECT_EQ(spokenAtBox, (std::vector<std::string>{"", "Downloading update"}));
    // The pause that lets "Downloading update" be read is one wait; a download on the game's thread allows no other.
    EXPECT_GT(waitsDuringTheDownload.load(), 1);
}

// A server that offers an older version (the player is asked, as for any other version) cannot make the game
// install it, however genuinely it was signed.
TEST_F(UpdateCheckTest, AnOlderVersionOfferedIsNeverInstalled)
{
    const std::string old = makeZip(releaseItems("1.0.9"));
    server.answer("/projects/CRVversion.txt", 200, "1.0.9\n");
    server.answer("/softs/CRVLinux.zip", 200, old);
    server.answer("/softs/CRVLinux.zip.sig", 200, update_sign(bytesOf(old), secretKey) + "\n");
    headless_answer_message_boxes({MB_ANSWER_YES});
    checkForUpdate(1);
    const auto &shown = headless_message_boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "There is a new version of CRV available, 1.0.9. Would you like to download it now?");
    EXPECT_EQ(shown[1].title, "Download error");
    EXPECT_FALSE(fs::exists(working + "/" + UPDATE_ARCHIVE_FILE));
}

// The updater refused the update the player accepted, and started the game again: the player is told why once, in
// an error box before anything else, and the game goes on as it was.
TEST_F(UpdateCheckTest, AnUpdateTheUpdaterRefusedIsToldOnceAtTheNextStart)
{
    const std::string told = "The update could not be installed; the game is as it was";
    struct Case { const char *name; std::string note, text; };
    const Case cases[] = {
        {"the updater's line", "the archive is not signed by the publisher\n",
         told + ": the archive is not signed by the publisher."},
        {"only its first line, without control characters", "bad\tentry\x01here\r\nsecond line\n",
         told + ": bad entry here."},
        {"an empty note", "", told + "."},
        {"a long line, cut", std::string(1000, 'x'), told + ": " + std::string(300, 'x') + "...."},
    };
    server.answer("/projects/CRVversion.txt", 200, "1.1.1\n");
    for (const Case &c : cases) {
        ASSERT_TRUE(writeWholeFile(working + "/" + UPDATE_REFUSAL_FILE, c.note));
        const size_t before = headless_message_boxes().size();
        checkForUpdate(1);
        checkForUpdate(1);   // the next start: nothing more to tell
        const auto &shown = headless_message_boxes();
        ASSERT_EQ(shown.size(), before + 1) << c.name;
        EXPECT_EQ(shown.back().title, "Update error") << c.name;
        EXPECT_EQ(shown.back().text, c.text) << c.name;
        EXPECT_EQ(shown.back().flags, MB_OK_ONLY | MB_ERROR_ICON) << c.name;
        EXPECT_FALSE(fs::exists(working + "/" + UPDATE_REFUSAL_FILE)) << c.name;
    }
}

TEST_F(UpdateCheckTest, ACopyUpdatedByTheSystemIsToldSoAndNotAsked)
{
    fs::remove(installation + "/" + INSTALLATION_MARKER);
    offer(makeZip(releaseItems("1.2.0")), secretKey);
    headless_answer_message_boxes({MB_ANSWER_YES});
    checkForUpdate(1);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].title, "Alert");
    EXPECT_EQ(headless_message_boxes()[0].text,
              "There is a new version of CRV available, 1.2.0. This copy of CRV is updated by the system, not by the "
              "game: install the new version the way you installed this one.");
    EXPECT_EQ(headless_message_boxes()[0].flags, MB_OK_ONLY);
    EXPECT_EQ(pathsAsked(), std::vector<std::string>{"/projects/CRVversion.txt"});
    EXPECT_TRUE(speechHistory.empty());
}

// Yes, and a genuine archive: it is saved in the working folder, the updater beside the game is started there, and
// the game ends at once.
TEST_F(UpdateCheckTest, AGenuineUpdateStartsTheUpdaterAndEndsTheGame)
{
    // The game ends in a child process (forked here, so that the test's server thread goes on serving it).
    const std::string note = root + "/updater-started.txt";
    ASSERT_TRUE(writeWholeFile(installation + "/" + UPDATER_PROGRAM,
                               "#!/bin/sh\necho \"started in $(pwd) with $# arguments; archive: $(cat CRVLinux.zip.sig "
                               "| head -c 8)\" > " + shellQuote(note) + ".part && mv " + shellQuote(note) + ".part " +
                               shellQuote(note) + "\n"));
    ASSERT_EQ(chmod((installation + "/" + UPDATER_PROGRAM).c_str(), 0755), 0);
    // An updater in the working folder is never the one started.
    ASSERT_TRUE(writeWholeFile(working + "/" + UPDATER_PROGRAM, "#!/bin/sh\necho decoy > " + shellQuote(note) + "\n"));
    ASSERT_EQ(chmod((working + "/" + UPDATER_PROGRAM).c_str(), 0755), 0);
    const std::string archive = makeZip(releaseItems("1.2.0"));
    offer(archive, secretKey);
    headless_answer_message_boxes({MB_ANSWER_YES});
    exitCode = 0;
    EXPECT_EXIT(checkForUpdate(1), ::testing::ExitedWithCode(0), "");
    for (int i = 0; i < 250 && !fs::exists(note); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string signature = update_sign(bytesOf(archive), secretKey);
    EXPECT_EQ(readWholeFile(note), "started in " + working + " with 0 arguments; archive: " + signature.substr(0, 8) +
                                       "\n");
    EXPECT_EQ(readWholeFile(working + "/" + UPDATE_ARCHIVE_FILE), archive);
}

} // namespace
