// updater/update_archive.h — reading and checking an update archive: a zip file of a release, signed by its
// publisher.
//
// Nothing in an archive is trusted before it has passed every check: the publisher's Ed25519 signature over the
// whole file, the zip structure (offsets and sizes inside the file, no overlapping entries, no encryption, stored
// or deflated data only), every name (relative, without "." or ".." parts, no backslash, no control character, no
// duplicate), every kind (plain files and folders only: no links, no devices), the sizes and the checksum of every
// entry, and the files every release must hold. Failures say why, in words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UpdateEntry {
    std::string name;         // path inside the installation, '/'-separated, no trailing slash
    bool folder = false;
    bool executable = false;  // a file that is run: made with mode 0755, else 0644
    uint16_t method = 0;      // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint64_t packedSize = 0;  // bytes in the archive
    uint64_t size = 0;        // bytes once unpacked
    uint64_t headerOffset = 0;   // the entry's local header in the archive
    uint64_t dataOffset = 0;     // its packed bytes
};

struct UpdateArchive {
    std::vector<unsigned char> bytes;   // the whole file
    std::vector<UpdateEntry> entries;   // in the archive's order
};

// The signature (128 hexadecimal digits, blanks and line breaks after them allowed) of data under the public key
// (64 hexadecimal digits). An empty key refuses everything.
bool update_signature_valid(const std::vector<unsigned char> &data, const std::string &signatureText,
                            const std::string &publicKeyHex, std::string &why);
// The zip structure, the names and kinds of the entries, and the files a release must hold. Takes the bytes.
bool update_archive_parse(std::vector<unsigned char> bytes, UpdateArchive &archive, std::string &why);
// One entry unpacked and checked against its size and checksum; contents may be null to check only.
bool update_archive_unpack_entry(const UpdateArchive &archive, const UpdateEntry &entry, std::string *contents,
                                 std::string &why);
// All of it: the archive and its signature read from disk, the signature verified, the archive parsed and every
// entry unpacked in memory once and checked.
bool update_archive_load(const std::string &archivePath, const std::string &signaturePath,
                         const std::string &publicKeyHex, UpdateArchive &archive, std::string &why);

// The release's version, from its version file: the text of the file's one line (a byte order mark before it and
// line breaks or blanks after it are not part of it). False when the file is missing, damaged, or not one line of
// at most 64 printable characters.
bool update_archive_version(const UpdateArchive &archive, std::string &version, std::string &why);
// The same reading of a version file's text; false when it holds no version.
bool update_version_in_text(std::string text, std::string &version);
// The same of a version file on disk (an installed release's): a regular file, not a link, of at most 256 bytes;
// false when there is none or it holds no version.
bool update_version_in_file(const std::string &path, std::string &version);
// Whether candidate is a later version than current: both are numbers separated by dots ("1.10.0" is later than
// "1.9.2", "1.2" equals "1.2.0"). A candidate that is not such a version is never later.
bool update_version_later(const std::string &candidate, const std::string &current);

// Signing releases (crv-sign, and the tests with keys of their own). Keys and signatures in hexadecimal.
bool update_make_key_pair(std::string &publicKeyHex, std::string &secretKeyHex);
std::string update_sign(const std::vector<unsigned char> &data, const std::string &secretKeyHex);   // "" on failure
