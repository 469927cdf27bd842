// Waiting for the accessibility registry: where the accessibility bus is, a connection to it and one question
// to the registry, asked with GDBus, all within one deadline. Every step is asked without blocking and the main
// loop turns while the answer is awaited, so a bus that takes a connection and then never answers (a stuck
// session) costs the deadline and no more.
#include "runtime/internal/a11y_registry_wait.h"

#include "runtime/internal/main_loop_turn.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Handles whatever the main loop has ready (the bridge's own traffic among it), without blocking.
void takeInPendingWork()
{
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// One step on its way: a connection being made or a question being answered. A step given up at the deadline
// is left to its callback, which frees it and what it brought when it comes in at last.
struct Step {
    bool done = false;
    bool givenUp = false;
    GDBusConnection *connection = nullptr;   // a connection made, or the one a question was asked on
    GVariant *reply = nullptr;               // a question's answer
};

void onConnected(GObject *, GAsyncResult *result, gpointer data)
{
    auto *step = static_cast<Step *>(data);
    GDBusConnection *connection = g_dbus_connection_new_for_address_finish(result, nullptr);
    if (step->givenUp) {
        if (connection) {
            g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
            g_object_unref(connection);
        }
        delete step;
        return;
    }
    step->connection = connection;
    step->done = true;
}

void onAnswered(GObject *source, GAsyncResult *result, gpointer data)
{
    auto *step = static_cast<Step *>(data);
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (step->givenUp) {
        if (reply)
            g_variant_unref(reply);
        delete step;
        return;
    }
    step->reply = reply;
    step->done = true;
}

// The steps of one wait, all within its deadline.
class Wait {
public:
    explicit Wait(int timeoutMs) : deadlineUs_(g_get_monotonic_time() + gint64(timeoutMs) * 1000) {}
    ~Wait() { g_object_unref(cancel_); }
    bool timedOut() const { return timedOut_; }

    // A private connection to the bus at the address (no connection shared with the rest of the program is
    // left behind half made); null when it failed or the deadline came first.
    GDBusConnection *connect(const char *address)
    {
        auto *step = new Step;
        g_dbus_connection_new_for_address(address,
                                          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                          nullptr, cancel_, onConnected, step);
        if (!await(step))
            return nullptr;
        GDBusConnection *connection = step->connection;
        delete step;
        return connection;
    }

    // The answer to a question (to be unreffed), or null when there was none before the deadline.
    GVariant *ask(GDBusConnection *bus, const char *name, const char *path, const char *interface,
                  const char *method, const GVariantType *replyType)
    {
        gint64 leftMs = std::max<gint64>((deadlineUs_ - g_get_monotonic_time()) / 1000, 1);
        auto *step = new Step;
        g_dbus_connection_call(bus, name, path, interface, method, nullptr, replyType, G_DBUS_CALL_FLAGS_NONE,
                               int(leftMs), cancel_, onAnswered, step);
        if (!await(step))
            return nullptr;
        GVariant *reply = step->reply;
        delete step;
        if (!reply && g_get_monotonic_time() >= deadlineUs_)
            timedOut_ = true;   // GDBus gave up at the deadline itself
        return reply;
    }

    static void close(GDBusConnection *bus)
    {
        g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
        g_object_unref(bus);
    }

private:
    // Turns the main loop until the step is done; at the deadline the step is given up (its callback frees it)
    // and false is returned.
    bool await(Step *step)
    {
        while (!step->done) {
            if (g_get_monotonic_time() >= deadlineUs_) {
                timedOut_ = true;
                step->givenUp = true;          // from here on the step belongs to its callback,
                g_cancellable_cancel(cancel_);   // which may even run inside this call
                return false;
            }
            turnMainLoopUntil(deadlineUs_);
        }
        return true;
    }

    gint64 deadlineUs_;
    GCancellable *cancel_ = g_cancellable_new();
    bool timedOut_ = false;
};

// The accessibility bus, found as the toolkit's bridge finds it: the environment first, then the bus launcher on
// the session bus. Empty when there is none (or the session bus did not say in time).
std::string accessibilityBusAddress(Wait &wait)
{
    if (const char *env = g_getenv("AT_SPI_BUS_ADDRESS"); env && *env)
        return env;
    // Without a session bus there is no launcher to ask (and GDBus must not start one of its own).
    const char *session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session || !*session)
        return {};
    GDBusConnection *bus = wait.connect(session);
    if (!bus)
        return {};
    GVariant *reply = wait.ask(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                               G_VARIANT_TYPE("(s)"));
    Wait::close(bus);
    std::string address;
    if (reply) {
        const char *text = nullptr;
        g_variant_get(reply, "(&s)", &text);
        address = text ? text : "";
        g_variant_unref(reply);
    }
    return address;
}

} // namespace

RegistryWait waitForAccessibilityRegistry(int timeoutMs)
{
    // GTK leaves the bridge out when NO_AT_BRIDGE is 1.
    if (const char *off = g_getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0)
        return RegistryWait::NoBridge;
    Wait wait(timeoutMs);
    // The bridge sends its registration and its question when the main loop first turns.
    takeInPendingWork();
    std::string address = accessibilityBusAddress(wait);
    if (address.empty())
        return wait.timedOut() ? RegistryWait::NoAnswer : RegistryWait::NoBridge;
    GDBusConnection *bus = wait.connect(address.c_str());
    if (!bus)
        return wait.timedOut() ? RegistryWait::NoAnswer : RegistryWait::NoBridge;
    // The registry answers its callers in turn, so once it has answered us it has answered the bridge, and it has
    // announced this program to the screen reader.
    GVariant *reply = wait.ask(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                               "org.a11y.atspi.Registry", "GetRegisteredEvents", nullptr);
    RegistryWait result = reply ? RegistryWait::Answered : RegistryWait::NoAnswer;
    if (reply)
        g_variant_unref(reply);
    Wait::close(bus);
    takeInPendingWork();
    return result;
}
