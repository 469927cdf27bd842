// tests/support/zip_writer.h — zip archives made to order for the tests of updates: good releases, and every kind
// of damaged or hostile archive (links, absolute names, "..", lying sizes), which no ordinary zip tool would make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipItem {
    std::string name;
    std::string data;                // a link's data is its target
    uint32_t mode = 0100644;         // Unix type and permissions (0120777 for a link, 0040755 for a folder)
    bool deflate = true;             // else stored
};

std::string makeZip(const std::vector<ZipItem> &items);

// A release as the updater expects it: the game (a shell script that, when started, writes "TAG started in CWD"
// into the file that $CRV_TEST_STARTED names), the updater, the installation marker, and the version file holding
// tag.
std::vector<ZipItem> releaseItems(const std::string &tag);
