// The game with one addition for the end-to-end tests: after start-up it speaks the lines given in the
// environment variable CRV_E2E_SPEAK (one per line; a line "#wait N" waits N ms with the window running, a line
// "#touch PATH" creates an empty file there for the test to see, a line "#end" ends the program at once, as a
// close request does) and then ends. Only the tests build it.
#include "brix/speech.h"
#include "brix/startup.h"
#include "runtime/clock.h"
#include "runtime/window.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

static void runWindowFor(int64_t ms)
{
    int64_t until = clockMs() + ms;
    while (clockMs() < until)
        waitEvent(5);
}

static void speakTestLines()
{
    // The window has just appeared: give the screen reader a moment to take it in first.
    runWindowFor(1500);
    const char *env = std::getenv("CRV_E2E_SPEAK");
    std::istringstream lines(env ? env : "");
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("#wait ", 0) == 0)
            runWindowFor(std::atoll(line.c_str() + 6));
        else if (line == "#end")
            endProgram();
        else if (line.rfind("#touch ", 0) == 0) {
            if (FILE *f = std::fopen(line.c_str() + 7, "w"))
                std::fclose(f);
        } else
            speak(line);
    }
    runWindowFor(2500);
    endProgram();
}

int main(int argc, char **argv)
{
    return corvantaMain(argc, argv, speakTestLines);
}
