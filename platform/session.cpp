// SPDX-License-Identifier: MIT
// DosStartSession and DosSelectSession on posix_spawn, and the table of running sessions.
#include "platform/session.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/handletable.h"
#include "platform/paths.h"
#include "platform/session_alias.h"

extern char** environ;

namespace {

struct Session {
    PID pid = 0;
    bool related = false;
    bool watched = false; // a reaper thread waits for it; else it is polled
};

// Only running sessions are kept: the reaper removes a session when its process ends, so an
// id given out that is missing belongs to a session that has ended.
// Never destroyed: a detached reaper thread may still forget its session while exit handlers
// run, after a table with static storage would already be gone.
HandleTable<uint32_t, Session>& Sessions = *new HandleTable<uint32_t, Session>(1);
using SessionTable = HandleTable<uint32_t, Session>::Locked;

std::atomic<SessionActivateHook> ActivateHook{nullptr};
std::atomic<SessionStartHook> StartHook{nullptr};

// By id: once reaped, the pid may already belong to a newer session.
void Forget(uint32_t id) {
    Sessions.Remove(id);
}

// The argument carries the session id in its high and the pid in its low 32 bits.
void* Reaper(void* arg) {
    uint64_t packed = reinterpret_cast<uintptr_t>(arg);
    pid_t pid = static_cast<pid_t>(packed & 0xFFFFFFFFu);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // ECHILD too: someone else reaped it, or children are reaped by the kernel.
    Forget(static_cast<uint32_t>(packed >> 32));
    return nullptr;
}

// Sessions without a reaper thread (thread creation failed) are reaped here.
void PollUnwatched(SessionTable& table) {
    table.RemoveIf([](uint32_t, const Session& s) {
        int status = 0;
        return !s.watched && waitpid(static_cast<pid_t>(s.pid), &status, WNOHANG) != 0;
    });
}

bool Watch(uint32_t id, PID pid) {
    static_assert(sizeof(uintptr_t) == 8, "the reaper's argument packs id and pid");
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, Reaper,
                            reinterpret_cast<void*>(uintptr_t(id) << 32 | uintptr_t(pid)));
    pthread_attr_destroy(&attr);
    return rc == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    char buf[4096];
    if (!getcwd(buf, sizeof buf))
        return path;
    std::string out = buf;
    if (out.back() != '/')
        out += '/';
    return out + path;
}

