// Run reporting: what the game tells the project server at start-up, and the run count it reads from the answer.
// Also the numeric reading of a text that the answer goes through.
#include "progtools/parse_integer.h"
#include "runtime/files.h"
#include "runtime/http.h"
#include "structs/game_state.h"
#include "support/child_process.h"
#include "support/test_http_server.h"
#include "web/project_server.h"
#include "web/run_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <pwd.h>
#include <regex>
#include <unistd.h>

namespace {

// The int64_t limits that parseInteger clamps to when a decimal, hexadecimal or binary text
// overflows, as the last cases show: one past the largest value, a far longer number, and an
// all-ones hexadecimal or binary text all read as the limit.
constexpr int64_t largest = std::numeric_limits<int64_t>::max();
constexpr int64_t smallest = std::numeric_limits<int64_t>::min();

// Each case pairs a text with the value expected. Blanks and tabs are skipped, a sign may come
// next, "$" starts hexadecimal and "%" binary, and reading stops at the first character that is
// not a digit of that base. So "%102" reads binary 10, which is 2, and "1.5" reads 1. A text with
// no digit where one is due reads 0.
TEST(ParseInteger, ReadsTheLeadingNumberOfAText)
{
    struct Case { const char *text; int64_t value; };
    const Case cases[] = {
        {"42", 42},
        {"42\n", 42},
        {"  \t42 runs", 42},
        {"0042", 42},
        {"12 34", 12},
        {"1.5", 1},
        {"-17abc", -17},
        {"+5", 5},
        {"$ff", 255},
        {"$FFx", 255},
        {"-$10", -16},
        {"%101", 5},
        {"%102", 2},
        {"%", 0},
        {"$", 0},
        {"$g", 0},
        {"-", 0},
        {"- 5", 0},       // nothing may stand between the sign and the digits
        {"\n42", 0},      // only blanks and tabs are skipped
        {"letters", 0},
        {"", 0},
        {"9223372036854775807", largest},
        {"9223372036854775808", largest},
        {"99999999999999999999999", largest},
        {"-9223372036854775808", smallest},
        {"-99999999999999999999999", smallest},
        {"$7FFFFFFFFFFFFFFF", largest},
        {"$FFFFFFFFFFFFFFFF", largest},
        {"%111111111111111111111111111111111111111111111111111111111111111111", largest},
    };
    // The text is printed between quotes with a failure, so an empty case or one with blanks can
    // be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(parseInteger(c.text), c.value) << '"' << c.text << '"';
}

// Each test talks to a local TestHttpServer, named through CRV_SERVER_URL, under a known log-on
// name.
class RunReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short HTTP timeouts keep a request to a port with no listener from stalling a test;
        // TearDown passes -1 for both afterwards.
        setHttpTimeouts(2000, 5000);
        useServer(server.base());
        // With LOGNAME set and USER removed, the reported username is "ann" whatever account runs
        // the tests, since LOGNAME is read before USER.
        setenv("LOGNAME", "ann", 1);
        unsetenv("USER");
        // runs holds the count that reportRun stores; -1 is a value no case expects, so a test can
        // see whether it was written.
        runs = -1;
    }
    void TearDown() override
    {
        // Undoing the environment changes lets later tests see the server and user name that the
        // build and the account give.
        unsetenv("CRV_SERVER_URL");
        unsetenv("LOGNAME");
        setHttpTimeouts(-1, -1);
    }
    // reportRun and web_server_url read the server from this variable at call time, which the
    // tests that change it between calls rely on.
    static void useServer(const std::string &url) { setenv("CRV_SERVER_URL", url.c_str(), 1); }

    TestHttpServer server;
};

