#include "platform/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    std::vector<App> apps;
    bool damaged = false; // the file on disk could not be parsed and is not yet kept
};

std::mutex Lock;
std::map<HINI, Profile> Profiles;
HINI NextHandle = 1;

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool DecodeName(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size())
                return false;
            int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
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
        int d = HexDigit(c);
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

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << in.rdbuf();
    return bool(out.flush());
}

// Writes the whole profile to a temporary file beside it and renames that over the file.
bool Store(Profile& p) {
    if (p.damaged) {
        // Keep what the user had before it is replaced.
        if (rename(p.hostPath.c_str(), (p.hostPath + ".bad").c_str()) != 0 && errno != ENOENT)
            return false;
        p.damaged = false;
    }
    std::string text = Format(p.apps);
    std::string tmp = p.hostPath + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    struct stat st {};
    mode_t mode = stat(p.hostPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    fchmod(fd, mode);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), p.hostPath.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

HINI PrfOpenProfile(const std::string& os2Path) {
    std::string host;
    if (ResolveOs2Path(os2Path, host) != NO_ERROR)
        return 0;
    Profile p;
    p.hostPath = host;
    std::ifstream in(host, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad())
            return 0;
        if (!Parse(text.str(), p.apps)) {
            p.apps.clear();
            p.damaged = true;
        }
    } else if (access(host.c_str(), F_OK) == 0) {
        return 0; // there, but not readable: never overwrite it
    }
    std::lock_guard<std::mutex> g(Lock);
    HINI h = NextHandle++;
    Profiles[h] = std::move(p);
    return h;
}

bool PrfCloseProfile(HINI hini) {
    std::lock_guard<std::mutex> g(Lock);
    return Profiles.erase(hini) == 1;
}

bool PrfQueryProfileSize(HINI hini, const char* app, const char* key, uint32_t* size) {
    std::lock_guard<std::mutex> g(Lock);
    auto it = Profiles.find(hini);
    if (it == Profiles.end() || !app || !key || !size)
        return false;
    App* a = FindApp(it->second, app);
    Key* k = a ? FindKey(*a, key) : nullptr;
    if (!k)
        return false;
    *size = uint32_t(k->value.size());
    return true;
}

bool PrfQueryProfileData(HINI hini, const char* app, const char* key, void* buffer,
                         uint32_t* size) {
    std::lock_guard<std::mutex> g(Lock);
    auto it = Profiles.find(hini);
    if (it == Profiles.end() || !app || !key || !size)
        return false;
    App* a = FindApp(it->second, app);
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
    std::lock_guard<std::mutex> g(Lock);
    auto it = Profiles.find(hini);
    if (it == Profiles.end() || !app)
        return false;
    Profile& p = it->second;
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
    std::lock_guard<std::mutex> g(Lock);
    auto it = Profiles.find(hini);
    if (it == Profiles.end())
        return false;
    return CopyFile(it->second.hostPath, it->second.hostPath + ".bad");
}

std::string PrfHostPath(HINI hini) {
    std::lock_guard<std::mutex> g(Lock);
    auto it = Profiles.find(hini);
    return it == Profiles.end() ? std::string() : it->second.hostPath;
}
