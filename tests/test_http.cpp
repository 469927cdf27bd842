// The HTTP layer against servers on the loopback interface: what a request sends, what the caller reads back,
// redirects, timeouts, large and odd bodies, downloads, and HTTPS with a certificate authority of the test's own.
#include "runtime/http.h"
#include "runtime/http_testing.h"
#include "support/child_process.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string userAgent = "Mozilla/5.0 Gecko/41.0 Firefox/41.0";

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHttpTimeouts(5000, 20000);   // a broken test ends, it does not hang
        folder = makeTempFolder("crv-http");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        setHttpTimeouts(-1, -1);
        http_use_ca_file("");
        http_set_largest_body(0);
        removeTree(folder);
    }

    // One whole request: status, body and whether finishHttp called it a success.
    struct Answer {
        std::string status, body, error;
        int64_t finished;
    };
    static Answer fetch(int64_t method, const std::string &url, const std::string &data = "")
    {
        int64_t r = httpRequest(method, url, data);
        EXPECT_NE(r, 0);
        Answer a{httpInfo(r, HTTP_INFO_STATUS), httpInfo(r, HTTP_INFO_BODY), httpInfo(r, HTTP_INFO_ERROR), 0};
        a.finished = finishHttp(r);
        return a;
    }

    TestHttpServer server;
    std::string folder;
};

TEST_F(HttpTest, GetSendsNoBodyAndTheUserAgentAndReadsStatusAndBody)
{
    server.answer("/projects/CRVversion.txt", 200, "1.1.1");
    int64_t r = httpRequest(HTTP_GET, server.url("/projects/CRVversion.txt"), "");
    ASSERT_NE(r, 0);
    EXPECT_EQ(httpInfo(r, HTTP_INFO_STATUS), "200");
    EXPECT_EQ(httpInfo(r, HTTP_INFO_BODY), "1.1.1");
    EXPECT_EQ(httpInfo(r, HTTP_INFO_ERROR), "");
    EXPECT_EQ(httpInfo(r, HTTP_INFO_HEADERS).rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << httpInfo(r, HTTP_INFO_HEADERS);
    EXPECT_NE(httpInfo(r, HTTP_INFO_HEADERS).find("Content-Length: 5\r\n"), std::string::npos);
    EXPECT_EQ(httpInfo(r, 4), "");   // no such part
    EXPECT_EQ(finishHttp(r), 1);
    EXPECT_EQ(finishHttp(r), 0);     // released: the number names nothing any more
    EXPECT_EQ(httpInfo(r, HTTP_INFO_BODY), "");

    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].path, "/projects/CRVversion.txt");
    EXPECT_EQ(got[0].header("User-Agent"), userAgent);
    EXPECT_EQ(got[0].body, "");
    EXPECT_EQ(got[0].header("Content-Length"), "");
    EXPECT_EQ(got[0].header("Cookie"), "");
}

TEST_F(HttpTest, APostSendsTheDataByteForByteAsAForm)
{
    server.answer("/projects/run.php", 200, "17\n");
    const std::string data = "product=CRV&version=&username=Ann Lee \xC3\xA9";
    Answer a = fetch(HTTP_POST, server.url("/projects/run.php"), data);
    EXPECT_EQ(a.status, "200");
    EXPECT_EQ(a.body, "17\n");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].body, data);
    EXPECT_EQ(got[0].header("Content-Length"), std::to_string(data.size()));
    EXPECT_EQ(got[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got[0].header("User-Agent"), userAgent);
}

// libcurl reads the body of a post without data from the standard input unless it is told the body is empty.
TEST_F(HttpTest, APostWithoutDataSendsAnEmptyBodyAndReadsNothingFromTheStandardInput)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "stolen", 6), 6);
    close(fds[1]);
    int savedStdin = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    server.answer("/p", 200, "ok");
    Answer a = fetch(HTTP_POST, server.url("/p"), "");
    dup2(savedStdin, 0);
    close(savedStdin);
    EXPECT_EQ(a.status, "200");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].body, "");
    EXPECT_EQ(got[0].header("Content-Length"), "0");
    EXPECT_EQ(got[0].header("Transfer-Encoding"), "");   // not a body of unknown length, read from elsewhere
}

