// A screen reader announces itself on the accessibility bus (org.a11y.Status.ScreenReaderEnabled); while it is
// on, the speech label is enough. Otherwise the line goes to speech-dispatcher, connected on first need; if it
// cannot be reached the game goes on silently in words (its sounds still play).
//
// Speaking never waits for the bus: the answer is asked once at start-up, then followed through the property's
// change signal and asked again in the background at most once a second, while the game turns its main loop. A
// screen reader that starts or stops is noticed by the next lines.
#include "runtime/speech_output.h"

#include <gio/gio.h>
#include <libspeechd.h>

namespace {

struct SpeechOutputState {
    bool enabled = false;
    bool triedConnect = false;
    SPDConnection *spd = nullptr;
    GDBusConnection *bus = nullptr;
    guint changeSignal = 0;
    gint64 askedAt = 0;
    bool asking = false;
    bool screenReader = false;
    unsigned generation = 0;   // answers to questions asked before a shutdown are dropped
};
SpeechOutputState so;

constexpr gint64 ASK_AGAIN_US = 1000000;

void takeAnswer(GVariant *reply)
{
    GVariant *value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
        so.screenReader = g_variant_get_boolean(value);
    if (value)
        g_variant_unref(value);
}

void onAnswer(GObject *bus, GAsyncResult *result, gpointer generation)
{
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (GPOINTER_TO_UINT(generation) == so.generation) {
        so.asking = false;
        if (reply)
            takeAnswer(reply);
    }
    if (reply)
        g_variant_unref(reply);
}

void askInTheBackground()
{
    gint64 now = g_get_monotonic_time();
    if (!so.bus || so.asking || now - so.askedAt < ASK_AGAIN_US)
        return;
    so.askedAt = now;
    so.asking = true;
    g_dbus_connection_call(so.bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.a11y.Status", "ScreenReaderEnabled"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, onAnswer,
                           GUINT_TO_POINTER(so.generation));
}

void onPropertiesChanged(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *,
                         GVariant *parameters, gpointer)
{
    const gchar *interface = nullptr;
    GVariant *changed = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
    gboolean on = FALSE;
    if (g_strcmp0(interface, "org.a11y.Status") == 0 &&
        g_variant_lookup(changed, "ScreenReaderEnabled", "b", &on))
        so.screenReader = on;
    g_variant_unref(changed);
}

} // namespace

void speech_output_init()
{
    if (so.enabled)
        return;
    so.enabled = true;
    so.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!so.bus)
        return;
    so.changeSignal = g_dbus_connection_signal_subscribe(
        so.bus, "org.a11y.Bus", "org.freedesktop.DBus.Properties", "PropertiesChanged", "/org/a11y/bus", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onPropertiesChanged, nullptr, nullptr);
    // Once, before the first line: the answer that every line until the next one goes by.
    GVariant *reply = g_dbus_connection_call_sync(
        so.bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "ScreenReaderEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
    so.askedAt = g_get_monotonic_time();
    if (reply) {
        takeAnswer(reply);
        g_variant_unref(reply);
    }
}

void speech_output_say(const std::string &text)
{
    if (!so.enabled)
        return;
    askInTheBackground();
    // speech-dispatcher must never get an empty line: it wedges the connection.
    if (text.empty() || so.screenReader)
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
    if (so.bus) {
        if (so.changeSignal)
            g_dbus_connection_signal_unsubscribe(so.bus, so.changeSignal);
        g_object_unref(so.bus);
    }
    unsigned generation = so.generation + 1;
    so = SpeechOutputState{};
    so.generation = generation;
}
