// runtime/error_hook.h — the runtime-error hook: a processor fault on any thread (an invalid memory access, an
// integer division by zero, a stack overflow and the like) is caught, the game statement it happened in is found,
// the program's error procedure tells the player, and the process ends with 128 + the signal's number.
//
// Nothing unsafe runs after a fault: the faulting thread only records the fault (its registers and a copy of its
// stack) and starts a fresh copy of the program in a report mode, then waits for it and ends. In that copy,
// setErrorProcedure does not return: it finds the game statement from the debug information, calls the procedure
// (which asks errorFile, errorLine and errorMessage and may call setClipboardText) and ends the copy. The program
// must therefore reach setErrorProcedure early in start-up, before any of its own work, and only after the
// services its procedure needs (the desktop, for a message box).
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

using ErrorProcedure = void (*)();

// Installs the hook (process-wide, on an alternate signal stack so that a stack overflow on the main thread is
// caught too; call it on the main thread) and remembers the procedure; a second call replaces the procedure.
void setErrorProcedure(ErrorProcedure procedure);
void removeErrorHook();              // the faults' previous handling is back (the normal end of the program)

// A thread of the game's own declares one of these first: for as long as it lives, the thread's fault handler runs
// on a stack of its own, so that a thread whose stack runs out is reported too (the main thread has one from
// setErrorProcedure; a new thread has none, and its overflow would end the process unreported).
class ErrorHookThreadStack {
public:
    ErrorHookThreadStack();
    ~ErrorHookThreadStack();
    ErrorHookThreadStack(const ErrorHookThreadStack &) = delete;
    ErrorHookThreadStack &operator=(const ErrorHookThreadStack &) = delete;

private:
    void *stack_ = nullptr;
    stack_t previous_{};
};

// The way out of the program: while another thread of this process reports a fault, waits for the report and
// does not return (the report ends the process with the fault's status, so that a crash never ends as a
// success); returns at once otherwise. Safe in a signal handler. Once the hook is installed, exit() and a return
// from main do this too; an end that closes services first calls it before it closes anything.
void waitForFaultReport();

// The fault being reported (in the report copy; elsewhere: no position and no fault).
std::string errorFile();             // module of the last game statement begun, or "OnError line support disabled"
int64_t errorLine();                 // its line, or -1 when no game statement is known
std::string errorMessage();          // what went wrong: "Invalid memory access", "Division by zero " and so on

// Puts the text on the desktop's clipboard, where it stays after the program has ended, until another program
// takes the clipboard over. Does nothing when there is no clipboard to be had.
void setClipboardText(const std::string &text);