TEST_F(HttpTest, EachMethodSendsItsWord)
{
    struct Case { int64_t method; const char *word; };
    const Case cases[] = {{HTTP_GET, "GET"}, {HTTP_POST, "POST"}, {HTTP_PUT, "PUT"}, {HTTP_PATCH, "PATCH"},
                          {HTTP_DELETE, "DELETE"}, {7, "GET"}, {-1, "GET"}};
    server.answer("/m", 200, "m");
    for (const Case &c : cases)
        EXPECT_EQ(fetch(c.method, server.url("/m"), "a=1").status, "200") << c.word;
    auto got = server.requests();
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].method, cases[i].word) << "method " << cases[i].method;
        EXPECT_EQ(got[i].body, "a=1") << cases[i].word;
    }
}

TEST_F(HttpTest, RedirectsAreFollowedButNotInCirclesNorOutOfTheWeb)
{
    TestAnswer moved;
    moved.status = 302;
    moved.headers = "Location: /softs/new.txt\r\n";
    server.answer("/softs/old.txt", moved);
    server.answer("/softs/new.txt", 200, "moved here");
    Answer a = fetch(HTTP_GET, server.url("/softs/old.txt"));
    EXPECT_EQ(a.status, "200");
    EXPECT_EQ(a.body, "moved here");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].path, "/softs/new.txt");
    EXPECT_EQ(got[1].header("User-Agent"), userAgent);

    TestAnswer circle;
    circle.status = 301;
    circle.headers = "Location: /circle\r\n";
    server.answer("/circle", circle);
    a = fetch(HTTP_GET, server.url("/circle"));
    EXPECT_EQ(a.status, "0");
    EXPECT_EQ(a.finished, 0);
    EXPECT_NE(a.error, "");
    EXPECT_LE(server.requests().size(), 2u + 11u);   // the first request and ten redirects at most

    TestAnswer toFile;
    toFile.status = 302;
    toFile.headers = "Location: file:///etc/passwd\r\n";
    server.answer("/to-file", toFile);
    a = fetch(HTTP_GET, server.url("/to-file"));
    EXPECT_EQ(a.status, "0");
    EXPECT_EQ(a.body, "");
}

TEST_F(HttpTest, AnUnreachableServerGivesStatusZeroAndAnEmptyBody)
{
    Answer a = fetch(HTTP_GET, "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/projects/x.txt");
    EXPECT_EQ(a.status, "0");
    EXPECT_EQ(a.body, "");
    EXPECT_NE(a.error, "");
    EXPECT_EQ(a.finished, 0);
    Answer bad = fetch(HTTP_GET, "this is no address");
    EXPECT_EQ(bad.status, "0");
    EXPECT_EQ(httpRequest(HTTP_GET, "", ""), 0);   // no URL, no request
    EXPECT_EQ(httpInfo(0, HTTP_INFO_STATUS), "");
    EXPECT_EQ(finishHttp(0), 0);
}

// The timeouts hold for every later request of the thread that set them, and for no other thread.
TEST_F(HttpTest, AServerThatNeverAnswersIsGivenUpAtTheThreadsTimeout)
{
    SilentListener silent;
    setHttpTimeouts(2000, 300);
    for (int i = 0; i < 2; ++i) {
        Answer a = fetch(HTTP_GET, silent.url("/projects/CRVversion.txt"));
        EXPECT_EQ(a.status, "0") << "request " << i;
        EXPECT_EQ(a.body, "");
        EXPECT_NE(a.error, "");
    }
    EXPECT_EQ(silent.knocks(), 2);

    TestAnswer hanging;
    hanging.hang = true;
    server.answer("/hang", hanging);
    EXPECT_EQ(fetch(HTTP_GET, server.url("/hang")).status, "0");

    TestAnswer slow;
    slow.body = "slow";
    slow.delayMs = 500;
    server.answer("/slow", slow);
    EXPECT_EQ(fetch(HTTP_GET, server.url("/slow")).status, "0");
    // Another thread has its own settings: its total time has no limit, so the slow answer arrives in full.
    std::string otherThread;
    std::thread([&] {
        int64_t r = httpRequest(HTTP_GET, server.url("/slow"), "");
        otherThread = httpInfo(r, HTTP_INFO_STATUS) + " " + httpInfo(r, HTTP_INFO_BODY);
        finishHttp(r);
    }).join();
    EXPECT_EQ(otherThread, "200 slow");

    setHttpTimeouts(-1, -1);   // back to the defaults: no limit on the whole transfer
    EXPECT_EQ(fetch(HTTP_GET, server.url("/slow")).body, "slow");
}

