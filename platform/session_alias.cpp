// SPDX-License-Identifier: MIT
#include "platform/session_alias.h"

#include <cctype>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/session.h"

// Turns alias text into a table of entries and finds the programs they name on this machine.
// LoadAliasTable asks AliasFilePath where the file is, reads it and hands the text to
// ParseAliasTable, which cuts it into lines, candidates and words; when no file can be read, the
// built-in text goes through the same parser. No table is cached: a load returns a fresh vector,
// and FindAlias points into the vector it is given. FindInstalledProgram and CommandProcessorLine
// work on strings alone and need no table.
const char* const TerminalAliasName = "(terminal)";

// The same text is written to the user's file and parsed in memory as the fallback, so it must
// stay valid input for ParseAliasTable. A closing parenthesis directly followed by a double quote
// would end the raw string early.
const char* DefaultAliasText() {
    return R"(# Korvane program aliases: the Linux programs that answer OS/2 program names.
# They are used only when no file of the given name exists.
#
#   NAME = CANDIDATE | CANDIDATE | ...
#
# The first candidate whose program is installed is started. A candidate is a program (looked
# up on PATH unless it holds a '/') and its arguments; "%*" stands for the parameters of the
# start, which are not passed without it. (terminal) in front runs the program in a terminal
# emulator; (terminal) alone opens one with your shell. A program written $NAME is the one the
# environment variable NAME names. Names are compared without regard to case.

# Terminal emulators for text-mode sessions: "%*" is the program to run and its arguments.
(terminal) = $TERMINAL -e %* | x-terminal-emulator -e %* | gnome-terminal -- %* | konsole -e %* | xfce4-terminal -x %* | mate-terminal -x %* | xterm -e %*

# The programs of the default program list.
Cmd.EXE = (terminal)
VaultKp.EXE = deja-dup | backintime-qt | backintime-gtk | grsync | luckybackup
FDiskPM.EXE = gnome-disks | partitionmanager | gparted
SysLogPM.EXE = gnome-logs | ksystemlog | (terminal) journalctl -e
SysLevel.EXE = kinfocenter | hardinfo | gnome-control-center info-overview | xfce4-about
ClipOS2.EXE = copyq show | diodon | parcellite | clipit | xclipboard
IconEdit.EXE = kolourpaint %* | pinta %* | gimp %* | mtpaint %*
e.exe = gnome-text-editor %* | gedit %* | kwrite %* | kate %* | mousepad %* | xed %* | pluma %* | featherpad %* | leafpad %* | (terminal) nano %* | (terminal) vi %*
View.EXE = yelp man:bash | khelpcenter man:bash | (terminal) man bash

# Started from the menus: check disk and format (with the drive as parameter).
PMChkDsk.EXE = baobab %* | filelight %* | qdirstat %* | (terminal) ncdu %*
PMFormat.EXE = gnome-disks | partitionmanager | gparted
)";
}

