// runtime/speech_label_gtk.cpp — the speech label on the GTK desktop, and why it is built this way.
//
// The speech label is a status bar holding four labels with the accessible role of a notification, one of them
// shown at a time. Every line goes on the next label in turn, which is shown, and the one before is hidden. A
// notification that appears is what makes Orca announce a line, exactly once, the same text twice in a row
// included, without the label holding the keyboard focus (Orca ignores text changes of a focused label, and
// focusing it again loses repeats and quick lines). Taking turns matters when the screen reader falls behind:
// Orca drops an appearance of a notification when the newest event it has received is the same notification
// appearing again, so one label hidden and shown again for each line loses lines in a backlog; with four, a line
// is lost only when the screen reader falls four lines behind.
//
// The screen reader reads the label's text some milliseconds after the change; a line replaced before that is
// lost. So lines that come in a burst wait in a queue and are put on the labels one after the other,
// SPEECH_GAP_MS apart, while the program turns its event pump (every frame of the game and every turn of a menu
// does). At the end of the program the lines still waiting are shown before the window goes, and the last one
// is left up a little longer.
#include "runtime/internal/speech_label_gtk.h"

#include "runtime/internal/main_loop_turn.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace {

// Measured with Orca 43 (its debug log on, as the tests run it) on bursts of twelve lines spoken at once: 30 ms
// apart, 7 of 7 bursts were read whole and in order; 20 ms, 5 of 6; 10 ms, 1 of 3; 5 ms or less, none (the
// labels come round again before Orca has read them). A second line that follows the first within the gap waits
// for the rest of it, so the gap is kept as short as that allows.
constexpr gint64 SPEECH_GAP_MS = 30;
// How many notifications take turns.
constexpr size_t SPEECH_LABELS = 4;
// At the end of the program the last line stays up this long before the window goes: the screen reader asks
// for its text after the line appears (some milliseconds later, more on a busy machine), and finds nothing once
// the window is gone.
constexpr gint64 LAST_LINE_HOLD_MS = 300;

struct SpeechLabel {
    std::vector<GtkWidget *> labels;   // the notifications, taking turns
    size_t shown = 0;                  // the one shown now
    std::string current;               // the newest line, shown or still waiting
    std::deque<std::string> waiting;   // lines not yet on a label, oldest first
    gint64 lastShownUs = 0;            // when a line last went on a label (monotonic clock)
    guint timer = 0;                   // runs while lines wait
};
std::map<int64_t, SpeechLabel> speechLabels;   // by gadget

gpointer timerData(int64_t gadget)
{
    return GINT_TO_POINTER(int(gadget) + 1);
}

void showLine(SpeechLabel &s, const std::string &text)
{
    size_t next = (s.shown + 1) % s.labels.size();
    gtk_label_set_text(GTK_LABEL(s.labels[next]), text.c_str());
    gtk_widget_show(s.labels[next]);
    gtk_widget_hide(s.labels[s.shown]);
    s.shown = next;
    s.lastShownUs = g_get_monotonic_time();
}

// Puts the next waiting line on a label; an empty line that others follow says nothing, so it is skipped.
gboolean showNextLine(gpointer data)
{
    auto it = speechLabels.find(GPOINTER_TO_INT(data) - 1);
    if (it == speechLabels.end())
        return G_SOURCE_REMOVE;
    SpeechLabel &s = it->second;
    s.timer = 0;
    while (s.waiting.size() > 1 && s.waiting.front().empty())
        s.waiting.pop_front();
    if (s.waiting.empty())
        return G_SOURCE_REMOVE;
    showLine(s, s.waiting.front());
    s.waiting.pop_front();
    if (!s.waiting.empty())
        s.timer = g_timeout_add(guint(SPEECH_GAP_MS), showNextLine, data);
    return G_SOURCE_REMOVE;
}

void queueLine(int64_t gadget, SpeechLabel &s, const std::string &text)
{
    s.waiting.push_back(text);
    if (s.timer)
        return;
    gint64 sinceMs = (g_get_monotonic_time() - s.lastShownUs) / 1000;
    if (sinceMs >= SPEECH_GAP_MS)
        showNextLine(timerData(gadget));
    else
        s.timer = g_timeout_add(guint(SPEECH_GAP_MS - sinceMs), showNextLine, timerData(gadget));
}

} // namespace

GtkWidget *speech_label_create(int64_t gadget, const std::string &text)
{
    speech_label_destroy(gadget);
    GtkWidget *bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    atk_object_set_role(gtk_widget_get_accessible(bar), ATK_ROLE_STATUSBAR);
    SpeechLabel &s = speechLabels[gadget];
    for (size_t i = 0; i < SPEECH_LABELS; ++i) {
        GtkWidget *label = gtk_label_new(i == 0 ? text.c_str() : "");   // plain text: "&" and "_" as they are
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_widget_set_hexpand(label, TRUE);
        gtk_widget_set_no_show_all(label, i != 0);   // one shown at a time
        atk_object_set_role(gtk_widget_get_accessible(label), ATK_ROLE_NOTIFICATION);
        gtk_container_add(GTK_CONTAINER(bar), label);
        s.labels.push_back(label);
    }
    s.current = text;
    return bar;
}

void speech_label_destroy(int64_t gadget)
{
    auto it = speechLabels.find(gadget);
    if (it == speechLabels.end())
        return;
    if (it->second.timer)
        g_source_remove(it->second.timer);
    speechLabels.erase(it);
}

void speech_label_say(int64_t gadget, const std::string &text)
{
    auto it = speechLabels.find(gadget);
    if (it == speechLabels.end())
        return;
    it->second.current = text;
    queueLine(gadget, it->second, text);
}

// When the player comes back to the window, the screen reader announces the window and nothing more (the label
// cannot take the focus, so there is no focused control to read): the line on the label is shown again. A line
// still waiting will be shown anyway, and an empty one has nothing to say.
void speech_label_say_again(int64_t gadget)
{
    auto it = speechLabels.find(gadget);
    if (it == speechLabels.end() || !it->second.waiting.empty() || it->second.current.empty())
        return;
    queueLine(gadget, it->second, it->second.current);
}

// Every waiting line is shown, each SPEECH_GAP_MS after the one before, and the last one stays up for
// LAST_LINE_HOLD_MS before the caller takes the window away.
void speech_label_finish(int64_t maxMs)
{
    const gint64 endUs = g_get_monotonic_time() + maxMs * 1000;
    for (;;) {
        gint64 untilUs = 0;   // when the last line shown has had its time
        bool waiting = false;
        for (auto &[gadget, s] : speechLabels) {
            waiting = waiting || !s.waiting.empty();
            untilUs = std::max(untilUs, s.lastShownUs + LAST_LINE_HOLD_MS * 1000);
        }
        gint64 nowUs = g_get_monotonic_time();
        if ((!waiting && nowUs >= untilUs) || nowUs >= endUs)
            return;
        turnMainLoopUntil(std::min(waiting ? endUs : untilUs, endUs));
    }
}
