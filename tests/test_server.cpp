// The project server (server/, PHP with SQLite) under PHP's built-in web server with several workers: runs counted
// and answered, count files kept, concurrent reports all counted, bad input refused with a 4xx, and the game's own
// run report and update check talking to it, and a release published with publish-release.sh served whole.
#include "runtime/http.h"
#include "structs/game_state.h"
#include "support/child_process.h"
#include "support/test_http_server.h"
#include "support/zip_writer.h"
#include "updater/update_archive.h"
#include "web/run_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class ProjectServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHttpTimeouts(5000, 30000);
        root = makeTempFolder("crv-server");
        ASSERT_FALSE(root.empty());
        fs::copy(std::string(CRV_SOURCE_DIR) + "/server", root + "/server", fs::copy_options::recursive);
        fs::remove_all(root + "/server/data");   // whatever a run in the source folder may have left
        for (const auto &e : fs::directory_iterator(root + "/server/public/projects"))
            if (e.path().filename() != "run.php")
                fs::remove(e.path());
        // A free port may be taken between asking and listening: try again on another.
        for (int attempt = 0; attempt < 5 && base.empty(); ++attempt) {
            int port = closedLoopbackPort();
            php = std::make_unique<ChildProcess>(
                std::vector<std::string>{"php", "-S", "127.0.0.1:" + std::to_string(port), "-t",
                                         root + "/server/public"},
                std::vector<std::string>{"PHP_CLI_SERVER_WORKERS=8"}, "", root + "/php.log");
            if (waitForConnection(port, 5000))
                base = "http://127.0.0.1:" + std::to_string(port);
        }
        ASSERT_NE(base, "") << "PHP's built-in server did not start (is php8.2-cli installed?)";
        setenv("CRV_SERVER_URL", base.c_str(), 1);
        setenv("LOGNAME", "player", 1);
    }
    void TearDown() override
    {
        php.reset();
        if (HasFailure())
            std::cerr << "--- PHP's log:\n" << readWholeFile(root + "/php.log");
        unsetenv("CRV_SERVER_URL");
        unsetenv("LOGNAME");
        setHttpTimeouts(-1, -1);
        removeTree(root);
    }

    struct Answer {
        std::string status, body, headers;
    };
    Answer ask(int64_t method, const std::string &path, const std::string &data = "")
    {
        int64_t r = httpRequest(method, base + path, data);
        Answer a{httpInfo(r, HTTP_INFO_STATUS), httpInfo(r, HTTP_INFO_BODY), httpInfo(r, HTTP_INFO_HEADERS)};
        finishHttp(r);
        return a;
    }
    std::string countFile() { return readWholeFile(root + "/server/public/projects/CRVruns.txt"); }

    std::unique_ptr<ChildProcess> php;
    std::string root, base;
};

