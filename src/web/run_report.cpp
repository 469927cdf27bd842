// Reporting the run to the project server.
#include "web/run_report.h"

// Not yet reported: the game has no network layer so far, and runs keeps its start value.
void reportRun(const std::string &, const std::string &) {}
