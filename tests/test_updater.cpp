// Updates: the archive's checks (signature, structure, names, kinds, sizes, checksums), the installation replaced
// as a whole or not at all, and the updater program waiting for the game, installing and starting it again.
#include "runtime/update_package.h"
#include "runtime/update_package_testing.h"
#include "support/child_process.h"
#include "support/zip_writer.h"
#include "updater/release_layout.h"
#include "updater/update_archive.h"
#include "updater/update_install.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <map>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> bytesOf(const std::string &s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// Everything under a folder: each path with its kind, permissions and contents.
std::map<std::string, std::string> snapshot(const std::string &folder)
{
    std::map<std::string, std::string> seen;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        struct stat st{};
        lstat(entry.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode))
            what += ":" + readWholeFile(entry.path());
        seen[fs::relative(entry.path(), folder).string()] = what;
    }
    return seen;
}

std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempFolder("crv-update");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(update_make_key_pair(publicKey, secretKey));
        ASSERT_TRUE(update_make_key_pair(otherPublicKey, otherSecretKey));
        place = root + "/games";
        installation = place + "/corvanta";
        downloads = root + "/downloads";
        fs::create_directories(downloads);
        ASSERT_TRUE(unpackRelease(releaseItems("1.1.1"), installation));
        ASSERT_TRUE(writeWholeFile(installation + "/old-only.txt", "a file the new release does not have\n"));
    }
    void TearDown() override { removeTree(root); }

    // Lays a release out as a folder by hand (the way an earlier version was installed).
    static bool unpackRelease(const std::vector<ZipItem> &items, const std::string &folder)
    {
        fs::create_directories(folder);
        for (const ZipItem &item : items) {
            const std::string path = folder + "/" + item.name;
            if (item.name.back() == '/') {
                fs::create_directories(path);
                continue;
            }
            if (!writeWholeFile(path, item.data) || chmod(path.c_str(), item.mode & 07777) != 0)
                return false;
        }
        return true;
    }

    // The archive and its signature in the downloads folder, signed with the given secret key.
    void publish(const std::string &archive, const std::string &key)
    {
        ASSERT_TRUE(writeWholeFile(archivePath(), archive));
        ASSERT_TRUE(writeWholeFile(signaturePath(), update_sign(bytesOf(archive), key) + "\n"));
    }
    std::string archivePath() const { return downloads + "/" + UPDATE_ARCHIVE_FILE; }
    std::string signaturePath() const { return downloads + "/" + UPDATE_SIGNATURE_FILE; }
    UpdatePlan plan() const { return {installation, archivePath(), signaturePath(), publicKey}; }

    std::string root, place, installation, downloads;
    std::string publicKey, secretKey, otherPublicKey, otherSecretKey;
};

TEST_F(UpdaterTest, OnlyTheRightKeyOverTheWholeArchiveMakesAGoodSignature)
{
    const std::string archive = makeZip(releaseItems("1.2.0"));
    const std::string signature = update_sign(bytesOf(archive), secretKey);
    ASSERT_EQ(signature.size(), 128u);
    std::string damaged = archive;
    damaged[damaged.size() / 2] ^= 1;
    struct Case { const char *name; std::string data, signature, key; bool good; };
    const Case cases[] = {
        {"the publisher's signature", archive, signature, publicKey, true},
        {"with a line break after it", archive, signature + "\r\n", publicKey, true},
        {"signed by someone else", archive, update_sign(bytesOf(archive), otherSecretKey), publicKey, false},
        {"checked against another key", archive, signature, otherPublicKey, false},
        {"one bit of the archive changed", damaged, signature, publicKey, false},
        {"the archive cut short", archive.substr(0, archive.size() - 1), signature, publicKey, false},
        {"one digit of the signature changed", archive, (signature[0] == '0' ? "1" : "0") + signature.substr(1),
         publicKey, false},
        {"a signature cut short", archive, signature.substr(0, 126), publicKey, false},
        {"not hexadecimal", archive, std::string(128, 'z'), publicKey, false},
        {"empty signature", archive, "", publicKey, false},
        {"no key built in", archive, signature, "", false},
        {"a key cut short", archive, signature, publicKey.substr(0, 62), false},
    };
    for (const Case &c : cases) {
        std::string why;
        EXPECT_EQ(update_signature_valid(bytesOf(c.data), c.signature, c.key, why), c.good) << c.name << ": " << why;
        EXPECT_EQ(why.empty(), c.good) << c.name;
    }
}

