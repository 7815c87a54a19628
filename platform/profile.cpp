// SPDX-License-Identifier: MIT
#include "platform/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "platform/handletable.h"
#include "platform/linux/hexdigit.h"
#include "platform/linux/safefile.h"
#include "platform/paths.h"

namespace {

struct Key {
    std::string name;
    std::string value;
};
struct App {
    std::string name;
    std::vector<Key> keys;
};
struct Profile {
    std::string hostPath;
    host::HeldFolder folder; // the file's folder, opened once: every read and write is in it
    std::string name;
    std::vector<App> apps;
    bool damaged = false; // the file on disk could not be parsed and is not yet kept
    std::string damagedText;
    int refused = 0;    // what stands at the name is no file to replace (a link, a directory)
    int writeError = 0; // errno of the last write that failed, 0 after one that worked
};

// A profile is a few kilobytes; a larger file is not one.
constexpr size_t ProfileLimit = 4 << 20;

HandleTable<HINI, Profile> Profiles(1);

bool DecodeName(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size())
                return false;
            int hi = host::HexDigit(text[i + 1]), lo = host::HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out.push_back(char(hi * 16 + lo));
            i += 2;
        } else if (c == '[' || c == ']' || c == '=') {
            return false;
        } else {
            out.push_back(c);
        }
    }
    return true;
}

std::string EncodeName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        // A line's leading blanks are skipped and '#' or ';' there starts a comment, so a key
        // named so must not begin its line with them.
        bool lead = out.empty() && (c == ' ' || c == '#' || c == ';');
        if (lead || c == '%' || c == '[' || c == ']' || c == '=' || c < 0x20 || c > 0x7E) {
            char buf[4];
            snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

bool DecodeHex(const std::string& text, std::string& out) {
    out.clear();
    int hi = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (hi >= 0)
                return false; // blanks only between pairs
            continue;
        }
        int d = host::HexDigit(c);
        if (d < 0)
            return false;
        if (hi < 0) {
            hi = d;
        } else {
            out.push_back(char(hi * 16 + d));
            hi = -1;
        }
    }
    return hi < 0;
}

App* FindApp(Profile& p, const std::string& name) {
    for (App& a : p.apps)
        if (a.name == name)
            return &a;
    return nullptr;
}

Key* FindKey(App& a, const std::string& name) {
    for (Key& k : a.keys)
        if (k.name == name)
            return &k;
    return nullptr;
}

bool Parse(const std::string& text, std::vector<App>& apps) {
    std::istringstream in(text);
    std::string line;
    App* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        if (line[first] == '#' || line[first] == ';')
            continue;
        size_t last = line.find_last_not_of(" \t");
        std::string body = line.substr(first, last - first + 1);
        if (body.front() == '[') {
            if (body.back() != ']' || body.size() < 2)
                return false;
            std::string name;
            if (!DecodeName(body.substr(1, body.size() - 2), name))
                return false;
            current = nullptr;
            for (App& a : apps)
                if (a.name == name)
                    current = &a;
            if (!current) {
                apps.push_back(App{name, {}});
                current = &apps.back();
            }
            continue;
        }
        size_t eq = body.find('=');
        if (!current || eq == std::string::npos)
            return false;
        std::string name, value;
        if (!DecodeName(body.substr(0, eq), name) || !DecodeHex(body.substr(eq + 1), value))
            return false;
        if (Key* k = FindKey(*current, name))
            k->value = value;
        else
            current->keys.push_back(Key{name, value});
    }
    return true;
}

std::string Format(const std::vector<App>& apps) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const App& a : apps) {
        out += '[' + EncodeName(a.name) + "]\n";
        for (const Key& k : a.keys) {
            out += EncodeName(k.name) + '=';
            for (unsigned char c : k.value) {
                out.push_back(digits[c >> 4]);
                out.push_back(digits[c & 15]);
            }
            out += '\n';
        }
    }
    return out;
}

// Writes the whole profile to a temporary file beside it and renames that over the file;
// the damaged file it replaces is kept first. The reason of a failure is kept for the caller.
bool Store(Profile& p) {
    if (p.refused) {
        // Written once whatever stood at the name has gone; never through it.
        struct stat st {};
        if (fstatat(p.folder.Fd(), p.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
            errno != ENOENT) {
            p.writeError = p.refused;
            return false;
        }
        p.refused = 0;
    }
    if (p.damaged) {
        // Keep what the user had before it is replaced.
        if (int err = host::KeepDamagedAt(p.folder.Fd(), p.name.c_str(), p.damagedText)) {
            p.writeError = err;
            return false;
        }
        p.damaged = false;
        p.damagedText.clear();
    }
    std::string text = Format(p.apps);
    p.writeError = host::SafeReplaceAt(p.folder.Fd(), p.name.c_str(), text.data(), text.size(),
                                       0600, true, host::Owners::SelfOrRoot);
    return p.writeError == 0;
}

} // namespace

