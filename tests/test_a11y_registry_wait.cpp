// The wait for the accessibility registry before the first window: bounded in all, also when the bus takes the
// connection and then never answers (a stuck desktop session must not stop the game from starting).
#include "runtime/internal/a11y_registry_wait.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// A bus that takes every connection (the system queues them) and never says a word.
class SilentBus {
public:
    SilentBus()
    {
        dir_ = g_dir_make_tmp("crv-bus-XXXXXX", nullptr);
        path_ = std::string(dir_ ? dir_ : "") + "/bus";
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        listening_ = dir_ && fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                     listen(fd_, 16) == 0;
    }
    ~SilentBus()
    {
        if (fd_ >= 0)
            close(fd_);
        g_unlink(path_.c_str());
        if (dir_)
            g_rmdir(dir_);
        g_free(dir_);
    }
    bool listening() const { return listening_; }
    std::string address() const { return "unix:path=" + path_; }

private:
    gchar *dir_ = nullptr;
    std::string path_;
    int fd_ = -1;
    bool listening_ = false;
};

// Sets environment variables for one test and puts the old values back after it.
class Environment {
public:
    ~Environment()
    {
        for (auto &[name, value] : saved_) {
            if (value)
                g_setenv(name.c_str(), value->c_str(), TRUE);
            else
                g_unsetenv(name.c_str());
        }
    }
    void set(const char *name, const char *value)
    {
        const char *old = g_getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            g_setenv(name, value, TRUE);
        else
            g_unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct StuckCase {
    const char *name;
    bool stuckAccessibilityBus;   // else the session bus, where the accessibility bus is asked for
};

class RegistryWaitTest : public ::testing::TestWithParam<StuckCase> {};

TEST_P(RegistryWaitTest, ABusThatNeverAnswersCostsTheBoundAndNoMore)
{
    SilentBus bus;
    ASSERT_TRUE(bus.listening());
    Environment env;
    env.set("NO_AT_BRIDGE", nullptr);
    if (GetParam().stuckAccessibilityBus) {
        env.set("AT_SPI_BUS_ADDRESS", bus.address().c_str());
    } else {
        env.set("AT_SPI_BUS_ADDRESS", nullptr);
        env.set("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    }
    // The wait runs beside the test, so that a wait that hangs fails the test instead of stopping it; it is timed
    // on the monotonic clock its deadline is set on. The wait keeps no clock a test could set, so "no more" is
    // checked with room for a busy machine and a sanitizer build: a wait that the bound does not cover lasts as long
    // as D-Bus's own limits (25 s), and a few ms over the bound is usual.
    struct Outcome {
        RegistryWait found;
        std::chrono::steady_clock::duration took;
    };
    auto waiting = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> result = waiting->get_future();
    std::thread([waiting] {
        const auto start = std::chrono::steady_clock::now();
        const RegistryWait found = waitForAccessibilityRegistry(300);
        waiting->set_value({found, std::chrono::steady_clock::now() - start});
    }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the wait did not return (it was to give up after 300 ms)";
    const Outcome outcome = result.get();
    EXPECT_EQ(outcome.found, RegistryWait::NoAnswer);
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(outcome.took).count();
    EXPECT_GE(tookMs, 300) << "gave up before the bound";
    EXPECT_LT(tookMs, 2000) << "the bound is 300 ms";
}

INSTANTIATE_TEST_SUITE_P(Stuck, RegistryWaitTest,
    ::testing::Values(StuckCase{"accessibility_bus", true}, StuckCase{"session_bus", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RegistryWait, NothingToWaitForWithoutTheBridgeOrABus)
{
    Environment env;
    env.set("NO_AT_BRIDGE", "1");
    EXPECT_EQ(waitForAccessibilityRegistry(300), RegistryWait::NoBridge);
    env.set("NO_AT_BRIDGE", nullptr);
    env.set("AT_SPI_BUS_ADDRESS", nullptr);
    env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    EXPECT_EQ(waitForAccessibilityRegistry(300), RegistryWait::NoBridge);
}

} // namespace