// A server that takes the connection and then says nothing at all is given up once the transfer has stalled, even
// with no time limit on the whole transfer (as the run report at start-up has none).
TEST_F(HttpTest, AStalledTransferIsGivenUpEvenWithoutATimeLimit)
{
    http_set_stall_limit(1);
    setHttpTimeouts(-1, -1);
    TestAnswer hanging;
    hanging.hang = true;
    server.answer("/hang", hanging);
    auto answer = std::async(std::launch::async, [&] { return fetch(HTTP_GET, server.url("/hang")); });
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the transfer never ended";
        std::_Exit(1);   // the stuck transfer would hold the test program for ever
    }
    Answer a = answer.get();
    EXPECT_EQ(a.status, "0");
    EXPECT_EQ(a.body, "");
    http_set_stall_limit(0);
}

TEST_F(HttpTest, BodiesComeBackWholeUpToTheirFirstZeroByteAsValidText)
{
    std::string big(4 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + (i * 7 + i / 4096) % 26);
    struct Case { const char *name; std::string sent, read; };
    const Case cases[] = {
        {"trailing line break", "42\n", "42\n"},
        {"carriage return and line feed", "1.1.1\r\n", "1.1.1\r\n"},
        {"byte order mark", "\xEF\xBB\xBF" "1.1.1", "\xEF\xBB\xBF" "1.1.1"},
        {"empty", "", ""},
        {"zero byte", std::string("12\0 34", 6), "12"},
        {"not UTF-8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"4 MiB", big, big},
    };
    for (const Case &c : cases) {
        server.answer("/body", 200, c.sent);
        Answer a = fetch(HTTP_GET, server.url("/body"));
        EXPECT_EQ(a.status, "200") << c.name;
        EXPECT_TRUE(a.body == c.read) << c.name << ": " << a.body.size() << " bytes, wanted " << c.read.size();
        EXPECT_EQ(a.finished, 1) << c.name;
    }
}

TEST_F(HttpTest, AnErrorStatusIsAnAnswerForARequest)
{
    Answer a = fetch(HTTP_GET, server.url("/missing"));
    EXPECT_EQ(a.status, "404");
    EXPECT_NE(a.body.find("404"), std::string::npos);
    EXPECT_EQ(a.finished, 1);
}

// A server that never stops sending fails the transfer at the size limit instead of filling memory or the disk.
TEST_F(HttpTest, AnEndlessBodyFailsAtTheSizeLimit)
{
    http_set_largest_body(1 << 20);
    setHttpTimeouts(5000, 3000);   // only a broken limit makes the time run out
    TestAnswer endless;
    endless.endless = true;
    server.answer("/endless", endless);
    Answer a = fetch(HTTP_GET, server.url("/endless"));
    EXPECT_EQ(a.status, "0");
    EXPECT_EQ(a.body, "");
    EXPECT_EQ(a.finished, 0);
    EXPECT_EQ(a.error.find("timed out"), std::string::npos) << a.error;
    const std::string file = folder + "/endless.bin";
    EXPECT_EQ(downloadFile(server.url("/endless"), file), 0);
    EXPECT_FALSE(access(file.c_str(), F_OK) == 0);
}

TEST_F(HttpTest, ADownloadSavesTheAnswerIntoTheFile)
{
    std::string archive(300000, '\0');
    for (size_t i = 0; i < archive.size(); ++i)
        archive[i] = char(i * 131 % 251);
    server.answer("/softs/CRVLinux.zip", 200, archive);
    const std::string file = folder + "/CRVLinux.zip";
    ASSERT_TRUE(writeWholeFile(file, "an older, longer file that is replaced" + std::string(400000, 'x')));
    EXPECT_EQ(downloadFile(server.url("/softs/CRVLinux.zip"), file), 1);
    EXPECT_TRUE(readWholeFile(file) == archive);
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header("User-Agent"), userAgent);
}

