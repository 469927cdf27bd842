// web/run_report.h — tells the project server that the game started and learns how many runs it has counted.
#pragma once

#include <string>

void reportRun(const std::string &product, const std::string &versionText);   // sets runs; silent on failure
