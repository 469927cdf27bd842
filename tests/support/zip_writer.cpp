// tests/support/zip_writer.cpp — zip archives made to order, good and bad.
#include "support/zip_writer.h"

#include <zlib.h>

namespace {

void put16(std::string &out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(std::string &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string deflateRaw(const std::string &data)
{
    z_stream z{};
    // Negative window bits give raw deflate without the zlib header and checksum, the form zip's
    // method 8 stores. The output is sized by deflateBound so that one Z_FINISH call fits it all,
    // then trimmed to what was written.
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

std::string makeZip(const std::vector<ZipItem> &items)
{
    std::string out, directory;
    for (const ZipItem &item : items) {
        const uint32_t offset = uint32_t(out.size());
        // Empty data is always stored, even when deflate is asked for.
        const bool deflated = item.deflate && !item.data.empty();
        const std::string packed = deflated ? deflateRaw(item.data) : item.data;
        // The CRC and the second size describe the data before packing; the first size describes
        // the bytes actually written.
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(item.data.data()), uInt(item.data.size())));
        std::string common;   // from "version needed" to the name's length, shared by both headers
        put16(common, 20);
        put16(common, 0);                      // flags
        put16(common, deflated ? 8 : 0);       // method
        put16(common, 0);                      // time
        put16(common, 0x21);                   // date: 1980-01-01
        put32(common, crc);
        put32(common, uint32_t(packed.size()));
        put32(common, uint32_t(item.data.size()));
        put16(common, uint32_t(item.name.size()));
        put16(common, 0);                      // extra
        put32(out, 0x04034b50);
        out += common + item.name + packed;
        put32(directory, 0x02014b50);
        put16(directory, 0x0314);              // made by: Unix, zip 2.0
        directory += common;
        put16(directory, 0);                   // comment
        put16(directory, 0);                   // disk
        put16(directory, 0);                   // internal attributes
        // The Unix type and permissions go in the high half of the external attributes.
        put32(directory, item.mode << 16);
        put32(directory, offset);
        directory += item.name;
    }
    // Worked size: one stored item "a" of 3 bytes takes a 30-byte local header plus name and data
    // (34 bytes) and a 46 + 1-byte directory entry, then the 22-byte end record, for 103 bytes
    // with the directory at 34.
    const uint32_t directoryStart = uint32_t(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entry counts are 16-bit and offsets 32-bit, with no zip64 records.
    put16(out, uint32_t(items.size()));
    put16(out, uint32_t(items.size()));
    put32(out, uint32_t(directory.size()));
    put32(out, directoryStart);
    put16(out, 0);
    return out;
}

std::vector<ZipItem> releaseItems(const std::string &tag)
{
    const std::string game = "#!/bin/sh\necho \"" + tag + " started in $(pwd)\" > \"$CRV_TEST_STARTED\"\n";
    // The version file is stored unpacked and the folder entry has no data. The large data file
    // ends in the tag, so each release's archive differs.
    return {
        {"corvanta", game, 0100755, true},
        {"crv-updater", "#!/bin/sh\nexit 0\n", 0100755, true},
        {"crv-installation.txt", "This folder is an installation of Corvanta that updates itself.\n", 0100644, true},
        {"crv-version.txt", tag + "\n", 0100644, false},
        {"data/", "", 0040755, false},
        {"data/sounds.dat", std::string(5000, 's') + tag, 0100644, true},
    };
}
