// SPDX-License-Identifier: MIT
#include "platform/modules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/handletable.h"
#include "platform/linux/procpid.h"

namespace {

// Handles are dlopen's own; the record counts the loads a free undoes.
HandleTable<HMODULE, int> gLoaded;

// stat follows symbolic links, so a link to a library counts as a file.
bool IsFile(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// "Theseus0" gives libTheseus0.so, Theseus0.so, Theseus0, then the same three in lower case. A
// name already in lower case gives three, as duplicates are dropped.
std::vector<std::string> FileNames(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& n : {name, Lower(name)}) {
        for (const std::string& f : {"lib" + n + ".so", n + ".so", n})
            if (std::find(out.begin(), out.end(), f) == out.end())
                out.push_back(f);
    }
    return out;
}

std::string ProgramDir() {
    std::string p = host::OwnProgramPath();
    size_t slash = p.rfind('/');
    // Without a slash the result is empty, and FindModuleFile then leaves out the folders relative
    // to the program.
    return slash == std::string::npos ? "" : p.substr(0, slash);
}

void CopyName(char* out, uint32_t size, const std::string& name) {
    if (!out || size == 0)
        return;
    // One byte is kept for the terminator: with size 4, "abcdef" becomes "abc".
    size_t n = std::min<size_t>(name.size(), size - 1);
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

// The library a dlerror text names as missing, when it is not `self`; "" otherwise.
std::string MissingDependency(const std::string& err, const std::string& self) {
    static const char kNoFile[] = ": cannot open shared object file";
    size_t at = err.find(kNoFile);
    if (at == std::string::npos)
        return "";
    // The loader puts the name it could not open before the marker: "libz.so.1: cannot open shared
    // object file: ..." gives "libz.so.1".
    std::string who = err.substr(0, at);
    return who == self ? "" : who;
}

} // namespace

std::string FindModuleFile(const std::string& moduleName) {
    if (moduleName.empty())
        return "";
    // A name with a slash is never searched for and comes back as given, without realpath.
    if (moduleName.find('/') != std::string::npos)
        return IsFile(moduleName) ? moduleName : "";
    std::vector<std::string> dirs;
    if (const char* lp = getenv("KORVANE_LIBPATH")) {
        std::string s = lp;
        size_t pos = 0;
        while (pos <= s.size()) {
            size_t c = s.find(':', pos);
            if (c == std::string::npos)
                c = s.size();
            // Empty entries are skipped: "/a::/b" adds "/a" and "/b".
            if (c > pos)
                dirs.push_back(s.substr(pos, c - pos));
            pos = c + 1;
        }
    }
    if (Lower(moduleName) == "theseus0") {
        // When this names a file it wins at once, even over KORVANE_LIBPATH. Taken as a directory
        // it comes after those entries.
        if (const char* t = getenv("KORVANE_THESEUS"); t && *t) {
            if (IsFile(t))
                return t;
            dirs.push_back(t);
        }
    }
    // The program's own modules folder, LIBDIR/korvane, private to it: beside the running
    // program (the build tree keeps lib/korvane beside bin; an installed tree, also one moved
    // as a whole, has it where the install put it relative to bin), then where it was
    // installed.
    std::string prog = ProgramDir();
    if (!prog.empty()) {
        dirs.push_back(prog + "/../lib/korvane");
#ifdef KORVANE_MODULE_DIR_FROM_BIN
        dirs.push_back(prog + "/" KORVANE_MODULE_DIR_FROM_BIN);
#endif
    }
#ifdef KORVANE_MODULE_DIR
    dirs.push_back(KORVANE_MODULE_DIR);
#endif
    // Directory order outranks spelling: every spelling is tried in one directory before the next
    // one is looked at.
    for (const std::string& d : dirs)
        for (const std::string& f : FileNames(moduleName)) {
            std::string p = d + "/" + f;
            if (IsFile(p)) {
                char real[PATH_MAX];
                // Resolves links and the "/../" parts added above; if that fails, the unresolved
                // path still serves.
                return realpath(p.c_str(), real) ? std::string(real) : p;
            }
        }
    return "";
}

APIRET DosLoadModule(char* failName, uint32_t failNameSize, const std::string& moduleName,
                     HMODULE* hmod) {
    if (!hmod)
        return ERROR_INVALID_PARAMETER;
    *hmod = 0;
    // Clears the caller's buffer first, so it holds an empty string after a successful load.
    CopyName(failName, failNameSize, "");
    if (moduleName.empty()) {
        CopyName(failName, failNameSize, moduleName);
        return ERROR_MOD_NOT_FOUND;
    }
    std::vector<std::string> tries;
    std::string file = FindModuleFile(moduleName);
    // A file found here is the only candidate. A bare name that was not found goes to the loader's
    // own search, in its ".so" spellings only, while a missing path leaves `tries` empty and ends
    // as ERROR_MOD_NOT_FOUND.
    if (!file.empty())
        tries.push_back(file);
    else if (moduleName.find('/') == std::string::npos)
        for (const std::string& f : FileNames(moduleName))
            if (f.find(".so") != std::string::npos)
                tries.push_back(f); // the system's search
    APIRET rc = ERROR_MOD_NOT_FOUND;
    std::string failed = moduleName;
    for (const std::string& t : tries) {
        dlerror();
        void* h = dlopen(t.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h) {
            // dlopen returns the same handle for a library that is already loaded, so a repeated
            // load raises the count instead of adding an entry.
            auto table = gLoaded.Lock();
            if (int* times = table.Find(reinterpret_cast<HMODULE>(h)))
                ++*times;
            else
                table.Put(reinterpret_cast<HMODULE>(h), 1);
            *hmod = reinterpret_cast<HMODULE>(h);
            return NO_ERROR;
        }
        const char* e = dlerror();
        std::string err = e ? e : "";
        std::string dep = MissingDependency(err, t);
        // A missing dependency means the module itself was found, so other spellings are not tried
        // and the dependency's name is reported.
        if (!dep.empty()) {
            rc = ERROR_MOD_NOT_FOUND;
            failed = dep;
            break;
        }
        // A candidate from the system search does not match here, so the loop goes on to the next
        // spelling.
        if (t == file) { // found, but it will not load
            rc = err.find("cannot open shared object file") != std::string::npos
                     ? ERROR_MOD_NOT_FOUND
                     : ERROR_BAD_EXE_FORMAT;
            break;
        }
    }
    CopyName(failName, failNameSize, failed);
    return rc;
}

APIRET DosQueryProcAddr(HMODULE hmod, uint32_t ordinal, const std::string& procName, void** proc) {
    if (!proc)
        return ERROR_INVALID_PARAMETER;
    *proc = nullptr;
    // Looked up under the lock: a free on another thread cannot unload the module meanwhile.
    auto table = gLoaded.Lock();
    // Unknown and fully freed handles are turned away before dlsym could see them.
    if (!table.Find(hmod))
        return ERROR_INVALID_HANDLE;
    if (ordinal != 0)
        return ERROR_INVALID_ORDINAL;
    if (procName.empty())
        return ERROR_PROC_NOT_FOUND;
    // Clears any older error text, so that what dlerror returns after dlsym belongs to this
    // lookup.
    dlerror();
    void* p = dlsym(reinterpret_cast<void*>(hmod), procName.c_str());
    if (dlerror() != nullptr || !p)
        return ERROR_PROC_NOT_FOUND;
    *proc = p;
    return NO_ERROR;
}

APIRET DosFreeModule(HMODULE hmod) {
    {
        auto table = gLoaded.Lock();
        int* times = table.Find(hmod);
        if (!times)
            return ERROR_INVALID_HANDLE;
        // After two loads the first free leaves the handle valid and the second removes it.
        if (--*times == 0)
            table.Remove(hmod);
    }
    // Each successful load took one dlopen reference, and this gives one back. It runs after the
    // lock is released, so the library's own unload code does not run with the table locked.
    dlclose(reinterpret_cast<void*>(hmod));
    return NO_ERROR;
}
