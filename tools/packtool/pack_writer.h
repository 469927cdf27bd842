// tools/packtool/pack_writer.h — writes pack files that runtime/pack.h reads: the magic ("2zlp", or "1zlp" for
// version 1), then one entry per file: unpacked size, stored size, name length (and 6 zero bytes in version 1),
// the name and the data. A file is stored compressed (BriefLZ stream) only when that makes it smaller; otherwise
// it is stored as it is, and then its stored size equals its unpacked size — which is how the reader tells the two
// apart, so a compressed form of exactly the file's size is stored raw too.
//
// The pack is written to PATH.part and takes the place of PATH only when finish() succeeds, so a failed run never
// leaves a half-written pack behind. Standard library only (tests and benchmarks compile it in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PackWriteOptions {
    int version = 2;                // 1 or 2
    uint64_t blockSize = 65536;     // bytes of output per BriefLZ block, at least 1
    bool alwaysCompress = false;    // compress even when it does not pay (to exercise the decoder in tests)
};

// One entry exactly as it appears in the pack (header, name, stored data), appended to out. false (with a reason
// in *error) for a name that is empty or longer than 32767 bytes, or bad options.
bool pack_encode_entry(const std::string &name, const uint8_t *data, size_t size, const PackWriteOptions &options,
                       std::vector<uint8_t> &out, std::string *error);

class PackWriter {
public:
    PackWriter() = default;
    PackWriter(const PackWriter &) = delete;
    PackWriter &operator=(const PackWriter &) = delete;
    ~PackWriter();   // abandons an unfinished pack

    bool begin(const std::string &path, const PackWriteOptions &options);
    bool add(const std::string &name, const uint8_t *data, size_t size);
    bool finish();   // closes the file and moves it into place
    void abandon();  // removes the partial file

    const std::string &error() const { return error_; }
    uint64_t lastStoredSize() const { return lastStored_; }   // stored size of the entry added last

private:
    bool fail(const std::string &why);

    std::FILE *file_ = nullptr;
    std::string path_, partPath_, error_;
    PackWriteOptions options_;
    uint64_t lastStored_ = 0;
};

// Writes a whole pack from (name, data) pairs in one go.
struct PackInput {
    std::string name;
    std::vector<uint8_t> data;
};
bool pack_write_file(const std::string &path, const std::vector<PackInput> &entries, const PackWriteOptions &options,
                     std::string *error);