// Archives that are signed by the publisher and still must not be installed: damaged, hostile or not a release.
TEST_F(UpdaterTest, EveryEntryIsCheckedBeforeAnythingIsWritten)
{
    auto with = [](std::vector<ZipItem> extra) {
        std::vector<ZipItem> items = releaseItems("1.2.0");
        items.insert(items.end(), extra.begin(), extra.end());
        return makeZip(items);
    };
    auto without = [](const std::string &name) {
        std::vector<ZipItem> items = releaseItems("1.2.0");
        std::erase_if(items, [&](const ZipItem &i) { return i.name == name; });
        return makeZip(items);
    };
    std::vector<ZipItem> unrunnable = releaseItems("1.2.0");
    unrunnable[0].mode = 0100644;
    const std::string good = makeZip(releaseItems("1.2.0"));
    std::string flipped = good;   // a bit of the game's packed data: its checksum no longer matches
    flipped[30 + std::string("corvanta").size() + 10] ^= 0x20;
    std::string lyingSize = good;  // the game's unpacked size, in both headers, one byte more
    for (size_t at : {size_t(22), good.find(std::string("\x50\x4b\x01\x02", 4)) + 24})
        lyingSize[at] = char(lyingSize[at] + 1);
    std::string encrypted = good;
    for (size_t at : {size_t(6), good.find(std::string("\x50\x4b\x01\x02", 4)) + 8})
        encrypted[at] |= 1;

    struct Case { const char *name; std::string archive; const char *why; };
    const Case cases[] = {
        {"a name with ..", with({{"../escaped.txt", "out"}}), "\"..\""},
        {"a name that climbs out of a folder", with({{"data/../../escaped.txt", "out"}}), "\"..\""},
        {"an absolute path", with({{"/tmp/escaped.txt", "out"}}), "absolute"},
        {"an empty part", with({{"data//x.txt", "x"}}), "empty"},
        {"a . part", with({{"./x.txt", "x"}}), "\".\""},
        {"a backslash", with({{"data\\..\\..\\x.txt", "x"}}), "backslash"},
        {"a control character", with({{"x\n.txt", "x"}}), "control"},
        {"a link out of the folder", with({{"data/link", "../../..", 0120777}}), "link"},
        {"a link inside the folder", with({{"data/link", "sounds.dat", 0120777}}), "link"},
        {"a device", with({{"data/null", "", 0020666}}), "special"},
        {"a name twice", with({{"crv-version.txt", "again"}}), "twice"},
        {"a file that is also a folder", with({{"crv-version.txt/x", "x"}}), "both a file and a folder"},
        {"a folder with data", with({{"more/", "data", 0040755}}), "holds data"},
        {"no game", without("corvanta"), "no corvanta"},
        {"no updater", without("crv-updater"), "no crv-updater"},
        {"no installation marker", without("crv-installation.txt"), "no crv-installation.txt"},
        {"no version file", without("crv-version.txt"), "no crv-version.txt"},
        {"a game that cannot be run", makeZip(unrunnable), "cannot be run"},
        {"damaged data", flipped, "damaged"},
        {"a size that is not the data's", lyingSize, "damaged"},
        {"encrypted entries", encrypted, "encrypted"},
        {"cut short", good.substr(0, good.size() - 7), "not a whole zip archive"},
        {"cut in half", good.substr(0, good.size() / 2), "not a whole zip archive"},
        {"something after the end", good + "trailing", "not a whole zip archive"},
        {"no entries", makeZip({}), "empty"},
        {"not a zip at all", "just some text\n", "not a whole zip archive"},
    };
    for (const Case &c : cases) {
        publish(c.archive, secretKey);
        UpdateArchive archive;
        std::string why;
        EXPECT_FALSE(update_archive_load(archivePath(), signaturePath(), publicKey, archive, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
    publish(good, secretKey);
    UpdateArchive archive;
    std::string why;
    ASSERT_TRUE(update_archive_load(archivePath(), signaturePath(), publicKey, archive, why)) << why;
    ASSERT_EQ(archive.entries.size(), releaseItems("1.2.0").size());
    EXPECT_EQ(archive.entries[0].name, "corvanta");
    EXPECT_TRUE(archive.entries[0].executable);
    EXPECT_FALSE(archive.entries[3].executable);   // crv-version.txt
    EXPECT_TRUE(archive.entries[4].folder);        // data/
    EXPECT_EQ(archive.entries[4].name, "data");
}

// The release's version is read from inside the signed archive; only a later version than the running one counts.
TEST_F(UpdaterTest, AReleaseSaysItsVersionAndOnlyALaterOneIsNewer)
{
    struct Held { const char *name; std::string text; const char *version; };
    const Held held[] = {
        {"a plain version", "1.2.0", "1.2.0"},
        {"with a line break", "1.2.0\r\n", "1.2.0"},
        {"with a byte order mark and blanks", "\xEF\xBB\xBF" "1.2.0 \t\n\n", "1.2.0"},
        {"empty", "", nullptr},
        {"only a line break", "\n", nullptr},
        {"two lines", "1.2.0\n1.3.0\n", nullptr},
        {"a control character", std::string("1.2\0.0", 5), nullptr},
        {"far too long", std::string(65, '1'), nullptr},
    };
    for (const Held &h : held) {
        std::vector<ZipItem> items = releaseItems("1.2.0");
        for (ZipItem &item : items)
            if (item.name == RELEASE_VERSION_FILE)
                item.data = h.text;
        publish(makeZip(items), secretKey);
        UpdateArchive archive;
        std::string why, version;
        ASSERT_TRUE(update_archive_load(archivePath(), signaturePath(), publicKey, archive, why)) << h.name << why;
        EXPECT_EQ(update_archive_version(archive, version, why), h.version != nullptr) << h.name;
        if (h.version)
            EXPECT_EQ(version, h.version) << h.name;
        else
            EXPECT_NE(why.find("holds no version"), std::string::npos) << h.name << ": " << why;
    }

    struct Pair { const char *candidate, *current; bool later; };
    const Pair pairs[] = {
        {"1.2.0", "1.1.1", true},     {"1.1.2", "1.1.1", true},   {"2.0", "1.9.9", true},
        {"1.10.0", "1.9.2", true},    {"1.1.1.1", "1.1.1", true}, {"1.1.1", "1.1.1", false},
        {"1.1.1.0", "1.1.1", false},  {"1.1", "1.1.0", false},    {"1.0.9", "1.1.1", false},
        {"1.9.2", "1.10.0", false},   {"0.0.0", "1.1.1", false},  {"1.2.0 beta", "1.1.1", false},
        {" 1.2.0", "1.1.1", false},   {"1..2", "1.1.1", false},   {"1.2.", "1.1.1", false},
        {"", "1.1.1", false},         {"1.2.0", "", false},       {"1.2.a", "1.1.1", false},
        {"-2.0", "1.1.1", false},     {"9999999999.0", "1.1.1", false},
    };
    for (const Pair &p : pairs)
        EXPECT_EQ(update_version_later(p.candidate, p.current), p.later) << p.candidate << " after " << p.current;
}

TEST_F(UpdaterTest, AGoodArchiveReplacesTheWholeInstallation)
{
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    std::string why;
    ASSERT_TRUE(update_install(plan(), why)) << why;
    const auto now = snapshot(installation);
    EXPECT_EQ(readWholeFile(installation + "/crv-version.txt"), "1.2.0\n");
    EXPECT_EQ(readWholeFile(installation + "/data/sounds.dat"), std::string(5000, 's') + "1.2.0");
    EXPECT_EQ(now.count("old-only.txt"), 0u) << "the installation is the release, nothing more";
    EXPECT_EQ(now.size(), releaseItems("1.2.0").size());
    struct stat st{};
    ASSERT_EQ(stat((installation + "/corvanta").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(stat((installation + "/crv-version.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(namesIn(place), std::vector<std::string>{"corvanta"}) << "no new or old folder is left beside it";
}

TEST_F(UpdaterTest, ABadArchiveLeavesTheInstallationAsItWas)
{
    const auto before = snapshot(installation);
    const std::string good = makeZip(releaseItems("1.2.0"));
    std::vector<ZipItem> escaping = releaseItems("1.2.0");
    escaping.push_back({"../escaped.txt", "written beside the installation"});
    std::vector<ZipItem> linking = releaseItems("1.2.0");
    linking.insert(linking.begin() + 4, {"data/up", "../..", 0120777});
    linking.push_back({"data/up/escaped.txt", "written through the link"});
    struct Case { const char *name; std::string archive, key; };
    const Case cases[] = {
        {"a bad signature", good, otherSecretKey},
        {"a truncated archive", good.substr(0, good.size() - 100), secretKey},
        {"a zip-slip archive", makeZip(escaping), secretKey},
        {"a link out of the folder", makeZip(linking), secretKey},
    };
    for (const Case &c : cases) {
        publish(c.archive, c.key);
        std::string why;
        EXPECT_FALSE(update_install(plan(), why)) << c.name;
        EXPECT_NE(why, "") << c.name;
        EXPECT_EQ(snapshot(installation), before) << c.name;
        EXPECT_EQ(namesIn(place), std::vector<std::string>{"corvanta"}) << c.name;
        EXPECT_FALSE(fs::exists(place + "/escaped.txt")) << c.name;
    }
}

// The updater does not take the game's word for the version: a genuinely signed release that is not later than the
// installed one (its version file says which) is refused, and so is any release when the installed version is
// unknown.
TEST_F(UpdaterTest, OnlyAReleaseLaterThanTheInstalledOneIsInstalled)
{
    struct Case { const char *name, *archived; const char *installed; const char *why; };
    const Case cases[] = {
        {"the installed release again", "1.1.1", "1.1.1\n", "not later than the installed version 1.1.1"},
        {"an older release", "1.0.9", "1.1.1\n", "not later than the installed version 1.1.1"},
        {"the same version written longer", "1.1.1.0", "1.1.1\n", "not later"},
        {"a release that is no version", "latest", "1.1.1\n", "not later"},
        {"an installation without a version", "1.2.0", nullptr, "installed version is unknown"},
        {"an installation whose version file is empty", "1.2.0", "", "installed version is unknown"},
    };
    for (const Case &c : cases) {
        removeTree(installation);
        ASSERT_TRUE(unpackRelease(releaseItems("1.1.1"), installation));
        if (c.installed)
            ASSERT_TRUE(writeWholeFile(installation + "/" + RELEASE_VERSION_FILE, c.installed));
        else
            ASSERT_TRUE(fs::remove(installation + "/" + RELEASE_VERSION_FILE));
        const auto before = snapshot(installation);
        publish(makeZip(releaseItems(c.archived)), secretKey);
        std::string why;
        EXPECT_FALSE(update_install(plan(), why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(snapshot(installation), before) << c.name;
        EXPECT_EQ(namesIn(place), std::vector<std::string>{"corvanta"}) << c.name;
    }
    // A link in the version file's place is no version file.
    removeTree(installation);
    ASSERT_TRUE(unpackRelease(releaseItems("1.1.1"), installation));
    ASSERT_TRUE(writeWholeFile(root + "/elsewhere.txt", "1.1.1\n"));
    ASSERT_TRUE(fs::remove(installation + "/" + RELEASE_VERSION_FILE));
    ASSERT_EQ(symlink((root + "/elsewhere.txt").c_str(), (installation + "/" + RELEASE_VERSION_FILE).c_str()), 0);
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    std::string why;
    EXPECT_FALSE(update_install(plan(), why));
    EXPECT_NE(why.find("installed version is unknown"), std::string::npos) << why;
    // The next version up is installed.
    removeTree(installation);
    ASSERT_TRUE(unpackRelease(releaseItems("1.1.1"), installation));
    publish(makeZip(releaseItems("1.1.2")), secretKey);
    EXPECT_TRUE(update_install(plan(), why)) << why;
    EXPECT_EQ(readWholeFile(installation + "/" + RELEASE_VERSION_FILE), "1.1.2\n");
}

TEST_F(UpdaterTest, AFolderThatIsNotASelfUpdatingInstallationIsNeverReplaced)
{
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    ASSERT_TRUE(fs::remove(installation + "/" + INSTALLATION_MARKER));
    const auto before = snapshot(installation);
    std::string why;
    EXPECT_FALSE(update_installation_replaceable(installation, why));
    EXPECT_NE(why.find(INSTALLATION_MARKER), std::string::npos) << why;
    EXPECT_FALSE(update_install(plan(), why));
    EXPECT_EQ(snapshot(installation), before);
    EXPECT_FALSE(update_installation_replaceable(root + "/nowhere", why));
    EXPECT_FALSE(update_installation_replaceable("", why));
}

// A system-wide installation: the player may read it, not write beside it or in it. The check runs as another
// user (when the tests run as the administrator, for whom no permission is an obstacle) in a process of its own.
TEST_F(UpdaterTest, AnInstallationThePlayerCannotWriteIsUpdatedByTheSystem)
{
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    const auto before = snapshot(installation);
    for (const std::string &path : {root, downloads, archivePath(), signaturePath()})
        chmod(path.c_str(), fs::is_directory(path) ? 0755 : 0644);
    ASSERT_EQ(chmod(installation.c_str(), 0555), 0);
    ASSERT_EQ(chmod(place.c_str(), 0555), 0);
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        std::string why;
        if (update_installation_replaceable(installation, why))
            _exit(11);
        if (why.find("updated by the system") == std::string::npos)
            _exit(12);
        _exit(update_install(plan(), why) ? 13 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no other user; 11: seen as replaceable; 12: another reason; 13: replaced";
    chmod(place.c_str(), 0755);
    chmod(installation.c_str(), 0755);
    EXPECT_EQ(snapshot(installation), before);
    EXPECT_EQ(namesIn(place), std::vector<std::string>{"corvanta"});
    // And for the owner the same folder is one that updates itself.
    std::string why;
    EXPECT_TRUE(update_installation_replaceable(installation, why)) << why;
}

// What the updater waits for is the game's process and nothing else: one that has ended (whether or not its parent
// has collected it yet) is not waited for, one that runs is, up to the time allowed.
TEST(UpdaterWaitTest, OnlyTheEndOfTheGamesOwnProcessEndsTheWait)
{
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    EXPECT_TRUE(update_wait_for_game(gone, 200)) << "a process that is gone";

    pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(ended), &info, WEXITED | WNOWAIT), 0);   // ended, still listed
    EXPECT_TRUE(update_wait_for_game(ended, 200)) << "a process that has ended and is not yet collected";
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);

    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    pid_t running = fork();
    if (running == 0) {
        close(hold[1]);
        char c;
        _exit(read(hold[0], &c, 1) < 0 ? 1 : 0);   // runs until the test lets it go
    }
    ASSERT_GT(running, 0);
    close(hold[0]);
    EXPECT_FALSE(update_wait_for_game(running, 200)) << "a running process that is not the updater's parent";
    EXPECT_FALSE(update_wait_for_game(getpid(), 200)) << "this process, which runs";
    close(hold[1]);
    ASSERT_EQ(waitpid(running, nullptr, 0), running);
}

// The game hands over to the updater beside it with its own process id in the updater's environment (in place of
// any it was given itself), and no arguments.
TEST_F(UpdaterTest, TheGameTellsTheUpdaterItsProcessId)
{
    const std::string note = root + "/updater-saw.txt";
    ASSERT_TRUE(writeWholeFile(installation + "/" + UPDATER_PROGRAM,
                               "#!/bin/sh\necho \"$# arguments, game $" + std::string(GAME_PID_VARIABLE) + "\" > " +
                                   shellQuote(note) + ".part && mv " + shellQuote(note + ".part") + " " +
                                   shellQuote(note) + "\n"));
    ASSERT_EQ(chmod((installation + "/" + UPDATER_PROGRAM).c_str(), 0755), 0);
    const char *had = std::getenv(GAME_PID_VARIABLE);
    const std::string saved = had ? had : "";
    setenv(GAME_PID_VARIABLE, "4242", 1);   // as if this game had been started by an updater that passed it on
    update_package_use_installation(installation);
    const bool started = update_package_start_updater();
    update_package_use_installation("");
    if (had)
        setenv(GAME_PID_VARIABLE, saved.c_str(), 1);
    else
        unsetenv(GAME_PID_VARIABLE);
    ASSERT_TRUE(started);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {   // the updater, this test's only child
    }
    EXPECT_EQ(readWholeFile(note), "0 arguments, game " + std::to_string(getpid()) + "\n");
}

// The updater program as the game starts it: with no arguments and the game's process id in its environment, in the
// folder of the download, as the game's child. It waits for the game to end, installs, removes the download, and
// starts the (new) game in the same folder.
class UpdaterProgramTest : public UpdaterTest {
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        fs::copy_file(UPDATER_FOR_TESTS, installation + "/" + UPDATER_PROGRAM, fs::copy_options::overwrite_existing);
        started = root + "/started.txt";
        seenAtEnd = root + "/seen-at-game-end.txt";
        errors = root + "/updater-errors.txt";
    }

    std::string updater() const { return shellQuote(installation + "/" + UPDATER_PROGRAM); }

    // A game that starts the updater, stays a little, notes which version is installed as it ends, and ends.
    int runGame()
    {
        const std::string script = std::string(GAME_PID_VARIABLE) + "=$$ " + updater() + " & sleep 0.5; cat " +
                                   shellQuote(installation + "/crv-version.txt") + " > " + shellQuote(seenAtEnd);
        ChildProcess game({"/bin/sh", "-c", script},
                          {"CRV_TEST_UPDATE_PUBLIC_KEY=" + publicKey, "CRV_TEST_STARTED=" + started}, downloads);
        return game.wait();
    }

    std::string waitForStart()
    {
        for (int i = 0; i < 500 && readWholeFile(started).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return readWholeFile(started);
    }

    // Runs a game (a shell script, in the downloads folder) under a stand-in for a session manager that takes in
    // orphans, as systemd --user does: what the game leaves running (the updater, and the game the updater starts
    // again) is handed to it when its parent ends, and it returns only once all of them have ended. The updater
    // gives up on a game that has not ended after a short wait. 0 when the game itself succeeded.
    int runGameUnderAdopter(const std::string &script)
    {
        pid_t adopter = fork();
        if (adopter == 0) {
            alarm(60);   // a test that goes wrong fails, it does not hang
            if (prctl(PR_SET_CHILD_SUBREAPER, 1L, 0L, 0L, 0L) != 0 || chdir(downloads.c_str()) != 0)
                _exit(10);
            setenv("CRV_TEST_UPDATE_PUBLIC_KEY", publicKey.c_str(), 1);
            setenv("CRV_TEST_STARTED", started.c_str(), 1);
            setenv("CRV_TEST_GAME_END_WAIT_MS", "300", 1);
            unsetenv(GAME_PID_VARIABLE);
            pid_t game = fork();
            if (game == 0) {
                execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char *>(nullptr));
                _exit(127);
            }
            int status = 0, gameStatus = -1;
            for (pid_t p; (p = wait(&status)) != -1 || errno == EINTR;)
                if (p == game)
                    gameStatus = status;
            _exit(game > 0 && WIFEXITED(gameStatus) && WEXITSTATUS(gameStatus) == 0 ? 0 : 11);
        }
        int status = 0;
        if (adopter < 0 || waitpid(adopter, &status, 0) != adopter)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string started, seenAtEnd, errors;
};

TEST_F(UpdaterProgramTest, AGoodSignedArchiveInstallsAndTheGameStartsAgain)
{
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    ASSERT_TRUE(writeWholeFile(downloads + "/" + UPDATE_REFUSAL_FILE, "an earlier refusal\n"));
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(waitForStart(), "1.2.0 started in " + downloads + "\n");
    EXPECT_EQ(readWholeFile(seenAtEnd), "1.1.1\n") << "the updater did not wait for the game to end";
    EXPECT_EQ(readWholeFile(installation + "/crv-version.txt"), "1.2.0\n");
    EXPECT_FALSE(fs::exists(archivePath()));
    EXPECT_FALSE(fs::exists(signaturePath()));
    EXPECT_EQ(namesIn(place), std::vector<std::string>{"corvanta"});
    EXPECT_FALSE(fs::exists(downloads + "/" + UPDATE_REFUSAL_FILE)) << "an old refusal would be told after a success";
}

TEST_F(UpdaterProgramTest, ARefusedArchiveChangesNothingAndTheOldGameStartsAgain)
{
    publish(makeZip(releaseItems("1.2.0")), otherSecretKey);
    const auto before = snapshot(installation);
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(waitForStart(), "1.1.1 started in " + downloads + "\n");
    EXPECT_EQ(snapshot(installation), before);
    EXPECT_TRUE(fs::exists(archivePath())) << "a refused download is left for the player to look into";
    // The reason, for the game started again to tell the player: one line.
    const std::string reason = readWholeFile(downloads + "/" + UPDATE_REFUSAL_FILE);
    EXPECT_NE(reason.find("signature"), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
}

// The working folder may be writable by others: links planted where the reason is written lead nowhere.
TEST_F(UpdaterProgramTest, TheReasonForARefusalIsNeverWrittenThroughALink)
{
    publish(makeZip(releaseItems("1.2.0")), otherSecretKey);
    const std::string note = downloads + "/" + UPDATE_REFUSAL_FILE;
    const std::string partVictim = root + "/victim-of-the-part.txt", noteVictim = root + "/victim-of-the-note.txt";
    ASSERT_TRUE(writeWholeFile(partVictim, "the player's own file\n"));
    ASSERT_TRUE(writeWholeFile(noteVictim, "another file of the player's\n"));
    ASSERT_EQ(symlink(partVictim.c_str(), (note + ".part").c_str()), 0);
    ASSERT_EQ(symlink(noteVictim.c_str(), note.c_str()), 0);
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(waitForStart(), "1.1.1 started in " + downloads + "\n");
    EXPECT_EQ(readWholeFile(partVictim), "the player's own file\n");
    EXPECT_EQ(readWholeFile(noteVictim), "another file of the player's\n");
    // The note is a file of its own in the link's place, with the reason in it.
    struct stat st{};
    ASSERT_EQ(lstat(note.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(readWholeFile(note).find("signature"), std::string::npos) << readWholeFile(note);
    EXPECT_FALSE(fs::exists(fs::symlink_status(note + ".part")));
}

// Started from the installation's own folder, the game comes back in the new installation, not the removed one.
TEST_F(UpdaterProgramTest, AGameStartedInsideItsInstallationComesBackInTheNewOne)
{
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    fs::rename(archivePath(), installation + "/" + UPDATE_ARCHIVE_FILE);
    fs::rename(signaturePath(), installation + "/" + UPDATE_SIGNATURE_FILE);
    downloads = installation;
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(waitForStart(), "1.2.0 started in " + installation + "\n");
    EXPECT_EQ(namesIn(place), std::vector<std::string>{"corvanta"});
}

// The game may have ended before the updater first looks at who started it: by then the updater belongs to whoever
// took it in (here a session manager that stays), which is not the game and must not be waited for.
TEST_F(UpdaterProgramTest, AGameThatEndedBeforeTheUpdaterLookedIsNotWaitedFor)
{
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    // The game starts the updater and ends; the updater begins only once the game has gone.
    const std::string script = "game=$$; ( while kill -0 \"$game\" 2>/dev/null; do sleep 0.01; done; export " +
                               std::string(GAME_PID_VARIABLE) + "=$game; exec " + updater() + " 2>>" +
                               shellQuote(errors) + " ) &";
    EXPECT_EQ(runGameUnderAdopter(script), 0);
    EXPECT_EQ(readWholeFile(started), "1.2.0 started in " + downloads + "\n") << readWholeFile(errors);
    EXPECT_EQ(readWholeFile(installation + "/crv-version.txt"), "1.2.0\n");
    EXPECT_FALSE(fs::exists(archivePath()));
    EXPECT_FALSE(fs::exists(downloads + "/" + UPDATE_REFUSAL_FILE)) << readWholeFile(downloads + "/" +
                                                                                     UPDATE_REFUSAL_FILE);
}

// A game that does not end in time is left alone: nothing is replaced, it is not started a second time, and when
// the player starts it again it says why the update did not happen.
TEST_F(UpdaterProgramTest, AGameThatDoesNotEndIsNotReplacedAndTheReasonIsLeft)
{
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    const auto before = snapshot(installation);
    const std::string exit = root + "/updater-exit.txt";
    // The game waits for the updater, so it cannot end before the updater gives up.
    const std::string script = std::string(GAME_PID_VARIABLE) + "=$$ " + updater() + " 2>>" + shellQuote(errors) +
                               "; echo $? > " + shellQuote(exit);
    EXPECT_EQ(runGameUnderAdopter(script), 0);
    EXPECT_EQ(readWholeFile(exit), "1\n") << readWholeFile(errors);
    EXPECT_EQ(snapshot(installation), before);
    EXPECT_EQ(readWholeFile(started), "") << "a second game was started while the first still ran";
    EXPECT_TRUE(fs::exists(archivePath()));
    EXPECT_NE(readWholeFile(downloads + "/" + UPDATE_REFUSAL_FILE).find("did not end"), std::string::npos)
        << readWholeFile(downloads + "/" + UPDATE_REFUSAL_FILE);
}

// Only the game starts the updater, and the game always gives its process id: anything else is refused at once, and
// nothing is installed, left or started. (A good update is waiting, which a wrongly started updater would install.)
TEST_F(UpdaterProgramTest, TheUpdaterTakesNoArgumentsAndOnlyTheGamesProcessId)
{
    publish(makeZip(releaseItems("1.2.0")), secretKey);
    const auto before = snapshot(installation);
    const std::vector<std::string> common = {"CRV_TEST_STARTED=" + started, "CRV_TEST_UPDATE_PUBLIC_KEY=" + publicKey,
                                             "CRV_TEST_GAME_END_WAIT_MS=300"};
    const std::string variable = GAME_PID_VARIABLE;
    auto check = [&](const std::string &name, ChildProcess &updater) {
        EXPECT_EQ(updater.wait(), 2) << name;
        EXPECT_EQ(snapshot(installation), before) << name;
        EXPECT_FALSE(fs::exists(downloads + "/" + UPDATE_REFUSAL_FILE)) << name;
        EXPECT_EQ(readWholeFile(started), "") << name;
    };
    {
        std::vector<std::string> env = common;
        env.push_back(variable + "=" + std::to_string(getpid()));
        ChildProcess updater({installation + "/" + UPDATER_PROGRAM, "--now"}, env, downloads);
        check("an argument", updater);
    }
    {
        ChildProcess updater({installation + "/" + UPDATER_PROGRAM}, common, downloads);
        check("no process id", updater);
    }
    const std::string values[] = {"", "abc", "12x", "-5", "+5", " 42", "42 ", "0", "1", "0x10", "99999999999",
                                  std::to_string(int64_t(INT_MAX) + 3)};
    for (const std::string &value : values) {
        std::vector<std::string> env = common;
        env.push_back(variable + "=" + value);
        ChildProcess updater({installation + "/" + UPDATER_PROGRAM}, env, downloads);
        check("the process id \"" + value + "\"", updater);
    }
    // Its own id: the shell's, which the updater takes over.
    ChildProcess itself({"/bin/sh", "-c", "export " + variable + "=$$; exec " + updater()}, common, downloads);
    check("the updater's own process id", itself);
}

// The archive that the build's release-archive target packs (CMake's zip writer, with sizes after the data) is one
// the updater reads.
TEST_F(UpdaterTest, AnArchivePackedByTheBuildIsRead)
{
    const std::string release = root + "/release";
    ASSERT_TRUE(unpackRelease(releaseItems("1.3.0"), release));
    ASSERT_EQ(runShell("cd " + shellQuote(release) + " && " + shellQuote(CRV_CMAKE) + " -E tar cf " +
                       shellQuote(archivePath()) + " --format=zip corvanta crv-updater crv-installation.txt "
                       "crv-version.txt data"), 0);
    publish(readWholeFile(archivePath()), secretKey);
    std::string why;
    ASSERT_TRUE(update_install(plan(), why)) << why;
    EXPECT_EQ(snapshot(installation), snapshot(release));
}

// The publisher's tool: a key pair, a signature the updater accepts, and a secret key never written over.
TEST_F(UpdaterTest, TheSigningToolSignsWhatTheUpdaterAccepts)
{
    const std::string key = root + "/secret.key";
    ChildProcess keygen({CRV_SIGN, "keygen", key});
    const std::string madePublicKey = keygen.readLine(5000);
    ASSERT_EQ(keygen.wait(), 0);
    ASSERT_EQ(madePublicKey.size(), 64u);
    struct stat st{};
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string secretBefore = readWholeFile(key);
    ChildProcess again({CRV_SIGN, "keygen", key});
    EXPECT_NE(again.wait(), 0);
    EXPECT_EQ(readWholeFile(key), secretBefore);

    ASSERT_TRUE(writeWholeFile(archivePath(), makeZip(releaseItems("1.2.0"))));
    ChildProcess sign({CRV_SIGN, "sign", key, archivePath()});
    ASSERT_EQ(sign.wait(), 0);
    UpdateArchive archive;
    std::string why;
    EXPECT_TRUE(update_archive_load(archivePath(), signaturePath(), madePublicKey, archive, why)) << why;
    EXPECT_FALSE(update_archive_load(archivePath(), signaturePath(), publicKey, archive, why));
    ChildProcess verify({CRV_SIGN, "verify", madePublicKey, archivePath()});
    EXPECT_EQ(verify.wait(), 0);
    ChildProcess refuse({CRV_SIGN, "verify", publicKey, archivePath()});
    EXPECT_EQ(refuse.wait(), 1);
}

} // namespace
