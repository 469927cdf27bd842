// Waiting for the accessibility registry before the first window is shown.
#pragma once

// What the wait found.
enum class RegistryWait {
    NoBridge,      // accessibility is off in this process, or there is no accessibility bus: nothing to wait for
    Answered,      // the registry answered; the toolkit's bridge has taken in what it asked before us
    NoAnswer,      // the registry did not answer in time (the window is shown anyway)
};

// The toolkit's accessibility bridge tells the screen reader nothing until the registry has told the bridge who
// listens, and it asks that without waiting for the answer. On a busy desktop the answer can come after the first
// window has appeared, and then the screen reader never announces the window or the control that has the focus:
// a blind player would start the game in silence. So before the first window is shown, ask the registry a
// question of our own (asked after the bridge's, answered after it) and let the bridge take in its answer.
// Waits at most timeoutMs in all: for finding the accessibility bus, connecting to it and the registry's answer,
// turning the main loop meanwhile. A bus that takes the connection and never answers costs timeoutMs (NoAnswer).
// Call after the toolkit is initialised, before any window is shown.
RegistryWait waitForAccessibilityRegistry(int timeoutMs);
