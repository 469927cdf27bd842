// Any bytes as what the runtime-error report is built from: the fault's code, the line, the source file the debug
// information names, and the snapshot file the faulting process hands over. The module must be one of the game's
// or none; the text for the error box must say "File:" and "Line:" exactly when a game statement is known and end
// with the fault's own words, in printable UTF-8; a damaged snapshot must be refused or read within its file.
#include "progtools/runtime_error.h"
#include "runtime/error_hook.h"
#include "runtime/error_hook_testing.h"
#include "runtime/internal/error_hook_snapshot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_runtime_error: %s\n", what);
        std::abort();
    }
}

const char *const MODULES[] = {"brix", "web", "progtools", "time", "sound", "key", "structs", "menu"};

bool printable(const std::string &text)
{
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c >= 0x7f)
            return false;
    return true;
}

int memoryFile()
{
    static int fd = memfd_create("fuzz_runtime_error", MFD_CLOEXEC);
    check(fd >= 0, "memfd_create failed");
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 13)
        return 0;
    uint32_t code;
    int64_t line;
    std::memcpy(&code, data, 4);
    std::memcpy(&line, data + 4, 8);
    const bool underRoot = (data[12] & 1) != 0;   // a path inside the game's source folder, or any text
    const std::string rest(reinterpret_cast<const char *>(data + 13), size - 13);
    const std::string root = "/build/corvanta";
    const std::string source = underRoot ? root + "/src/" + rest : rest;

    const std::string module = error_hook_module_of(source, root);
    bool known = module.empty();
    for (const char *m : MODULES)
        known = known || module == m;
    check(known, "a module that is not the game's");

    const std::string message = error_hook_message_of(code);
    check(!message.empty() && printable(message), "the fault's words are empty or not printable");

    error_hook_set_record(code, module, line);
    const std::string details = runtimeErrorDetails();
    const bool positioned = !module.empty() && line >= 0;
    check((details.rfind("File: " + module + "\n", 0) == 0) == positioned, "File: without a position, or missing");
    check((details.find("Line: ") != std::string::npos) == positioned, "Line: without a position, or missing");
    check(details.size() >= message.size() + 1 &&
              details.compare(details.size() - message.size() - 1, std::string::npos, "\n" + message) == 0,
          "the text does not end with the fault");
    check(printable(details), "the text for the box is not printable");

    // The snapshot file, as the faulting process left it, with its magic (so that the header is read) or without.
    const int fd = memoryFile();
    check(ftruncate(fd, 0) == 0, "ftruncate failed");
    std::string file = underRoot ? std::string(FAULT_SNAPSHOT_MAGIC, sizeof FAULT_SNAPSHOT_MAGIC) + rest : rest;
    check(pwrite(fd, file.data(), file.size(), 0) == ssize_t(file.size()), "pwrite failed");
    FaultSnapshot snapshot;
    if (error_hook_read_snapshot(fd, snapshot)) {
        const FaultSnapshotHeader &h = snapshot.header;
        check(h.registerCount <= FAULT_SNAPSHOT_REGISTERS, "too many registers read");
        check(snapshot.maps.size() == h.mapsLength && snapshot.stack.size() == h.stackLength, "lengths differ");
        check(h.mapsOffset + h.mapsLength <= file.size() && h.stackOffset + h.stackLength <= file.size(),
              "read past the file");
    }
    error_hook_set_record(0, "", -1);
    return 0;
}