bool HasDrive(const std::string& s) {
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// "D:" alone is the root of D:, as a drive chosen for a session's directory means.
std::string WithRoot(const std::string& os2Path) {
    return os2Path.size() == 2 && HasDrive(os2Path) ? os2Path + "\\" : os2Path;
}

// An OS/2 path or a host path ('/' in front, or a '/' and no drive or backslash) as a host
// path; empty when an OS/2 path does not resolve.
std::string HostPathOf(const std::string& name) {
    bool os2 = HasDrive(name) || name.find('\\') != std::string::npos;
    if (!os2)
        return Absolute(name);
    std::string host;
    if (ResolveOs2Path(WithRoot(name), host) != NO_ERROR)
        return {};
    return Absolute(host);
}

std::string UserShell() {
    if (const char* s = getenv("SHELL"); s && s[0] == '/' && access(s, X_OK) == 0)
        return s;
    if (struct passwd* pw = getpwuid(getuid());
        pw && pw->pw_shell && pw->pw_shell[0] == '/' && access(pw->pw_shell, X_OK) == 0)
        return pw->pw_shell;
    return "/bin/sh";
}

std::string HomeDir() {
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        struct passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return home && IsDirectory(home) ? std::string(home) : std::string();
}

// A start argument that names a place on a mapped drive goes over as its host path: the
// program on the other end is a Linux program.
std::string TranslateArgument(const std::string& arg) {
    if (!HasDrive(arg) || !(arg.size() == 2 || arg[2] == '\\' || arg[2] == '/') || !DriveOf(arg[0]))
        return arg;
    std::string host;
    if (ResolveOs2Path(WithRoot(arg), host) != NO_ERROR)
        return arg;
    return host;
}

struct Command {
    std::string execPath;          // what is run
    std::vector<std::string> argv; // argv[0] as the table or the caller named it
};

// The words of a candidate with "%*" replaced by `inserted`.
std::vector<std::string> Expand(const std::vector<std::string>& words,
                                const std::vector<std::string>& inserted) {
    std::vector<std::string> out;
    for (const std::string& w : words) {
        if (w == "%*")
            out.insert(out.end(), inserted.begin(), inserted.end());
        else
            out.push_back(w);
    }
    return out;
}

// The installed program a candidate's first word names ($NAME: the one a variable names).
std::string ProgramOfWord(const std::string& word) {
    if (word.size() > 1 && word[0] == '$') {
        const char* v = getenv(word.c_str() + 1);
        return v && *v ? FindInstalledProgram(v) : std::string();
    }
    return FindInstalledProgram(word);
}

// Wraps a command (program path first) in the first installed terminal emulator.
bool InTerminal(const std::vector<AliasEntry>& table, Command& cmd) {
    const AliasEntry* terms = FindAlias(table, TerminalAliasName);
    if (!terms)
        return false;
    std::vector<std::string> inner = cmd.argv;
    inner[0] = cmd.execPath;
    for (const AliasCandidate& c : terms->candidates) {
        if (c.words.empty())
            continue;
        std::string prog = ProgramOfWord(c.words[0]);
        if (prog.empty())
            continue;
        std::vector<std::string> words(c.words.begin() + 1, c.words.end());
        cmd.execPath = prog;
        cmd.argv = {prog};
        for (std::string& w : Expand(words, inner))
            cmd.argv.push_back(std::move(w));
        return true;
    }
    return false;
}

// The first installed candidate of an alias. inTerminal tells whether it already runs in one.
APIRET FromAlias(const std::vector<AliasEntry>& table, const AliasEntry& alias,
                 const std::vector<std::string>& params, const std::string& inputs, Command& cmd,
                 bool& inTerminal) {
    for (const AliasCandidate& c : alias.candidates) {
        Command trial;
        if (c.words.empty()) {
            // (terminal) alone: the user's shell in a terminal, with /K or /C as given.
            ShellCommand shell = CommandProcessorLine(UserShell(), inputs);
            trial.execPath = shell.execPath;
            trial.argv = shell.argv;
        } else {
            trial.execPath = ProgramOfWord(c.words[0]);
            if (trial.execPath.empty())
                continue;
            trial.argv = Expand(c.words, params);
            trial.argv[0] = c.words[0];
        }
        if (c.inTerminal && !InTerminal(table, trial))
            continue;
        cmd = std::move(trial);
        inTerminal = c.inTerminal;
        return NO_ERROR;
    }
    return ERROR_FILE_NOT_FOUND;
}

bool IsTextType(uint16_t type) {
    return type == SSF_TYPE_FULLSCREEN || type == SSF_TYPE_WINDOWABLEVIO || type == SSF_TYPE_VDM ||
           type == SSF_TYPE_WINDOWEDVDM;
}

bool ValidType(uint16_t type) {
    return type == SSF_TYPE_DEFAULT || type == SSF_TYPE_PM || IsTextType(type);
}

APIRET BuildCommand(const STARTDATA& data, Command& cmd) {
    const std::string& name = data.PgmName;
    if (name.empty())
        return ERROR_FILE_NOT_FOUND;
    std::vector<std::string> params;
    for (const std::string& a : SplitParameters(data.PgmInputs))
        params.push_back(TranslateArgument(a));

    std::string file;
    bool bare = !HasDrive(name) && name.find('\\') == std::string::npos &&
                name.find('/') == std::string::npos;
    if (bare) {
        file = FindInstalledProgram(name);
    } else {
        std::string host = HostPathOf(name);
        struct stat st {};
        if (!host.empty() && stat(host.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0)
                return ERROR_ACCESS_DENIED;
            file = host;
        }
    }

    std::vector<AliasEntry> table = LoadAliasTable();
    bool inTerminal = false;
    if (!file.empty()) {
        cmd.execPath = file;
        cmd.argv = {bare ? name : file};
        cmd.argv.insert(cmd.argv.end(), params.begin(), params.end());
    } else {
        const AliasEntry* alias = FindAlias(table, name);
        if (!alias || name == TerminalAliasName)
            return ERROR_FILE_NOT_FOUND;
        if (APIRET rc = FromAlias(table, *alias, params, data.PgmInputs, cmd, inTerminal);
            rc != NO_ERROR)
            return rc;
    }
    if (IsTextType(data.SessionType) && !inTerminal && !InTerminal(table, cmd))
        return ERROR_FILE_NOT_FOUND;
    return NO_ERROR;
}

// The child's working directory; empty = the parent's.
APIRET WorkingDirectory(const STARTDATA& data, std::string& dir) {
    dir.clear();
    if (data.WorkDir.empty()) {
        if (data.InheritOpt == SSF_INHERTOPT_SHELL)
            dir = HomeDir();
        return NO_ERROR;
    }
    dir = HostPathOf(data.WorkDir);
    if (dir.empty() || !IsDirectory(dir))
        return ERROR_PATH_NOT_FOUND;
    return NO_ERROR;
}

bool HasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

APIRET Spawn(const Command& cmd, const std::string& dir, PID* pidOut) {
    std::vector<char*> argv;
    for (const std::string& a : cmd.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    int err = 0;
    if (!dir.empty())
        err = posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (!err)
        err = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!err)
        err = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (!err)
        err = posix_spawnattr_setsigmask(&attr, &none);
    if (!err)
        err = posix_spawnattr_setsigdefault(&attr, &all);
    if (!err)
        err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                  POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    if (!err)
        err = posix_spawn(&pid, cmd.execPath.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err)
        return ApiretFromErrno(err);
    *pidOut = static_cast<PID>(pid);
    return NO_ERROR;
}

} // namespace

