// Waiting for the accessibility registry: one question over the accessibility bus, asked with GDBus.
#include "runtime/internal/a11y_registry_wait.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstring>
#include <string>

namespace {

// Handles whatever the main loop has ready (the bridge's own traffic among it), without blocking.
void takeInPendingWork()
{
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// The accessibility bus, found as the toolkit's bridge finds it: the environment first, then the bus launcher on
// the session bus. Empty when there is none.
std::string accessibilityBusAddress(int timeoutMs)
{
    if (const char *env = g_getenv("AT_SPI_BUS_ADDRESS"); env && *env)
        return env;
    // Without a session bus there is no launcher to ask (and GDBus must not start one of its own).
    if (const char *session = g_getenv("DBUS_SESSION_BUS_ADDRESS"); !session || !*session)
        return {};
    GError *error = nullptr;
    GDBusConnection *session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
        g_clear_error(&error);
        return {};
    }
    GVariant *reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                  "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
    g_object_unref(session);
    std::string address;
    if (reply) {
        const char *text = nullptr;
        g_variant_get(reply, "(&s)", &text);
        address = text ? text : "";
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    return address;
}

} // namespace

RegistryWait waitForAccessibilityRegistry(int timeoutMs)
{
    // GTK leaves the bridge out when NO_AT_BRIDGE is 1.
    if (const char *off = g_getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0)
        return RegistryWait::NoBridge;
    // The bridge sends its registration and its question when the main loop first turns.
    takeInPendingWork();
    std::string address = accessibilityBusAddress(timeoutMs);
    if (address.empty())
        return RegistryWait::NoBridge;
    GError *error = nullptr;
    GDBusConnection *bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return RegistryWait::NoBridge;
    }
    // The registry answers its callers in turn, so once it has answered us it has answered the bridge, and it has
    // announced this program to the screen reader.
    GVariant *reply = g_dbus_connection_call_sync(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                  "org.a11y.atspi.Registry", "GetRegisteredEvents", nullptr,
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr,
                                                  &error);
    RegistryWait result = reply ? RegistryWait::Answered : RegistryWait::NoAnswer;
    if (reply)
        g_variant_unref(reply);
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    takeInPendingWork();
    return result;
}
