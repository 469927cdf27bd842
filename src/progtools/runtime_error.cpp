// What the player is shown when the processor faults: where and what, and the offer to copy it for a bug report.
#include "progtools/runtime_error.h"

#include "runtime/error_hook.h"
#include "runtime/window.h"

#include <string>

namespace {

constexpr const char *NO_POSITION_FILE = "OnError line support disabled";

} // namespace

void installRuntimeErrorHandler()
{
    setErrorProcedure(reportRuntimeError);
}

std::string runtimeErrorDetails()
{
    std::string details;
    if (errorFile() != NO_POSITION_FILE)
        details += "File: " + errorFile() + "\n";
    if (errorLine() != -1)
        details += "Line: " + std::to_string(errorLine()) + "\n";
    details += "\n" + errorMessage();
    return details;
}

void reportRuntimeError()
{
    const std::string details = runtimeErrorDetails();
    std::string text = "A runtime error occured.\n" + details + "\nWould you like To copy this To the clipboard?";
    int64_t answer = messageBox("Vexo Runtime Error", text, MB_YES_NO | MB_ERROR_ICON);
    // Only the details go to the clipboard: the lines that a bug report needs.
    if (answer == MB_ANSWER_YES)
        setClipboardText(details);
}