HINI PrfOpenProfileAt(int dirfd, const std::string& name, const std::string& hostPath, int* error) {
    int unused = 0;
    int& failed = error ? *error : unused;
    failed = 0;
    Profile p;
    p.hostPath = hostPath;
    p.name = name;
    if (int err = p.folder.Adopt(dirfd, hostPath)) {
        errno = failed = err;
        return 0;
    }
    std::string text;
    int err =
        host::SafeReadAt(p.folder.Fd(), name.c_str(), text, ProfileLimit, host::Owners::SelfOrRoot);
    if (err == 0) {
        if (!Parse(text, p.apps)) {
            p.apps.clear();
            p.damaged = true;
            p.damagedText = std::move(text);
        }
    } else if (err == ELOOP || err == EISDIR || err == EINVAL || err == EPERM) {
        // A link, a directory, a device or another user's file at the name is neither read
        // nor written through: the profile lives in memory and every write says why it failed.
        p.refused = err;
    } else if (err != ENOENT) {
        errno = failed = err;
        return 0; // there, but not readable: never overwrite it
    }
    return Profiles.Add(std::move(p));
}

HINI PrfOpenProfile(const std::string& os2Path) {
    ResolvedPath r;
    if (ResolveOs2PathAt(os2Path, r) != NO_ERROR)
        return 0;
    return PrfOpenProfileAt(r.dirFd, r.name, r.hostPath);
}

bool PrfCloseProfile(HINI hini) {
    return Profiles.Remove(hini);
}

bool PrfQueryProfileSize(HINI hini, const char* app, const char* key, uint32_t* size) {
    auto table = Profiles.Lock();
    Profile* p = table.Find(hini);
    if (!p || !app || !key || !size)
        return false;
    App* a = FindApp(*p, app);
    Key* k = a ? FindKey(*a, key) : nullptr;
    if (!k)
        return false;
    *size = uint32_t(k->value.size());
    return true;
}

bool PrfQueryProfileData(HINI hini, const char* app, const char* key, void* buffer,
                         uint32_t* size) {
    auto table = Profiles.Lock();
    Profile* p = table.Find(hini);
    if (!p || !app || !key || !size)
        return false;
    App* a = FindApp(*p, app);
    Key* k = a ? FindKey(*a, key) : nullptr;
    if (!k)
        return false;
    uint32_t n = std::min<uint32_t>(*size, uint32_t(k->value.size()));
    if (n && buffer)
        memcpy(buffer, k->value.data(), n);
    *size = buffer ? n : 0;
    return true;
}

bool PrfWriteProfileData(HINI hini, const char* app, const char* key, const void* data,
                         uint32_t size) {
    auto table = Profiles.Lock();
    Profile* found = table.Find(hini);
    if (!found || !app)
        return false;
    Profile& p = *found;
    std::vector<App> before = p.apps;
    App* a = FindApp(p, app);
    if (!key) {
        if (a)
            p.apps.erase(p.apps.begin() + (a - p.apps.data()));
    } else if (!data) {
        if (Key* k = a ? FindKey(*a, key) : nullptr)
            a->keys.erase(a->keys.begin() + (k - a->keys.data()));
    } else {
        if (!a) {
            p.apps.push_back(App{app, {}});
            a = &p.apps.back();
        }
        std::string value(static_cast<const char*>(data), size);
        if (Key* k = FindKey(*a, key))
            k->value = value;
        else
            a->keys.push_back(Key{key, value});
    }
    if (!Store(p)) {
        p.apps = std::move(before);
        return false;
    }
    return true;
}

bool PrfKeepDamagedProfile(HINI hini) {
    auto table = Profiles.Lock();
    Profile* p = table.Find(hini);
    if (!p || p->refused)
        return false;
    std::string text;
    if (host::SafeReadAt(p->folder.Fd(), p->name.c_str(), text, ProfileLimit,
                         host::Owners::SelfOrRoot) != 0)
        return false;
    return host::KeepDamagedAt(p->folder.Fd(), p->name.c_str(), text) == 0;
}

int PrfWriteError(HINI hini) {
    auto table = Profiles.Lock();
    Profile* p = table.Find(hini);
    return !p ? EBADF : p->writeError;
}

std::string PrfHostPath(HINI hini) {
    auto table = Profiles.Lock();
    Profile* p = table.Find(hini);
    return !p ? std::string() : p->hostPath;
}
