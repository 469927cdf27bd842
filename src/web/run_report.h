// web/run_report.h — tells the project server that the game started and learns how many runs it has counted.
#pragma once

#include <string>

// Sets runs from the server's answer (0 when none came). Runs of the developers' own accounts are not reported:
// for them the count is only read. Silent on every failure; without a server it does nothing.
void reportRun(const std::string &product, const std::string &versionText);
void postRunReport(const std::string &product, const std::string &versionText);   // counts this run
void fetchRunCount(const std::string &product);                                   // reads the count only
