// crv-sign: makes the publisher's key pair, signs a release's update archive, and checks a signature.
#include "updater/update_archive.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Exit status 2 marks a wrongly formed command line, so callers can tell it apart from status 1,
// which every failed keygen, sign or verify returns.
int usage()
{
    std::cerr << "usage:\n"
                 "  crv-sign keygen SECRET_KEY_FILE       makes a key pair: the secret key goes into the file (which\n"
                 "                                         must not exist yet), the public key is printed\n"
                 "  crv-sign sign SECRET_KEY_FILE ARCHIVE  writes ARCHIVE.sig beside the archive\n"
                 "  crv-sign verify PUBLIC_KEY ARCHIVE     checks ARCHIVE.sig and the archive's contents\n";
    return 2;
}

// Reads the whole file as bytes. A failbit at end of file is the normal end of reading, so only a
// hard stream error counts as failure.
bool readBytes(const std::string &path, std::vector<unsigned char> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The key file holds the hex key and a newline, as keygen writes it; getline drops the newline. An
// unreadable file gives an empty string, which update_sign rejects, so the caller reports "holds
// no secret key".
std::string firstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    // Every command takes one or two arguments after its name; the per-command checks below
    // enforce which count.
    if (argc != 3 && argc != 4)
        return usage();
    const std::string command = argv[1];
    if (command == "keygen" && argc == 3) {
        std::string publicKey, secretKey;
        if (!update_make_key_pair(publicKey, secretKey)) {
            std::cerr << "crv-sign: no key pair could be made\n";
            return 1;
        }
        // Readable by its owner only, and never written over an existing key.
        int fd = open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        std::string text = secretKey + "\n";
        // A short write counts as failure, like a failed close. Because of O_EXCL, an existing
        // file makes open fail here rather than be overwritten.
        if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size()) || close(fd) != 0) {
            std::cerr << "crv-sign: the secret key cannot be written to " << argv[2] << " (does it exist already?)\n";
            return 1;
        }
        std::cout << publicKey << "\n";
        return 0;
    }
    if (command == "sign" && argc == 4) {
        std::vector<unsigned char> archive;
        if (!readBytes(argv[3], archive)) {
            std::cerr << "crv-sign: " << argv[3] << " cannot be read\n";
            return 1;
        }
        // The whole archive is signed byte for byte, so any change to it after signing, even to
        // the zip comment, invalidates the signature.
        std::string signature = update_sign(archive, firstLine(argv[2]));
        if (signature.empty()) {
            std::cerr << "crv-sign: " << argv[2] << " holds no secret key\n";
            return 1;
        }
        // An existing .sig is replaced. The trailing newline is harmless because
        // update_signature_valid trims trailing whitespace.
        std::ofstream out(std::string(argv[3]) + ".sig", std::ios::trunc);
        out << signature << "\n";
        if (!out.flush()) {
            std::cerr << "crv-sign: the signature cannot be written\n";
            return 1;
        }
        return 0;
    }
    if (command == "verify" && argc == 4) {
        UpdateArchive archive;
        std::string why;
        std::string version;
        // Runs the same checks the updater runs: signature, zip structure, every file's data and
        // checksum, then the version file.
        if (!update_archive_load(argv[3], std::string(argv[3]) + ".sig", argv[2], archive, why) ||
            !update_archive_version(archive, version, why)) {
            std::cerr << "crv-sign: refused: " << why << "\n";
            return 1;
        }
        std::cout << "good: " << archive.entries.size() << " entries, version " << version << ", signed by that key\n";
        return 0;
    }
    return usage();
}