APIRET DosStartSession(const STARTDATA& data, uint32_t* sessionId, PID* pidOut) {
    if (!ValidType(data.SessionType) || data.Related > SSF_RELATED_CHILD ||
        data.FgBg > SSF_FGBG_BACK || data.InheritOpt > SSF_INHERTOPT_PARENT)
        return ERROR_INVALID_PARAMETER;
    if (HasNul(data.PgmName) || HasNul(data.PgmInputs) || HasNul(data.WorkDir))
        return ERROR_INVALID_PARAMETER;
    std::string dir;
    if (APIRET rc = WorkingDirectory(data, dir); rc != NO_ERROR)
        return rc;
    Command cmd;
    if (APIRET rc = BuildCommand(data, cmd); rc != NO_ERROR)
        return rc;
    PID pid = 0;
    uint32_t id = 0;
    {
        // Under the lock, so the reaper cannot look for the process before it is listed.
        SessionTable table = Sessions.Lock();
        PollUnwatched(table);
        if (APIRET rc = Spawn(cmd, dir, &pid); rc != NO_ERROR)
            return rc;
        id = table.Add({pid, data.Related == SSF_RELATED_CHILD, false});
        table.Find(id)->watched = Watch(id, pid);
    }
    if (SessionStartHook hook = StartHook.load())
        hook(pid, data);
    if (sessionId)
        *sessionId = id;
    if (pidOut)
        *pidOut = pid;
    return NO_ERROR;
}

APIRET DosSelectSession(uint32_t sessionId) {
    PID pid = 0;
    {
        SessionTable table = Sessions.Lock();
        PollUnwatched(table);
        if (!table.Issued(sessionId))
            return ERROR_SMG_INVALID_SESSION_ID;
        const Session* found = table.Find(sessionId);
        if (!found)
            return ERROR_SMG_SESSION_NOT_FOUND;
        if (!found->related)
            return ERROR_SMG_SESSION_NOT_PARENT;
        pid = found->pid;
    }
    SessionActivateHook hook = ActivateHook.load();
    if (!hook)
        return ERROR_NOT_SUPPORTED;
    return hook(pid);
}

void SetSessionActivateHook(SessionActivateHook hook) {
    ActivateHook.store(hook);
}

void SetSessionStartHook(SessionStartHook hook) {
    StartHook.store(hook);
}

bool SessionRunning(uint32_t sessionId) {
    return SessionPid(sessionId) != 0;
}

PID SessionPid(uint32_t sessionId) {
    SessionTable table = Sessions.Lock();
    PollUnwatched(table);
    const Session* s = table.Find(sessionId);
    return s ? s->pid : 0;
}