TEST_F(ProjectServerTest, EachRunIsCountedAndTheCountIsAnsweredAndServed)
{
    EXPECT_EQ(ask(HTTP_GET, "/projects/CRVruns.txt").status, "404");   // nothing counted yet
    Answer first = ask(HTTP_POST, "/projects/run.php", "product=CRV&version=&username=ann");
    EXPECT_EQ(first.status, "200");
    EXPECT_EQ(first.body, "1\n");
    EXPECT_NE(first.headers.find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << first.headers;
    EXPECT_EQ(ask(HTTP_POST, "/projects/run.php", "product=CRV&version=1.1.1&username=a%26b%3Dc").body, "2\n");
    EXPECT_EQ(ask(HTTP_GET, "/projects/CRVruns.txt").body, "2\n");

    // The game's own report: posted, counted, and the count read back; a developer only reads it.
    runs = 0;
    reportRun("CRV", "");
    EXPECT_EQ(runs, 3);
    setenv("LOGNAME", "Tovik", 1);
    runs = 0;
    reportRun("CRV", "");
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(countFile(), "3\n");
}

TEST_F(ProjectServerTest, TwoHundredReportsAtOnceAreAllCounted)
{
    constexpr int threads = 20, each = 10;
    std::vector<int64_t> counts(threads * each, -1);
    std::vector<std::thread> reporters;
    for (int t = 0; t < threads; ++t)
        reporters.emplace_back([&, t] {
            setHttpTimeouts(5000, 60000);
            for (int i = 0; i < each; ++i) {
                int64_t r = httpRequest(HTTP_POST, base + "/projects/run.php",
                                        "product=CRV&version=&username=p" + std::to_string(t));
                std::string body = httpInfo(r, HTTP_INFO_BODY);
                finishHttp(r);
                counts[size_t(t * each + i)] = body.empty() ? -1 : std::atoll(body.c_str());
            }
        });
    for (std::thread &t : reporters)
        t.join();
    // Every report got a count of its own: none was lost, none given twice.
    std::sort(counts.begin(), counts.end());
    std::vector<int64_t> expected(threads * each);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = int64_t(i) + 1;
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(countFile(), "200\n");
    EXPECT_EQ(ask(HTTP_GET, "/projects/CRVruns.txt").body, "200\n");
}

TEST_F(ProjectServerTest, AReportWaitsForTheWriterOfANewDatabase)
{
    // Another report is making the database (still without its write-ahead log) and holds the write lock for a
    // second: this report waits for it and is counted, it is not turned away as "database is locked".
    std::string database = root + "/server/data/runs.sqlite";
    fs::create_directories(root + "/server/data");
    ChildProcess writer({"php", "-r",
                         "$db = new PDO('sqlite:' . $argv[1], null, null, [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);"
                         "$db->exec('CREATE TABLE IF NOT EXISTS runs (product TEXT PRIMARY KEY, count INTEGER NOT NULL)');"
                         "$db->exec('BEGIN IMMEDIATE'); echo \"held\\n\"; usleep(1000000); $db->exec('COMMIT');",
                         database});
    ASSERT_EQ(writer.readLine(10000), "held");
    Answer a = ask(HTTP_POST, "/projects/run.php", "product=CRV&version=&username=ann");
    EXPECT_EQ(a.status, "200");
    EXPECT_EQ(a.body, "1\n");
    EXPECT_EQ(writer.wait(), 0);
}

TEST_F(ProjectServerTest, BadInputIsRefusedAndCountsNothing)
{
    ASSERT_EQ(ask(HTTP_POST, "/projects/run.php", "product=CRV").body, "1\n");
    struct Case { const char *name; int64_t method; std::string data; const char *status; };
    const Case cases[] = {
        {"a plain request", HTTP_GET, "", "405"},
        {"another method", HTTP_PUT, "product=CRV", "405"},
        {"an empty form", HTTP_POST, "", "400"},
        {"no product", HTTP_POST, "version=&username=ann", "400"},
        {"an empty product", HTTP_POST, "product=&version=", "400"},
        {"another product", HTTP_POST, "product=XYZ&version=&username=ann", "400"},
        {"a product that is a path", HTTP_POST, "product=..%2F..%2Fdata%2Fruns.sqlite", "400"},
        {"a product in lower case", HTTP_POST, "product=crv", "400"},
        {"a list for a product", HTTP_POST, "product[]=CRV", "400"},
        {"a list for a name", HTTP_POST, "product=CRV&username[x]=ann", "400"},
        {"a line break in a name", HTTP_POST, "product=CRV&username=ann%0Abob", "400"},
        {"a zero byte in a version", HTTP_POST, "product=CRV&version=1%00", "400"},
        {"a name that is not UTF-8", HTTP_POST, "product=CRV&username=%FF%FE", "400"},
        {"an overlong name", HTTP_POST, "product=CRV&username=" + std::string(1025, 'a'), "400"},
        {"a body larger than PHP takes", HTTP_POST, "product=CRV&username=" + std::string(9 << 20, 'a'), "400"},
    };
    for (const Case &c : cases) {
        Answer a = ask(c.method, "/projects/run.php", c.data);
        EXPECT_EQ(a.status, c.status) << c.name << ": " << a.body;
        EXPECT_EQ(a.body.find('<'), std::string::npos) << c.name << ": a page, not words: " << a.body;
        EXPECT_EQ(a.body.find("PHP"), std::string::npos) << c.name << ": " << a.body;
        EXPECT_EQ(a.body.rfind("Not counted: ", 0) == 0 || a.body.rfind("Runs are", 0) == 0, true) << a.body;
    }
    EXPECT_EQ(countFile(), "1\n");
    EXPECT_EQ(ask(HTTP_POST, "/projects/run.php", "product=CRV&version=&username=ann%20lee").body, "2\n");
    EXPECT_EQ(ask(HTTP_GET, "/projects/../lib/run_counter.php").status, "404");
    EXPECT_EQ(ask(HTTP_GET, "/config.php").status, "404");
}

TEST_F(ProjectServerTest, SetUpWritesACountFileBeforeTheFirstRun)
{
    const std::string server = root + "/server";
    ASSERT_EQ(runShell("cd " + shellQuote(server) + " && php setup.php > /dev/null"), 0);
    EXPECT_EQ(ask(HTTP_GET, "/projects/CRVruns.txt").body, "0\n");
    ask(HTTP_POST, "/projects/run.php", "product=CRV");
    ASSERT_EQ(runShell("cd " + shellQuote(server) + " && php setup.php > /dev/null"), 0);
    EXPECT_EQ(ask(HTTP_GET, "/projects/CRVruns.txt").body, "1\n");
}

// Publishing a release: the archive and its signature are put in place first and the version text last, so that
// a game is never offered a version whose files are not all there; what the server then gives out is the very
// archive the publisher signed, which the update's own check accepts.
class PublishReleaseTest : public ProjectServerTest {
protected:
    void SetUp() override
    {
        ProjectServerTest::SetUp();
        ASSERT_TRUE(update_make_key_pair(publicKey, secretKey));
        publicRoot = root + "/server/public";
        archive = root + "/CRVLinux.zip";
    }
    // The release TAG made and signed in the publisher's folder.
    std::string makeRelease(const std::string &tag)
    {
        const std::string zip = makeZip(releaseItems(tag));
        EXPECT_TRUE(writeWholeFile(archive, zip));
        EXPECT_TRUE(writeWholeFile(archive + ".sig", update_sign({zip.begin(), zip.end()}, secretKey) + "\n"));
        return zip;
    }
    int publish(const std::string &version)
    {
        return runShell(shellQuote(std::string(CRV_SOURCE_DIR) + "/server/publish-release.sh") + " " +
                        shellQuote(version) + " " + shellQuote(archive) + " " + shellQuote(publicRoot) +
                        " > /dev/null 2>&1");
    }
    // The archive that the server gives out now, fetched as the game fetches an update.
    std::string served()
    {
        const std::string downloaded = root + "/downloaded.zip";
        fs::remove(downloaded);
        downloadFile(base + "/softs/CRVLinux.zip", downloaded);
        return readWholeFile(downloaded);
    }
    // Whether the archive and signature that the server gives out now are a release the update's check accepts.
    bool servedReleaseIsGenuine(std::string &why)
    {
        const std::string downloaded = root + "/downloaded.zip";
        fs::remove(downloaded + ".sig");
        if (served().empty() || downloadFile(base + "/softs/CRVLinux.zip.sig", downloaded + ".sig") != 1) {
            why = "the archive or its signature could not be downloaded";
            return false;
        }
        UpdateArchive loaded;
        return update_archive_load(downloaded, downloaded + ".sig", publicKey, loaded, why);
    }
    std::vector<std::string> leftovers()
    {
        std::vector<std::string> found;
        for (const auto &e : fs::recursive_directory_iterator(publicRoot))
            if (e.path().string().find(".publishing") != std::string::npos)
                found.push_back(e.path().string());
        return found;
    }

    std::string publicKey, secretKey, publicRoot, archive;
};

TEST_F(PublishReleaseTest, APublishedReleaseIsOfferedAndServedAsSigned)
{
    EXPECT_EQ(ask(HTTP_GET, "/projects/CRVversion.txt").status, "404");
    const std::string zip = makeRelease("1.2.0");
    ASSERT_EQ(publish("1.2.0"), 0);
    Answer version = ask(HTTP_GET, "/projects/CRVversion.txt");
    EXPECT_EQ(version.status, "200");
    EXPECT_EQ(version.body, "1.2.0");
    EXPECT_EQ(served(), zip);
    std::string why;
    EXPECT_TRUE(servedReleaseIsGenuine(why)) << why;
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // The next release replaces the one before, all three files.
    const std::string next = makeRelease("1.3.0");
    ASSERT_EQ(publish("1.3.0"), 0);
    EXPECT_EQ(ask(HTTP_GET, "/projects/CRVversion.txt").body, "1.3.0");
    EXPECT_EQ(served(), next);
    EXPECT_TRUE(servedReleaseIsGenuine(why)) << why;
}

TEST_F(PublishReleaseTest, AReleaseThatCannotBePublishedWholeIsNotOffered)
{
    const std::string sigOnServer = publicRoot + "/softs/CRVLinux.zip.sig";
    struct Case {
        const char *what;
        std::string version;
        std::function<void()> spoil;   // what goes wrong with release 1.3.0 or with the server's folder
        bool archiveUntouched;         // refused before anything was copied
    };
    const std::vector<Case> cases = {
        {"no signature beside the archive", "1.3.0", [&] { fs::remove(archive + ".sig"); }, true},
        {"an empty version text", "", [] {}, true},
        // A folder that is not empty stands where the signature goes: moving the file onto it fails, even for root.
        {"the signature cannot take its place", "1.3.0",
         [&] {
             fs::remove(sigOnServer);
             fs::create_directories(sigOnServer + "/in-the-way");
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string current = makeRelease("1.2.0");
        ASSERT_EQ(publish("1.2.0"), 0);
        makeRelease("1.3.0");
        c.spoil();
        EXPECT_NE(publish(c.version), 0);
        EXPECT_EQ(ask(HTTP_GET, "/projects/CRVversion.txt").body, "1.2.0");
        if (c.archiveUntouched) {
            EXPECT_EQ(served(), current);
        }
        fs::remove_all(sigOnServer);
    }
}

} // namespace