namespace {

// Dropping '\r' as well lets a file with CRLF line ends parse like one with LF. A string of blanks
// only comes back empty.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// The right-hand side cut at every '|' outside double quotes.
std::vector<std::string> SplitCandidates(const std::string& rhs) {
    std::vector<std::string> parts;
    std::string cur;
    bool quoted = false;
    for (char c : rhs) {
        // The quotes stay in the pieces because SplitParameters needs them later. A doubled quote
        // toggles twice and so changes nothing: a "x|y" | b is cut only at the second bar.
        if (c == '"')
            quoted = !quoted;
        if (c == '|' && !quoted) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

std::vector<AliasEntry> DefaultTable() {
    return ParseAliasTable(DefaultAliasText());
}

// Appends to text, which may hold part of the file when a read fails midway. After a failed open,
// errno is what LoadAliasTable goes by.
bool ReadFile(const std::string& path, std::string& text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

// mkdir -p for the directories above the file.
void MakeParents(const std::string& path) {
    // Starting at 1 skips the root slash. Results are ignored since most directories usually exist
    // already; if one is really missing, opening the temporary file fails. For "/a/b/aliases" it
    // makes "/a" and "/a/b".
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0755);
}

// Writes the defaults under a temporary name and links it into place, so the user never sees
// half a file and a table someone else wrote meanwhile is never replaced. False when no table
// is in place afterwards (one that another process linked first counts as in place).
bool CreateDefaultFile(const std::string& path) {
    MakeParents(path);
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    // A fresh file of our own: nothing left or planted under the name is written through.
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string text = DefaultAliasText();
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == text.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && (link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    unlink(tmp.c_str());
    return ok;
}

// The regular-file test is needed because directories usually pass X_OK too.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::vector<AliasEntry> ParseAliasTable(const std::string& text) {
    std::vector<AliasEntry> table;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string line = Trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // Only the first '=' separates, so "A = b --x=y" gives the name "A" and the candidate "b
        // --x=y".
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        AliasEntry entry;
        entry.name = Trim(line.substr(0, eq));
        if (entry.name.empty())
            continue;
        for (const std::string& part : SplitCandidates(line.substr(eq + 1))) {
            AliasCandidate c;
            c.words = SplitParameters(part);
            // With the marker removed, words[0] is the program again. "(terminal)" alone leaves
            // words empty, which FromAlias takes as a request for the user's shell.
            if (!c.words.empty() && c.words[0] == TerminalAliasName) {
                c.inTerminal = true;
                c.words.erase(c.words.begin());
            }
            // Empty pieces, as in "a || b", are dropped. The entry itself is kept even without
            // candidates.
            if (c.inTerminal || !c.words.empty())
                entry.candidates.push_back(std::move(c));
        }
        // A later line for the same name replaces the earlier one.
        for (auto it = table.begin(); it != table.end(); ++it)
            if (strcasecmp(it->name.c_str(), entry.name.c_str()) == 0) {
                // erase invalidates the iterator, so the loop must stop here; one match is enough,
                // as earlier lines were deduplicated the same way.
                table.erase(it);
                break;
            }
        table.push_back(std::move(entry));
    }
    return table;
}

// The result points into table and holds only while that vector lives unchanged.
const AliasEntry* FindAlias(const std::vector<AliasEntry>& table, const std::string& name) {
    for (const AliasEntry& e : table)
        if (strcasecmp(e.name.c_str(), name.c_str()) == 0)
            return &e;
    return nullptr;
}

std::string AliasFilePath() {
    // This path is taken as given, even a relative one, while the two fallbacks below must be
    // absolute. An empty value counts as unset.
    if (const char* v = getenv("KORVANE_ALIASES"); v && *v)
        return v;
    if (const char* x = getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        return std::string(x) + "/korvane/aliases";
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        struct passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + "/.config/korvane/aliases";
}

std::vector<AliasEntry> LoadAliasTable() {
    std::string path = AliasFilePath();
    if (path.empty())
        return DefaultTable();
    std::string text;
    if (ReadFile(path, text))
        return ParseAliasTable(text);
    if (errno == ENOENT) {
        text.clear();
        if (CreateDefaultFile(path) && ReadFile(path, text))
            return ParseAliasTable(text);
    }
    return DefaultTable();
}

std::string FindInstalledProgram(const std::string& name) {
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    // The fallback list serves only an unset PATH; an empty one finds nothing.
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= dirs.size()) {
        size_t end = dirs.find(':', pos);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(pos, end - pos);
        pos = end + 1;
        // An empty PATH element means the current directory; a launcher should not run
        // whatever happens to lie there, so it is left out, as are relative ones.
        if (dir.empty() || dir[0] != '/')
            continue;
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

ShellCommand CommandProcessorLine(const std::string& shell, const std::string& inputs) {
    size_t at = inputs.find_first_not_of(" \t");
    char option = 0;
    // The option is one character after '/', followed by a blank or the end: "/K ls" counts,
    // "/Kls" does not and opens the plain shell.
    if (at != std::string::npos && inputs[at] == '/' && at + 1 < inputs.size() &&
        (at + 2 == inputs.size() || inputs[at + 2] == ' ' || inputs[at + 2] == '\t'))
        option = char(toupper(static_cast<unsigned char>(inputs[at + 1])));
    std::string text;
    if (option == 'C' || option == 'K') {
        // Only blanks before the text are skipped: "/c  ls -l" gives option 'C' and text "ls -l".
        size_t from = inputs.find_first_not_of(" \t", at + 2);
        if (from != std::string::npos)
            text = inputs.substr(from);
    }
    if (text.empty())
        return {shell, {shell}};
    if (option == 'C')
        return {shell, {shell, "-c", text}};
    // The shell runs the text, then an interactive shell takes over; the text and the shell
    // arrive as $1 and $0, so nothing is pasted into a script.
    return {"/bin/sh", {"/bin/sh", "-c", "\"$0\" -c \"$1\"; exec \"$0\"", shell, text}};
}
