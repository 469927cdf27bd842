// The text window: a long text the player reads line by line with the screen reader, then dismisses.
#include "progtools/text_window.h"

#include "runtime/window.h"

std::string textWindow(const std::string &title, const std::string &label, const std::string &text,
                       const std::string &buttonText)
{
    if (openWindow(TEXT_WINDOW, title, true) == 0)
        return std::string();
    // The label comes right before the text, so the screen reader reads it as the text's name.
    addTextLabel(TEXT_WINDOW_LABEL, 0, 15, 200, 20, label);
    addTextArea(TEXT_WINDOW_AREA, 0, 15, 200, 20, true);
    setGadgetText(TEXT_WINDOW_AREA, text);
    addButton(TEXT_WINDOW_BUTTON, 20, 35, 200, 20, buttonText, true);
    focusGadget(TEXT_WINDOW_AREA);   // the screen reader announces the label and the text
    addShortcut(TEXT_WINDOW, VK_RETURN, TEXT_WINDOW_DISMISS);
    addShortcut(TEXT_WINDOW, VK_ESCAPE, TEXT_WINDOW_DISMISS);

    while (true) {
        std::string content = gadgetText(TEXT_WINDOW_AREA);
        int64_t type = waitEventForever();
        // Return and Escape dismiss only when the player is on the text or the button.
        bool dismissed = type == EVENT_MENU && eventId() == TEXT_WINDOW_DISMISS &&
                         (focusedGadget() == TEXT_WINDOW_AREA || focusedGadget() == TEXT_WINDOW_BUTTON);
        if (dismissed || (type == EVENT_GADGET && eventId() == TEXT_WINDOW_BUTTON)) {
            closeWindow(TEXT_WINDOW);
            return content;
        }
        if (type == EVENT_CLOSE_WINDOW) {
            closeWindow(TEXT_WINDOW);
            return std::string();
        }
    }
}
