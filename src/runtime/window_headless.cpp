// The headless desktop: windows and controls exist only in the shared model; the player's input is posted as
// messages that the pump dispatches one per call, as a real window system would.
#include "runtime/clock.h"
#include "runtime/window.h"
#include "runtime/internal/window_backend.h"
#include "runtime/window_testing.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>

namespace {

struct HeadlessState {
    std::deque<std::function<void()>> messages;
    std::map<int64_t, std::string> titles;
    int64_t activeWindow = -1;
    std::deque<int64_t> answers;
    std::vector<ShownMessageBox> shown;
    std::deque<PromptAnswer> promptAnswers;
    std::vector<ShownPrompt> prompts;
    void (*boxHook)() = nullptr;
    BoardPicture picture;
    int64_t pictureChanges = 0;
};
HeadlessState hl;

class HeadlessBackend final : public DesktopBackend {
public:
    bool init() override
    {
        hl = HeadlessState{};
        return true;
    }
    bool openWindow(int64_t window, int64_t, int64_t, int64_t, int64_t, const std::string &title,
                    WindowStyle) override
    {
        hl.titles[window] = title;
        moveForeground(window);
        return true;
    }
    void closeWindow(int64_t window) override
    {
        hl.titles.erase(window);
        if (hl.activeWindow == window)
            hl.activeWindow = -1;
    }
    bool isActive(int64_t window) override { return hl.activeWindow == window; }
    void activate(int64_t window) override { moveForeground(window); }
    void setWindowEnabled(int64_t, bool) override {}
    void createGadget(int64_t, int64_t, GadgetKind, int64_t, int64_t, int64_t, int64_t, const std::string &,
                      int64_t, bool) override
    {
    }
    void destroyGadget(int64_t) override {}
    void setText(int64_t, const std::string &) override {}
    bool readText(int64_t, std::string &) override { return false; }
    void sayAgain(int64_t) override {}
    void finishSpeech() override {}
    void listAppend(int64_t, const std::string &) override {}
    void listSelect(int64_t, int64_t) override {}
    void focus(int64_t, int64_t) override {}
    void serve(int64_t) override {}   // never asked: here the program's waits only move the clock
    bool pump(PumpMode mode, int64_t timeoutMs) override
    {
        if (hl.messages.empty()) {
            // Nothing will ever arrive by itself here: waiting only lets the fake clock run.
            if (mode == PumpMode::Wait)
                clock_advance(timeoutMs);
            if (mode == PumpMode::Forever) {
                // Here nothing can ever arrive: a test that waits for ever has forgotten to post its input.
                std::fprintf(stderr, "headless desktop: waiting for ever with no input posted\n");
                std::abort();
            }
            return false;
        }
        auto message = std::move(hl.messages.front());
        hl.messages.pop_front();
        message();
        return true;
    }
    bool openRenderArea(int64_t, int64_t, int64_t, int64_t, int64_t) override { return true; }
    void clearRenderArea(uint32_t) override {}
    void showBoardPicture(const BoardPicture &picture) override
    {
        hl.picture = picture;
        ++hl.pictureChanges;
    }
    int64_t messageBox(int64_t, const std::string &title, const std::string &text, int64_t flags) override
    {
        hl.shown.push_back({title, text, flags});
        if (hl.boxHook)
            hl.boxHook();
        bool yesNo = (flags & MB_YES_NO) != 0;
        if (hl.answers.empty())
            return yesNo ? MB_ANSWER_NO : MB_ANSWER_OK;
        int64_t answer = hl.answers.front();
        hl.answers.pop_front();
        return answer;
    }
    // The field is edited as the player's keys would: typed characters go in at the caret, which starts after the
    // default text; a backspace deletes the character before it.
    bool promptBox(int64_t, const std::string &title, const std::string &message, const std::string &defaultText,
                   std::string &answer) override
    {
        hl.prompts.push_back({title, message, defaultText});
        if (hl.boxHook)
            hl.boxHook();
        if (hl.promptAnswers.empty())
            return false;   // Escape
        PromptAnswer keys = hl.promptAnswers.front();
        hl.promptAnswers.pop_front();
        std::string field = defaultText;
        for (char c : keys.typed) {
            if (c != '\b')
                field += c;
            else if (!field.empty())
                field.pop_back();
        }
        if (keys.end != PromptEnd::Ok)
            return false;
        answer = field;
        return true;
    }

private:
    // The window manager gives a window the foreground: the one that had it learns that it lost it first.
    static void moveForeground(int64_t window)
    {
        int64_t before = hl.activeWindow;
        if (before == window)
            return;
        hl.activeWindow = window;
        if (before >= 0)
            desktop_activation(before, false);
        desktop_activation(window, true);
    }
};

} // namespace

std::unique_ptr<DesktopBackend> makeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

void headless_post_close(int64_t window)
{
    hl.messages.push_back([window] { desktop_close_requested(window); });
}

void headless_post_key(int64_t window, int64_t virtualKey, int64_t modifiers, char32_t character)
{
    hl.messages.push_back([=] { desktop_key(window, virtualKey, modifiers, character); });
}

void headless_post_raw_key(int64_t window, int64_t hardwareKeycode, bool pressed)
{
    // Like a real desktop: keys reach only the window in the foreground.
    hl.messages.push_back([=] {
        if (hl.activeWindow == window)
            desktop_raw_key(window, hardwareKeycode, pressed);
    });
}

void headless_post_activation(int64_t window, bool active)
{
    hl.messages.push_back([=] {
        if (active)
            hl.activeWindow = window;
        else if (hl.activeWindow == window)
            hl.activeWindow = -1;
        desktop_activation(window, active);
    });
}

void headless_post_list_click(int64_t gadget, int64_t index)
{
    hl.messages.push_back([=] { desktop_list_clicked(gadget, index); });
}

void headless_post_button_press(int64_t gadget)
{
    hl.messages.push_back([gadget] { desktop_button_pressed(gadget); });
}

void headless_post(void (*message)(void *), void *data)
{
    hl.messages.push_back([=] { message(data); });
}

int64_t headless_pending_messages()
{
    return int64_t(hl.messages.size());
}

void headless_answer_message_boxes(std::vector<int64_t> answers)
{
    hl.answers.assign(answers.begin(), answers.end());
}

const std::vector<ShownMessageBox> &headless_message_boxes()
{
    return hl.shown;
}

void headless_answer_prompts(std::vector<PromptAnswer> answers)
{
    hl.promptAnswers.assign(answers.begin(), answers.end());
}

const std::vector<ShownPrompt> &headless_prompts()
{
    return hl.prompts;
}

std::string headless_window_title(int64_t window)
{
    auto it = hl.titles.find(window);
    return it == hl.titles.end() ? std::string() : it->second;
}

void headless_set_message_box_hook(void (*hook)())
{
    hl.boxHook = hook;
}

const BoardPicture &headless_board_picture()
{
    return hl.picture;
}

int64_t headless_board_picture_changes()
{
    return hl.pictureChanges;
}
