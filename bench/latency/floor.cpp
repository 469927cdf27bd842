// The floor of the key-to-speech latency benchmark: the least a GTK program can do to have the screen reader speak
// an answer to a key. C, M and K put the game's answers to those keys ("0 of 40", "0 dollars", "0 kills") into a
// notification label inside a status bar, the same kind of label the game speaks through, from the key-press
// handler itself, and gtk_main keeps the main loop turning, so every question the screen reader asks about the
// label is answered at once. Whatever the game takes beyond this is its own.
#include <gtk/gtk.h>

namespace {

GtkWidget *answerLabel = nullptr;

// A notification that appears is what makes the screen reader speak it: hidden, given its text, shown again.
void sayAnswer(const char *text)
{
    gtk_widget_hide(answerLabel);
    gtk_label_set_text(GTK_LABEL(answerLabel), text);
    gtk_widget_show(answerLabel);
}

gboolean onKeyPress(GtkWidget *, GdkEventKey *ev, gpointer)
{
    switch (gdk_keyval_to_lower(ev->keyval)) {
    case GDK_KEY_c:
        sayAnswer("0 of 40");
        return TRUE;
    case GDK_KEY_m:
        sayAnswer("0 dollars");
        return TRUE;
    case GDK_KEY_k:
        sayAnswer("0 kills");
        return TRUE;
    default:
        return FALSE;
    }
}

}   // namespace

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Latency floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 160);

    GtkWidget *bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    atk_object_set_role(gtk_widget_get_accessible(bar), ATK_ROLE_STATUSBAR);
    answerLabel = gtk_label_new("");
    gtk_widget_set_hexpand(answerLabel, TRUE);
    atk_object_set_role(gtk_widget_get_accessible(answerLabel), ATK_ROLE_NOTIFICATION);
    gtk_container_add(GTK_CONTAINER(bar), answerLabel);
    gtk_container_add(GTK_CONTAINER(window), bar);

    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
