// The amount prompt: a question with an edit field; a cancelled one answers with the empty text.
#include "progtools/input_prompt.h"

#include "runtime/window.h"

std::string inputPrompt(const std::string &title, const std::string &message, const std::string &defaultText)
{
    std::string answer;
    if (!promptBox(title, message, defaultText, answer))
        return std::string();
    return answer;
}