// An error page is not the file asked for: the updater must never be handed one.
TEST_F(HttpTest, ADownloadThatFailsLeavesNoFile)
{
    TestAnswer moved;
    moved.status = 302;
    moved.headers = "Location: /gone\r\n";
    server.answer("/moved", moved);
    server.answer("/broken", 500, "<html>Internal Server Error</html>");
    struct Case { const char *name; std::string url; };
    const Case cases[] = {
        {"404", server.url("/softs/CRVLinux.zip")},
        {"500", server.url("/broken")},
        {"redirect to a 404", server.url("/moved")},
        {"unreachable", "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/softs/CRVLinux.zip"},
    };
    for (const Case &c : cases) {
        const std::string file = folder + "/CRVLinux.zip";
        ASSERT_TRUE(writeWholeFile(file, "old"));
        EXPECT_EQ(downloadFile(c.url, file), 0) << c.name;
        EXPECT_FALSE(access(file.c_str(), F_OK) == 0) << c.name << ": the file is still there";
    }
}

TEST_F(HttpTest, ADownloadToAFileThatCannotBeCreatedContactsNobody)
{
    SilentListener silent;
    EXPECT_EQ(downloadFile(silent.url("/softs/CRVLinux.zip"), folder + "/no such folder/CRVLinux.zip"), 0);
    EXPECT_EQ(downloadFile(silent.url("/softs/CRVLinux.zip"), ""), 0);
    // A link in the file's place (planted in a shared folder) is not written through.
    const std::string precious = folder + "/precious.txt";
    ASSERT_TRUE(writeWholeFile(precious, "the player's own file\n"));
    ASSERT_EQ(symlink(precious.c_str(), (folder + "/CRVLinux.zip").c_str()), 0);
    EXPECT_EQ(downloadFile(silent.url("/softs/CRVLinux.zip"), folder + "/CRVLinux.zip"), 0);
    EXPECT_EQ(readWholeFile(precious), "the player's own file\n");
    EXPECT_EQ(silent.knocks(), 0);
    EXPECT_EQ(downloadFile("", folder + "/x"), 0);
}

// Environment variables set for one test and put back as they were afterwards, even when the test fails.
class EnvironmentChange {
public:
    ~EnvironmentChange()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }
    void set(const std::string &name, const char *value)   // nullptr removes the variable
    {
        const char *old = std::getenv(name.c_str());
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    struct Saved { std::string name, value; bool had; };
    std::vector<Saved> saved_;
};

// The game talks to its server directly: a proxy named in the environment (here one where nothing listens) is not
// used, for requests and downloads alike.
TEST_F(HttpTest, AProxyNamedInTheEnvironmentIsNotUsed)
{
    const std::string proxy = "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
    EnvironmentChange environment;
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.set(name, proxy.c_str());
    for (const char *name : {"no_proxy", "NO_PROXY"})   // nothing is exempt from the proxy
        environment.set(name, nullptr);

    server.answer("/projects/CRVversion.txt", 200, "1.1.1");
    Answer a = fetch(HTTP_GET, server.url("/projects/CRVversion.txt"));
    EXPECT_EQ(a.status, "200") << a.error;
    EXPECT_EQ(a.body, "1.1.1");
    EXPECT_EQ(a.finished, 1);
    server.answer("/softs/CRVLinux.zip", 200, "the archive");
    const std::string file = folder + "/CRVLinux.zip";
    EXPECT_EQ(downloadFile(server.url("/softs/CRVLinux.zip"), file), 1);
    EXPECT_EQ(readWholeFile(file), "the archive");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].path, "/projects/CRVversion.txt");
    EXPECT_EQ(got[1].path, "/softs/CRVLinux.zip");
}

