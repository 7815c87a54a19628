// SPDX-License-Identifier: MIT
#include "shell/sessionbus.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/hexdigit.h"

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

std::string Unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        int hi, lo;
        if (v[i] == '%' && i + 2 < v.size() && (hi = host::HexDigit(v[i + 1])) >= 0 &&
            (lo = host::HexDigit(v[i + 2])) >= 0) {
            out.push_back(char(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(v[i]);
        }
    }
    return out;
}

bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do
        r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & events);
}

// Connects, sends the authentication's opening (a NUL byte and AUTH with no mechanism, which
// a bus answers with the mechanisms it takes) and waits for any answer.
bool Answers(const std::string& socketName, int timeoutMs) {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    bool abstract = !socketName.empty() && socketName[0] == '@';
    std::string name = abstract ? socketName.substr(1) : socketName;
    if (name.size() + (abstract ? 1 : 0) >= sizeof sa.sun_path)
        return false;
    memcpy(sa.sun_path + (abstract ? 1 : 0), name.data(), name.size());
    socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 1 : 0));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), len) == 0 ||
              ((errno == EINPROGRESS || errno == EAGAIN) && WaitFor(fd, POLLOUT, timeoutMs));
    static const char hello[] = "\0AUTH\r\n";
    ok = ok && send(fd, hello, sizeof hello - 1, MSG_NOSIGNAL) == ssize_t(sizeof hello - 1) &&
         WaitFor(fd, POLLIN, timeoutMs);
    char reply[64];
    ok = ok && recv(fd, reply, sizeof reply, 0) > 0;
    close(fd);
    return ok;
}

} // namespace

std::vector<std::string> UnixBusSockets(const std::string& address) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= address.size()) {
        size_t end = address.find(';', start);
        std::string entry = address.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? address.size() + 1 : end + 1;
        if (entry.compare(0, 5, "unix:") != 0)
            continue;
        size_t k = 5;
        while (k <= entry.size()) {
            size_t comma = entry.find(',', k);
            std::string pair = entry.substr(k, comma == std::string::npos ? comma : comma - k);
            k = comma == std::string::npos ? entry.size() + 1 : comma + 1;
            if (pair.compare(0, 5, "path=") == 0)
                out.push_back(Unescape(pair.substr(5)));
            else if (pair.compare(0, 9, "abstract=") == 0)
                out.push_back("@" + Unescape(pair.substr(9)));
        }
    }
    return out;
}

bool SessionBusAnswers(int timeoutMs) {
    std::string address = Env("DBUS_SESSION_BUS_ADDRESS");
    if (address.empty()) {
        std::string runtime = Env("XDG_RUNTIME_DIR");
        struct stat st {};
        if (runtime.empty() || stat((runtime + "/bus").c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            return false;
        address = "unix:path=" + runtime + "/bus";
    }
    std::vector<std::string> sockets = UnixBusSockets(address);
    if (sockets.empty())
        return address.find(':') != std::string::npos; // another transport: not ours to try
    for (const std::string& s : sockets)
        if (Answers(s, timeoutMs))
            return true;
    return false;
}

bool KeepStartOffADeadBus() {
    if (!Env("AT_SPI_BUS_ADDRESS").empty() || SessionBusAnswers(300))
        return false;
    // A socket path that cannot exist: the bridge's connection fails at once.
    setenv("AT_SPI_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus", 1);
    return true;
}
