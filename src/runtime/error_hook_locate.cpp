// Where in the game a fault happened: the report copy unwinds the faulting thread from the registers and the copy of
// its stack that the hook took, reads the debug information of the program and its libraries (elfutils' libdw),
// and takes the innermost frame whose source lies in one of the game's module folders.
#include "runtime/error_hook_testing.h"
#include "runtime/internal/error_hook_snapshot.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The game's own code: these folders under the source folder's src/ (the entry point, src/main.cpp, counts as the
// main module). Everything else, the runtime beneath the game included, is library code.
constexpr const char *GAME_MODULES[] = {"brix", "web", "progtools", "time", "sound", "key", "structs", "menu"};
constexpr const char *MAIN_MODULE = "brix";
constexpr int FRAME_LIMIT = 512;   // frames looked at before giving up

struct Unwinding {
    const FaultSnapshot *snapshot;
    std::string sourceRoot;
    bool threadGiven = false;
    int frames = 0;
    GamePosition found;
};

pid_t nextThread(Dwfl *, void *arg, void **threadArg)
{
    auto *u = static_cast<Unwinding *>(arg);
    if (u->threadGiven)
        return 0;
    u->threadGiven = true;
    *threadArg = arg;
    return u->snapshot->header.tid;
}

bool getThread(Dwfl *, pid_t tid, void *arg, void **threadArg)
{
    auto *u = static_cast<Unwinding *>(arg);
    *threadArg = arg;
    return tid == u->snapshot->header.tid;
}

// Only the copied stack can be read: the saved registers and return addresses that unwinding needs are there.
bool readMemory(Dwfl *, Dwarf_Addr address, Dwarf_Word *result, void *arg)
{
    const FaultSnapshot &s = *static_cast<Unwinding *>(arg)->snapshot;
    uint64_t start = s.header.stackStart;
    if (address < start || address - start > s.stack.size() || s.stack.size() - (address - start) < sizeof *result)
        return false;
    std::memcpy(result, s.stack.data() + (address - start), sizeof *result);
    return true;
}

bool setInitialRegisters(Dwfl_Thread *thread, void *arg)
{
    const FaultSnapshotHeader &h = static_cast<Unwinding *>(arg)->snapshot->header;
    Dwarf_Word registers[FAULT_SNAPSHOT_REGISTERS];
    for (uint32_t i = 0; i < h.registerCount; ++i)
        registers[i] = h.registers[i];
    if (!dwfl_thread_state_registers(thread, 0, h.registerCount, registers))
        return false;
    dwfl_thread_state_register_pc(thread, h.pc);
    return true;
}

const Dwfl_Thread_Callbacks THREAD_CALLBACKS = {nextThread, getThread, readMemory, setInitialRegisters, nullptr,
                                                nullptr};

// Drops "." steps and resolves ".." steps by their text (a build folder beside the sources names them
// "build/../src/...").
std::string normalPath(const std::string &path)
{
    std::vector<std::string> steps;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        std::string step = path.substr(at, slash - at);
        if (step == "..") {
            if (!steps.empty() && steps.back() != "..")
                steps.pop_back();
            else if (path[0] != '/')
                steps.push_back(step);
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        at = slash + 1;
    }
    std::string out = path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < steps.size(); ++i)
        out += (i ? "/" : "") + steps[i];
    return out;
}

// The source file of a line-table entry or of an inlined call, made absolute with the unit's folder.
std::string absoluteSource(const char *file, Dwarf_Die *unit)
{
    if (!file)
        return "";
    if (file[0] == '/' || !unit)
        return file;
    Dwarf_Attribute attr;
    const char *folder = dwarf_formstring(dwarf_attr(unit, DW_AT_comp_dir, &attr));
    return folder ? std::string(folder) + "/" + file : file;
}

bool takeIfGame(Unwinding &u, const std::string &file, int64_t line)
{
    if (line <= 0)
        return false;
    std::string module = error_hook_module_of(file, u.sourceRoot);
    if (module.empty())
        return false;
    u.found = {module, line};
    return true;
}