// HTTPS: a certificate signed by a trusted authority is accepted; a self-signed one, one signed by an authority the
// system does not know, or one for another name, is refused, and the error says which (libcurl's words).
class HttpsTest : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        const std::string f = shellQuote(folder);
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string quiet = " >/dev/null 2>&1";
        ASSERT_EQ(runShell("cd " + f + " && mkdir www && printf 'secure 1.1.1\\n' > www/CRVversion.txt"), 0);
        ASSERT_EQ(runShell("cd " + f + " && openssl req -x509" + ec + " -keyout ca.key -out ca.pem -days 2"
                           " -subj '/CN=Corvanta test authority' -addext basicConstraints=critical,CA:TRUE"
                           " -addext keyUsage=critical,keyCertSign,cRLSign" + quiet), 0);
        ASSERT_EQ(runShell("cd " + f + " && openssl req" + ec + " -keyout server.key -out server.csr"
                           " -subj /CN=127.0.0.1" + quiet), 0);
        ASSERT_EQ(runShell("cd " + f + " && printf 'subjectAltName=IP:127.0.0.1\\n"
                           "extendedKeyUsage=serverAuth\\n' > ext.cnf && openssl x509 -req -in server.csr -CA ca.pem"
                           " -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext.cnf" + quiet), 0);
        ASSERT_EQ(runShell("cd " + f + " && openssl req -x509" + ec + " -keyout self.key -out self.pem -days 2"
                           " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1" + quiet), 0);
    }

    // An HTTPS server for the folder's www/ with the given certificate; its base URL, "" when it did not start.
    std::string startServer(std::unique_ptr<ChildProcess> &server, const std::string &cert, const std::string &key)
    {
        server = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/bin/python3", std::string(CRV_SOURCE_DIR) + "/tests/support/https_server.py", folder + "/" + cert,
            folder + "/" + key, folder + "/www"});
        std::string port = server->readLine(10000);
        return port.empty() ? "" : "https://127.0.0.1:" + port;
    }
};

TEST_F(HttpsTest, ACertificateOfATrustedAuthorityIsAcceptedAndOthersAreRefused)
{
    std::unique_ptr<ChildProcess> good, self;
    const std::string goodBase = startServer(good, "server.pem", "server.key");
    const std::string selfBase = startServer(self, "self.pem", "self.key");
    ASSERT_NE(goodBase, "");
    ASSERT_NE(selfBase, "");

    // The system's authorities do not know the test's own.
    Answer a = fetch(HTTP_GET, goodBase + "/CRVversion.txt");
    EXPECT_EQ(a.status, "0");
    EXPECT_EQ(a.body, "");
    EXPECT_NE(a.error.find("SSL certificate problem: unable to get local issuer certificate"), std::string::npos)
        << a.error;
    EXPECT_EQ(downloadFile(goodBase + "/CRVversion.txt", folder + "/v.txt"), 0);

    http_use_ca_file(folder + "/ca.pem");
    a = fetch(HTTP_GET, goodBase + "/CRVversion.txt");
    EXPECT_EQ(a.status, "200") << a.error;
    EXPECT_EQ(a.body, "secure 1.1.1\n");
    EXPECT_EQ(downloadFile(goodBase + "/CRVversion.txt", folder + "/v.txt"), 1);
    EXPECT_EQ(readWholeFile(folder + "/v.txt"), "secure 1.1.1\n");
    // The right name, no authority behind it.
    a = fetch(HTTP_GET, selfBase + "/CRVversion.txt");
    EXPECT_EQ(a.status, "0");
    EXPECT_NE(a.error.find("SSL certificate problem: self-signed certificate"), std::string::npos) << a.error;
    EXPECT_EQ(downloadFile(selfBase + "/CRVversion.txt", folder + "/v.txt"), 0);
    // A trusted certificate for another name.
    a = fetch(HTTP_GET, "https://localhost:" + goodBase.substr(goodBase.rfind(':') + 1) + "/CRVversion.txt");
    EXPECT_EQ(a.status, "0");
    EXPECT_NE(a.error.find("no alternative certificate subject name matches"), std::string::npos) << a.error;

    // The self-signed server answers once its own certificate is trusted: what refused it was the certificate.
    http_use_ca_file(folder + "/self.pem");
    a = fetch(HTTP_GET, selfBase + "/CRVversion.txt");
    EXPECT_EQ(a.status, "200") << a.error;
    EXPECT_EQ(a.body, "secure 1.1.1\n");
}

} // namespace
