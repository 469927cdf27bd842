// A screen reader announces itself on the accessibility bus (org.a11y.Status.ScreenReaderEnabled); while it is
// on, the speech label is enough. Otherwise the line goes to speech-dispatcher, connected on first need; if it
// cannot be reached the game goes on silently in words (its sounds still play).
#include "runtime/speech_output.h"

#include <gio/gio.h>
#include <libspeechd.h>

namespace {

struct SpeechOutputState {
    bool enabled = false;
    bool triedConnect = false;
    SPDConnection *spd = nullptr;
    gint64 checkedAt = 0;
    bool screenReader = false;
};
SpeechOutputState so;

// The answer is kept for a second: a screen reader that starts or stops is noticed by the next lines.
bool screenReaderRunning()
{
    gint64 now = g_get_monotonic_time();
    if (so.checkedAt != 0 && now - so.checkedAt < 1000000)
        return so.screenReader;
    so.checkedAt = now;
    so.screenReader = false;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "ScreenReaderEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
    if (reply) {
        GVariant *value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
            so.screenReader = g_variant_get_boolean(value);
        if (value)
            g_variant_unref(value);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return so.screenReader;
}

} // namespace

void speech_output_init()
{
    so.enabled = true;
}

void speech_output_say(const std::string &text)
{
    // speech-dispatcher must never get an empty line: it wedges the connection.
    if (!so.enabled || text.empty() || screenReaderRunning())
        return;
    if (!so.triedConnect) {
        so.triedConnect = true;
        so.spd = spd_open("corvanta", "main", nullptr, SPD_MODE_SINGLE);
    }
    if (!so.spd)
        return;
    // A new line interrupts the one still being read, as a screen reader does.
    spd_say(so.spd, SPD_TEXT, text.c_str());
}

void speech_output_shutdown()
{
    if (so.spd)
        spd_close(so.spd);
    so = SpeechOutputState{};
}