// runs receives the leading number of the answer's body whatever the status, so a 404 page reads 0
// and "13" sent with 500 reads 13.
TEST_F(RunReportTest, TheRunIsPostedAndTheAnswerIsTheRunCount)
{
    struct Case { const char *name; int status; std::string body; int64_t runs; };
    const Case cases[] = {
        {"a count and a line break", 200, "42\n", 42},
        {"a count", 200, "7", 7},
        {"a count with words after it", 200, "  1234 runs so far", 1234},
        {"letters only", 200, "many", 0},
        {"an empty answer", 200, "", 0},
        {"an error page", 404, "<html>404</html>", 0},
        {"a count with an error status", 500, "13", 13},   // the status is not looked at
    };
    for (const Case &c : cases) {
        // The answer is replaced before each report, so every call sees only its own case's body.
        server.answer("/projects/run.php", c.status, c.body);
        runs = -1;
        // An empty version is still sent, as an empty field, as the expected body shows.
        reportRun("CRV", "");
        EXPECT_EQ(runs, c.runs) << c.name;
    }
    // Every case posts once, so there are as many requests as cases; only the first is checked in
    // detail.
    auto got = server.requests();
    ASSERT_EQ(got.size(), std::size(cases));
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/projects/run.php");
    // The fields come in the order product, version, username, and the body is form-encoded.
    EXPECT_EQ(got[0].body, "product=CRV&version=&username=ann");
    EXPECT_EQ(got[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

// A name with "&", "=", "+" or "%" in it would otherwise add fields or change the ones after it.
TEST_F(RunReportTest, EachFieldIsPercentEncodedSoThatItStaysOneField)
{
    server.answer("/projects/run.php", 200, "1");
    struct Case { const char *name, *version, *body; };
    // Letters, digits, "_", "-", "." and "~" pass as they are; every other byte, each byte of a
    // UTF-8 character included, becomes "%" and two capital hex digits, and a space becomes %20
    // rather than "+".
    const Case cases[] = {
        {"Ann_Lee-2.0~", "1.1.1", "product=CRV&version=1.1.1&username=Ann_Lee-2.0~"},
        {"ann&version=9", "", "product=CRV&version=&username=ann%26version%3D9"},
        {"a b+c%d", "", "product=CRV&version=&username=a%20b%2Bc%25d"},
        {"J\xC3\xBCrgen", "", "product=CRV&version=&username=J%C3%BCrgen"},
        {"x", "1.1 beta&x=1", "product=CRV&version=1.1%20beta%26x%3D1&username=x"},
    };
    for (const Case &c : cases) {
        // The name reaches the body through LOGNAME, which is read as the user name.
        setenv("LOGNAME", c.name, 1);
        reportRun("CRV", c.version);
    }
    auto got = server.requests();
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].body, cases[i].body) << cases[i].name;
}

// Developer names are matched whatever their letter case, but only whole: "tovik2", "aldea" and
// "alde." post as usual. A developer's report sends no run; it GETs the count from
// /projects/CRVruns.txt instead.
TEST_F(RunReportTest, TheDevelopersAccountsOnlyReadTheCount)
{
    // The two paths answer with different counts, so the value in runs shows which one was asked.
    server.answer("/projects/run.php", 200, "500");
    server.answer("/projects/CRVruns.txt", 200, "77\n");
    struct Case { const char *name; bool developer; int64_t runs; };
    const Case cases[] = {
        {"tovik", true, 77}, {"Tovik", true, 77}, {"ALDE", true, 77}, {"alde", true, 77},
        {"tovik2", false, 500}, {"aldea", false, 500}, {"alde.", false, 500},
    };
    for (const Case &c : cases) {
        setenv("LOGNAME", c.name, 1);
        // Counting the requests before and after shows that each report makes exactly one request.
        size_t before = server.requests().size();
        runs = -1;
        reportRun("CRV", "");
        EXPECT_EQ(runs, c.runs) << '"' << c.name << '"';
        auto got = server.requests();
        ASSERT_EQ(got.size(), before + 1) << c.name;
        EXPECT_EQ(got.back().method, c.developer ? "GET" : "POST") << c.name;
        EXPECT_EQ(got.back().path, c.developer ? "/projects/CRVruns.txt" : "/projects/run.php") << c.name;
        // A developer's GET carries no body; the other names need no encoding, so they appear in
        // the body as they are.
        EXPECT_EQ(got.back().body, c.developer ? "" : "product=CRV&version=&username=" + std::string(c.name));
    }
}

TEST_F(RunReportTest, WithoutAServerNothingIsAskedAndTheCountStays)
{
    // The server answers, so any request made here would be seen in connections() below.
    server.answer("/projects/run.php", 200, "42");
    runs = 0;
    // With an empty server setting, reportRun connects to nothing and leaves runs at 0 as it was.
    useServer("");
    reportRun("CRV", "");
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(server.connections(), 0);

    // A loopback port with nothing listening: the request fails, and runs is set to 0 rather than
    // left at -1.
    useServer("http://127.0.0.1:" + std::to_string(closedLoopbackPort()));
    runs = -1;
    reportRun("CRV", "");
    EXPECT_EQ(runs, 0);   // no answer reads as no runs

    // The slash at the end of the base is dropped before "/projects/run.php" is added, so the path
    // has no double slash; this is the only request the test server receives.
    useServer(server.base() + "/");   // a base with a slash at its end
    reportRun("CRV", "");
    EXPECT_EQ(runs, 42);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/projects/run.php");
}

// A game built as it comes names no server, so it makes no request at all: the build setting's default, where the
// build declares it, is empty.
TEST(ServerSetting, AGameBuiltAsItComesNamesNoServer)
{
    const std::string build = readWholeFile(std::string(CRV_SOURCE_DIR) + "/CMakeLists.txt");
    // Matches set(CRV_SERVER_URL "<value>" CACHE STRING and captures the quoted default. Any other
    // form of declaration fails the assertion rather than letting the test pass.
    const std::regex declaration(R"re(\bset\(CRV_SERVER_URL\s+"([^"]*)"\s+CACHE\s+STRING)re");
    std::smatch declared;
    ASSERT_TRUE(std::regex_search(build, declared, declaration))
        << "the build no longer declares CRV_SERVER_URL as this test reads it";
    EXPECT_EQ(declared[1].str(), "") << "a game built as it comes would contact this server";
}

TEST_F(RunReportTest, TheServerIsTheBuildSettingUnlessTheEnvironmentNamesOne)
{
    // This build's setting, as its cache holds it (a distributor's build may name a server).
    const std::string cache = readWholeFile(std::string(CRV_BINARY_DIR) + "/CMakeCache.txt");
    std::smatch setting;
    // A cache line has the form NAME:TYPE=value; group 2 is the value, up to the end of the line.
    ASSERT_TRUE(std::regex_search(cache, setting, std::regex(R"((^|\n)CRV_SERVER_URL:STRING=([^\n]*))")));
    std::string built = setting[2].str();
    // web_server_url drops every trailing slash, so the expected value is trimmed the same way;
    // the "//" below loses both slashes.
    while (!built.empty() && built.back() == '/')
        built.pop_back();
    // With the variable unset, the build's setting is the server.
    unsetenv("CRV_SERVER_URL");
    EXPECT_EQ(web_server_url(), built);
    useServer("https://games.example.org:8443//");
    EXPECT_EQ(web_server_url(), "https://games.example.org:8443");
    // A variable that is set but empty still overrides the build setting, and it yields no server.
    useServer("");
    EXPECT_EQ(web_server_url(), "");
}

// The name comes from LOGNAME, then USER, then the password entry of the real user ID.
TEST_F(RunReportTest, TheUserNameIsTheLogOnName)
{
    setenv("LOGNAME", "logname", 1);
    setenv("USER", "user", 1);
    EXPECT_EQ(userName(), "logname");
    unsetenv("LOGNAME");
    EXPECT_EQ(userName(), "user");
    unsetenv("USER");
    passwd *pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(userName(), pw->pw_name);
}

} // namespace