// The game statement at a code address: the line of the instruction itself when it is the game's, else the
// game's call of the inlined code it belongs to, innermost first.
bool gameStatementAt(Unwinding &u, Dwfl *dwfl, Dwarf_Addr pc)
{
    Dwfl_Module *module = dwfl_addrmodule(dwfl, pc);
    if (!module)
        return false;
    Dwarf_Addr bias = 0;
    Dwarf_Die *unit = dwfl_module_addrdie(module, pc, &bias);
    if (Dwfl_Line *line = dwfl_module_getsrc(module, pc)) {
        int number = 0;
        const char *file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr);
        if (takeIfGame(u, absoluteSource(file, unit), number))
            return true;
    }
    if (!unit)
        return false;
    Dwarf_Files *files = nullptr;
    size_t fileCount = 0;
    if (dwarf_getsrcfiles(unit, &files, &fileCount) != 0)
        return false;
    Dwarf_Die *scopes = nullptr;
    int count = dwarf_getscopes(unit, pc - bias, &scopes);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        if (dwarf_tag(&scopes[i]) != DW_TAG_inlined_subroutine)
            continue;
        Dwarf_Attribute attr;
        Dwarf_Word fileIndex = 0, callLine = 0;
        if (dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_file, &attr), &fileIndex) != 0 ||
            dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_line, &attr), &callLine) != 0 || fileIndex >= fileCount)
            continue;
        const char *file = dwarf_filesrc(files, fileIndex, nullptr, nullptr);
        found = takeIfGame(u, absoluteSource(file, unit), int64_t(callLine));
    }
    std::free(scopes);
    return found;
}

int onFrame(Dwfl_Frame *frame, void *arg)
{
    auto *u = static_cast<Unwinding *>(arg);
    Dwarf_Addr pc = 0;
    bool activation = false;
    if (!dwfl_frame_pc(frame, &pc, &activation))
        return DWARF_CB_ABORT;
    // A caller's address is where its call returns to: the call itself is the byte before.
    if (!activation && pc > 0)
        pc -= 1;
    Dwfl *dwfl = dwfl_thread_dwfl(dwfl_frame_thread(frame));
    if (gameStatementAt(*u, dwfl, pc) || ++u->frames >= FRAME_LIMIT)
        return DWARF_CB_ABORT;
    return DWARF_CB_OK;
}

} // namespace

std::string error_hook_source_root()
{
    return CRV_SOURCE_ROOT;
}

std::string error_hook_module_of(const std::string &sourcePath, const std::string &sourceRoot)
{
    if (sourcePath.empty() || sourceRoot.empty())
        return "";
    std::string path = normalPath(sourcePath), root = normalPath(sourceRoot) + "/src/";
    if (path.compare(0, root.size(), root) != 0)
        return "";
    std::string rest = path.substr(root.size());
    size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return rest == "main.cpp" ? MAIN_MODULE : "";
    std::string folder = rest.substr(0, slash);
    for (const char *m : GAME_MODULES)
        if (folder == m)
            return folder;
    return "";
}

bool error_hook_read_snapshot(int fd, FaultSnapshot &snapshot)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return false;
    uint64_t size = uint64_t(st.st_size);
    FaultSnapshotHeader &h = snapshot.header;
    if (size < sizeof h || pread(fd, &h, sizeof h, 0) != ssize_t(sizeof h) ||
        std::memcmp(h.magic, FAULT_SNAPSHOT_MAGIC, sizeof h.magic) != 0 || h.registerCount > FAULT_SNAPSHOT_REGISTERS)
        return false;
    if (h.mapsOffset > size || h.mapsLength > size - h.mapsOffset || h.stackOffset > size ||
        h.stackLength > size - h.stackOffset)
        return false;
    snapshot.maps.resize(h.mapsLength);
    snapshot.stack.resize(h.stackLength);
    return pread(fd, snapshot.maps.data(), h.mapsLength, off_t(h.mapsOffset)) == ssize_t(h.mapsLength) &&
           pread(fd, snapshot.stack.data(), h.stackLength, off_t(h.stackOffset)) == ssize_t(h.stackLength);
}

GamePosition error_hook_locate(const FaultSnapshot &snapshot, const std::string &sourceRoot)
{
    Unwinding u{&snapshot, sourceRoot, false, 0, {}};
    if (snapshot.header.registerCount == 0 || snapshot.maps.empty())
        return u.found;
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                             nullptr};
    Dwfl *dwfl = dwfl_begin(&callbacks);
    if (!dwfl)
        return u.found;
    std::string maps = snapshot.maps;
    FILE *mapsFile = fmemopen(maps.data(), maps.size(), "r");
    dwfl_report_begin(dwfl);
    bool reported = mapsFile && dwfl_linux_proc_maps_report(dwfl, mapsFile) == 0;
    if (mapsFile)
        std::fclose(mapsFile);
    dwfl_report_end(dwfl, nullptr, nullptr);
    if (reported && dwfl_attach_state(dwfl, nullptr, snapshot.header.pid, &THREAD_CALLBACKS, &u))
        dwfl_getthread_frames(dwfl, snapshot.header.tid, onFrame, &u);
    dwfl_end(dwfl);
    return u.found;
}
