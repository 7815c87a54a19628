// SPDX-License-Identifier: MIT
#include "platform/linux/spooler_http.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <cups/cups.h>

#include "platform/linux/spooler_ipp.h"

namespace host {

namespace {

// Carries one IPP message over HTTP to a print server and brings back the body of the answer,
// doing its own name lookup, socket handling and reply parsing under a single deadline. PostIpp
// drives it: it takes a kept connection from the thread's pool or opens one, sends headers and
// message, lets ReplyReader parse the answer, then pools or closes the connection. A redirect, a
// PeerCred challenge or a lost kept connection sends its loop round again. Waits also heed the
// abort eventfd, which SplAbortWaits sets for all threads at once.
constexpr size_t HeaderCap = 64u << 10;
// Counted over one PostIpp call: two redirects are followed, a third ends the call as unreachable.
constexpr int MaxRedirects = 2;

// Written once when the program ends: every wait below watches it, so a call in progress
// ends at once and later calls do not start.
int AbortFd() {
    // Created on first use, which C++ makes safe between threads. Nothing reads the counter back
    // to zero, so once written it stays readable and the abort holds for the rest of the process.
    // It is negative when eventfd fails, which is why users of it test for >= 0.
    static int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

bool Aborted() {
    // A timeout of 0 asks without blocking, and polling leaves the counter as it is for the other
    // threads.
    pollfd p{AbortFd(), POLLIN, 0};
    return AbortFd() >= 0 && poll(&p, 1, 0) == 1;
}

// Rounded up so that time still left does not come out as 0, which WaitFor takes for expired:
// 0.0004 s left gives 0 + 1 = 1 ms, 1.5 s gives 1501 ms.
int RemainingMs(double deadline) {
    double left = deadline - MonotonicSeconds();
    return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

// 1: fd is ready; 0: the deadline passed or the program is ending; -1: poll failed.
int WaitFor(int fd, short events, double deadline) {
    while (true) {
        // Worked out anew on each round, so signals that interrupt poll cannot stretch the wait
        // past the deadline.
        int ms = RemainingMs(deadline);
        if (ms == 0)
            return 0;
        pollfd p[2] = {{fd, events, 0}, {AbortFd(), POLLIN, 0}};
        // Without an eventfd only the first entry is passed; p[1].revents then keeps its 0 and the
        // abort test below does not fire.
        int n = poll(p, AbortFd() >= 0 ? 2 : 1, ms);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0 || (p[1].revents & POLLIN))
            return 0;
        // An error or hang-up on fd also counts as ready; the caller's next send, recv or SO_ERROR
        // query tells which it was.
        return 1;
    }
}

bool IsLocalhostName(const std::string& host) {
    const std::string name =
        host.size() > 1 && host.back() == '.' ? host.substr(0, host.size() - 1) : host;
    const char* tail = ".localhost";
    const size_t n = std::strlen(tail);
    return strcasecmp(name.c_str(), "localhost") == 0 ||
           (name.size() > n && strcasecmp(name.c_str() + name.size() - n, tail) == 0);
}

// Name lookup may wait on DNS; asked asynchronously so that it keeps to the deadline.
addrinfo* Resolve(const std::string& host, int port, double deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    std::string service = std::to_string(port);
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &result) == 0)
        return result;
    // "localhost" (the default server when no scheduler socket exists) is the loopback
    // address by its definition (RFC 6761): no lookup, so no lookup thread for every pass
    // the spool worker makes while no server runs.
    if (IsLocalhostName(host) && getaddrinfo("127.0.0.1", service.c_str(), &hints, &result) == 0)
        return result;
    // The request and its strings stay valid until the lookup ends: one that cannot be
    // cancelled in time is left to finish on its own (a few bytes, on a failure path).
    struct Lookup {
        std::string host, service;
        addrinfo hints{};
        gaicb cb{};
    };
    auto* lookup = new Lookup{host, service, {}, {}};
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    lookup->cb.ar_name = lookup->host.c_str();
    lookup->cb.ar_service = lookup->service.c_str();
    lookup->cb.ar_request = &lookup->hints;
    gaicb* list[1] = {&lookup->cb};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        delete lookup;
        return nullptr;
    }
    while (gai_error(&lookup->cb) == EAI_INPROGRESS && RemainingMs(deadline) > 0 && !Aborted()) {
        int ms = std::min(RemainingMs(deadline), 100);
        timespec wait{ms / 1000, (ms % 1000) * 1000000L};
        gai_suspend(list, 1, &wait);
    }
    int rc = gai_error(&lookup->cb);
    if (rc == EAI_INPROGRESS && gai_cancel(&lookup->cb) != EAI_CANCELED)
        return nullptr; // still running: leave it its memory
    result = rc == 0 ? lookup->cb.ar_result : nullptr;
    delete lookup;
    return result;
}

int ConnectTo(const sockaddr* addr, socklen_t len, double deadline) {
    int fd = socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (addr->sa_family != AF_UNIX) {
        // Each request goes out whole in one send and waits for its reply: Nagle's wait for
        // an acknowledgement the server delays would only add 40 ms to every exchange.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    if (connect(fd, addr, len) == 0)
        return fd;
    if (errno == EINPROGRESS || errno == EAGAIN) {
        int err = 0;
        socklen_t errLen = sizeof err;
        if (WaitFor(fd, POLLOUT, deadline) == 1 &&
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) == 0 && err == 0)
            return fd;
    }
    close(fd);
    return -1;
}

int Connect(const Server& server, double deadline) {
    if (Aborted())
        return -1;
    // The connect limit can only shorten the caller's deadline: with 5 s left and a 2 s limit
    // connecting gets 2 s, with 1 s left it gets 1 s. Lookup and all addresses share this one
    // limit.
    const double connectBy = std::min(deadline, MonotonicSeconds() + ConnectWaitMs() / 1000.0);
    if (server.host[0] == '/') {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The terminating zero must fit too, so a path as long as sun_path is refused instead of
        // cut short.
        if (server.host.size() >= sizeof addr.sun_path)
            return -1;
        std::memcpy(addr.sun_path, server.host.c_str(), server.host.size() + 1);
        return ConnectTo(reinterpret_cast<sockaddr*>(&addr), sizeof addr, connectBy);
    }
    addrinfo* list = Resolve(server.host, server.port, connectBy);
    int fd = -1;
    // Addresses are tried in the resolver's order until one connects; once connectBy has passed,
    // WaitFor gives up on the rest at once.
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next)
        fd = ConnectTo(a->ai_addr, a->ai_addrlen, connectBy);
    if (list)
        freeaddrinfo(list);
    return fd;
}

// Whether the peer of a connected socket is this machine: a unix socket or a loopback
// address, whatever name led there.
bool PeerIsLocal(int fd) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
        return false;
    if (peer.ss_family == AF_UNIX)
        return true;
    if (peer.ss_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&peer);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (peer.ss_family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
        const uint8_t* a = in6->sin6_addr.s6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
            return true;
        // An IPv4 peer on an IPv6 socket appears as ::ffff:a.b.c.d, whose first IPv4 byte is
        // a[12].
        return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && a[12] == 127;
    }
    return false;
}

std::string Key(const Server& server) {
    // The port is part of the key because two servers can share a host; the line break keeps the
    // two parts apart.
    return server.host + "\n" + std::to_string(server.port);
}

// The calling thread's open connections, one per server, kept while the server keeps them.
struct Pool {
    struct Kept {
        std::string key;
        int fd;
    };
    std::vector<Kept> kept;
    ~Pool() { Clear(); }
    void Clear() {
        for (const Kept& k : kept)
            close(k.fd);
        kept.clear();
    }
    // Hands the descriptor over and forgets it, so a connection in use is not in the pool. The
    // caller must Put it back or close it; -1 means none is kept for this key.
    int Take(const std::string& key) {
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i].key == key) {
                int fd = kept[i].fd;
                kept.erase(kept.begin() + static_cast<long>(i));
                return fd;
            }
        return -1;
    }
    // Takes ownership of fd. Entries stay in the order they were put, so front() is the one kept
    // longest; the limit of 4 bounds the idle sockets per thread.
    void Put(const std::string& key, int fd) {
        if (kept.size() >= 4) { // the oldest goes
            close(kept.front().fd);
            kept.erase(kept.begin());
        }
        kept.push_back({key, fd});
    }
};

// One pool per thread, so no lock is needed and two threads cannot mix their exchanges on one
// socket. The destructor closes what is left when the thread ends.
thread_local Pool t_pool;

// The head and the body in one send (a gather write), the rest of a partial send after it.
bool SendAll(int fd, const std::string& head, const std::string& body, double deadline) {
    iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                      {const_cast<char*>(body.data()), body.size()}};
    iovec* next = parts;
    size_t count = 2;
    while (count > 0) {
        if (next->iov_len == 0) {
            ++next;
            --count;
            continue;
        }
        msghdr msg{};
        msg.msg_iov = next;
        msg.msg_iovlen = count;
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n > 0) {
            size_t left = static_cast<size_t>(n);
            while (count > 0 && left >= next->iov_len) {
                left -= next->iov_len;
                ++next;
                --count;
            }
            if (count > 0) {
                next->iov_base = static_cast<char*>(next->iov_base) + left;
                next->iov_len -= left;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            WaitFor(fd, POLLOUT, deadline) == 1)
            continue;
        return false;
    }
    return true;
}

enum class Failure { None, Lost, NotHttp, TooBig };

struct Response {
    int status = 0;
    bool keepAlive = false;
    std::string contentType, location, authenticate;
    std::string body;
    size_t received = 0;   // bytes read from the socket, headers included
    bool leftover = false; // bytes behind the reply: the connection cannot be trusted again
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Reads one HTTP response: the headers, then the body by its length, its chunks or the close.
class ReplyReader {
  public:
    // Good for one reply only: the buffer, the byte count and the closed flag are not reset. The
    // descriptor stays the caller's to close.
    ReplyReader(int fd, double deadline) : fd_(fd), deadline_(deadline) {}

    // Headers without an end after 64 KiB of buffered data are refused as not HTTP. Headers sets
    // chunked_ and length_, which then choose how the body is read; bytes still in the buffer
    // afterwards are reported as leftover, and PostIpp then closes the connection.
    Failure Read(Response& r) {
        while (true) { // informational replies (100 Continue) come before the real one
            size_t end;
            while ((end = HeaderEnd()) == std::string::npos) {
                if (in_.size() > HeaderCap)
                    return Failure::NotHttp;
                if (Failure f = More(); f != Failure::None)
                    return f;
            }
            if (Failure f = Headers(r, end); f != Failure::None)
                return f;
            if (r.status >= 200)
                break;
        }
        r.body.clear();
        Failure f = chunked_ ? Chunks(r.body) : length_ >= 0 ? Exactly(r.body) : ToClose(r.body);
        r.received = received_;
        r.leftover = pos_ < in_.size();
        return f;
    }

  private:
    size_t HeaderEnd() {
        size_t at = in_.find("\r\n\r\n", pos_);
        return at == std::string::npos ? at : at + 4;
    }

    // Adds what the socket has to in_, at most 64 KiB a call. None may also mean that nothing
    // arrived (EINTR, EAGAIN), so callers test their own condition again in a loop. It can drop
    // consumed bytes and set pos_ to 0, so an offset into in_ must not be kept across a call.
    Failure More() {
        if (received_ > ReplyCap)
            return Failure::TooBig;
        if (WaitFor(fd_, POLLIN, deadline_) != 1)
            return Failure::Lost;
        char buf[65536];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return Failure::None;
        if (n <= 0) {
            closed_ = true;
            return Failure::Lost;
        }
        received_ += static_cast<size_t>(n);
        // Counts headers and chunk framing as well as the body, so the cap of 16 MiB holds for the
        // whole exchange, informational replies included.
        if (received_ > ReplyCap)
            return Failure::TooBig;
        if (pos_ > (1u << 20)) { // what has been taken goes, so the buffer does not double
            in_.erase(0, pos_);
            pos_ = 0;
        }
        in_.append(buf, static_cast<size_t>(n));
        return Failure::None;
    }

    // Takes the header block [pos_, end) out of the buffer and sets up the body reading. "HTTP/1.1
    // 200 OK" scans as 1, 1, 200. Framing is reset on each call, so an informational reply leaves
    // none behind for the real one.
    Failure Headers(Response& r, size_t end) {
        std::string head = in_.substr(pos_, end - pos_);
        pos_ = end;
        size_t lineEnd = head.find("\r\n");
        std::string status = head.substr(0, lineEnd);
        int major = 0, minor = 0, code = 0;
        if (std::sscanf(status.c_str(), "HTTP/%d.%d %3d", &major, &minor, &code) != 3 ||
            code < 100 || code > 999)
            return Failure::NotHttp;
        r.status = code;
        bool http11 = major > 1 || (major == 1 && minor >= 1);
        // HTTP/1.1 keeps connections open unless told otherwise, HTTP/1.0 closes them unless told
        // otherwise; a Connection header below overrides this.
        r.keepAlive = http11;
        chunked_ = false;
        length_ = -1;
        for (size_t at = lineEnd + 2; at < head.size();) {
            size_t next = head.find("\r\n", at);
            if (next == std::string::npos)
                next = head.size();
            std::string line = head.substr(at, next - at);
            at = next + 2;
            size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = Lower(Trim(line.substr(0, colon)));
            std::string value = Trim(line.substr(colon + 1));
            if (name == "content-length") {
                // Digits only, and at most 12 of them, so stoll can neither throw nor overflow; a
                // sign or a list of lengths is refused.
                if (value.empty() || value.size() > 12 ||
                    value.find_first_not_of("0123456789") != std::string::npos)
                    return Failure::NotHttp;
                length_ = std::stoll(value);
            } else if (name == "transfer-encoding") {
                chunked_ = Lower(value).find("chunked") != std::string::npos;
            } else if (name == "connection") {
                std::string v = Lower(value);
                if (v.find("close") != std::string::npos)
                    r.keepAlive = false;
                else if (v.find("keep-alive") != std::string::npos)
                    r.keepAlive = true;
            } else if (name == "content-type") {
                r.contentType = Lower(value);
            } else if (name == "location") {
                r.location = value;
            } else if (name == "www-authenticate") {
                // The header may come several times, one challenge each; they are joined so that
                // PostIpp can search them together.
                r.authenticate += value + ",";
            }
        }
        // Chunked framing wins over a Content-Length, as HTTP requires. An announced length above
        // ReplyCap is refused before any of the body is waited for.
        if (chunked_)
            length_ = -1;
        if (length_ > static_cast<long long>(ReplyCap))
            return Failure::TooBig;
        if (code == 204 || code == 304 || (code >= 100 && code < 200))
            length_ = 0;
        if (!chunked_ && length_ < 0)
            r.keepAlive = false; // the body ends with the connection
        return Failure::None;
    }

    // pos_ is never beyond in_.size(), so the unsigned difference cannot wrap. A length of 0 reads
    // nothing and gives an empty body.
    Failure Exactly(std::string& body) {
        while (in_.size() - pos_ < static_cast<size_t>(length_))
            if (Failure f = More(); f != Failure::None)
                return f;
        body.assign(in_, pos_, static_cast<size_t>(length_));
        pos_ += static_cast<size_t>(length_);
        return Failure::None;
    }

    Failure ToClose(std::string& body) {
        while (true) {
            Failure f = More();
            // Tested before f because More reports the close as Lost, while here the close is the
            // regular end of the body. A timeout or an oversized reply leaves closed_ false and is
            // still a failure.
            if (closed_)
                break;
            if (f != Failure::None)
                return f;
        }
        body.assign(in_, pos_);
        pos_ = in_.size();
        return Failure::None;
    }

    // One line of the chunk framing, CR LF taken off.
    Failure Line(std::string& line) {
        size_t at;
        while ((at = in_.find("\r\n", pos_)) == std::string::npos) {
            // A line without an end is given up after 4096 bytes, long before ReplyCap would stop
            // it.
            if (in_.size() - pos_ > 4096)
                return Failure::NotHttp;
            if (Failure f = More(); f != Failure::None)
                return f;
        }
        line = in_.substr(pos_, at - pos_);
        pos_ = at + 2;
        return Failure::None;
    }

    // Reads a hex size line, that many bytes and a CR LF, until a size of 0. For "1a;x" the digits
    // give 1 * 16 + 10 = 26, and whatever follows them is ignored.
    Failure Chunks(std::string& body) {
        std::string line;
        while (true) {
            if (Failure f = Line(line); f != Failure::None)
                return f;
            size_t digits = 0;
            unsigned long long size = 0;
            while (digits < line.size() &&
                   std::isxdigit(static_cast<unsigned char>(line[digits]))) {
                // Eight hex digits at most keep size within 32 bits, so the sum checked against
                // ReplyCap below cannot overflow.
                if (digits == 8)
                    return Failure::TooBig;
                char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[digits])));
                size = size * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
                ++digits;
            }
            if (digits == 0)
                return Failure::NotHttp;
            if (size == 0)
                break;
            if (body.size() + size > ReplyCap)
                return Failure::TooBig;
            // Waits for the chunk and its closing CR LF together, so that compare below has both
            // bytes to look at.
            while (in_.size() - pos_ < size + 2)
                if (Failure f = More(); f != Failure::None)
                    return f;
            body.append(in_, pos_, size);
            pos_ += size;
            if (in_.compare(pos_, 2, "\r\n") != 0)
                return Failure::NotHttp;
            pos_ += 2;
        }
        do { // trailer lines up to the empty one
            if (Failure f = Line(line); f != Failure::None)
                return f;
        } while (!line.empty());
        return Failure::None;
    }

    int fd_;
    double deadline_;
    std::string in_;
    size_t pos_ = 0;
    size_t received_ = 0;
    bool closed_ = false;
    bool chunked_ = false;
    long long length_ = -1;
};

// An IPv6 address needs brackets to set its colons apart from the port: ::1 with 631 becomes
// [::1]:631. A socket path is no host name, hence "localhost".
std::string HostHeader(const Server& server) {
    if (server.host[0] == '/')
        return "localhost";
    std::string host =
        server.host.find(':') != std::string::npos ? "[" + server.host + "]" : server.host;
    return host + ":" + std::to_string(server.port);
}

// Where a redirect leads: a path on the same server, or an http/ipp URL of another.
bool FollowLocation(const std::string& location, Server& server, std::string& resource) {
    for (char c : location)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    if (!location.empty() && location[0] == '/') {
        resource = location;
        return true;
    }
    char scheme[32], user[256], host[256], path[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_NONE, location.c_str(), scheme, sizeof scheme, user,
                        sizeof user, host, sizeof host, &port, path,
                        sizeof path) < HTTP_URI_STATUS_OK ||
        !host[0])
        return false;
    std::string s = Lower(scheme);
    if (s != "http" && s != "ipp")
        return false;
    std::string target = host;
    if (!target.empty() && target[0] == '[')
        target = target.substr(1, target.size() - 2);
    Server next;
    if (ParseComputer((target.find(':') != std::string::npos ? "[" + target + "]" : target)
                          .append(":" + std::to_string(port))
                          .c_str(),
                      next) != 0)
        return false;
    next.named = server.named;
    server = next;
    resource = path[0] == '/' ? path : "/";
    return true;
}

// What an HTTP status other than 200 means for the caller.
int FromHttp(int status, const Server& server) {
    switch (status) {
    case 400:
    case 413:
    case 414:
        return EINVAL;
    case 401:
    case 402:
    case 403:
    case 407:
    case 426: // encryption required: this client sends in the clear only
        return EACCES;
    case 501:
    case 505:
        return EOPNOTSUPP;
    case 503:
    case 504:
        return Unreachable(server);
    default:
        if (status >= 500)
            return EPROTO;
        return Unreachable(server); // 404 and the like: no print server there
    }
}

} // namespace

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

bool KeptConnectionOpen(const Server& server) {
    const std::string key = Key(server);
    for (const Pool::Kept& k : t_pool.kept) {
        if (k.key != key)
            continue;
        pollfd p{k.fd, POLLIN | POLLRDHUP, 0};
        if (poll(&p, 1, 0) < 0)
            return false;
        // Idle, the server has nothing to say: readable means it closed (or sent what no
        // request asked for).
        return p.revents == 0;
    }
    return false;
}

int PostIpp(Server& server, const std::string& firstResource, const std::string& message,
            double deadline, std::string& body) {
    body.clear();
    std::string resource = firstResource;
    int redirects = 0;
    bool peerCred = false, retried = false;
    while (true) {
        const std::string key = Key(server);
        int fd = t_pool.Take(key);
        const bool reused = fd >= 0;
        if (!reused && (fd = Connect(server, deadline)) < 0)
            return Unreachable(server);
        server.local = PeerIsLocal(fd);
        std::string request = "POST " + resource + " HTTP/1.1\r\nHost: " + HostHeader(server) +
                              "\r\nContent-Type: application/ipp\r\nContent-Length: " +
                              std::to_string(message.size()) + "\r\n";
        if (peerCred) // the server's own check of who is calling, over its local socket
            request += std::string("Authorization: PeerCred ") + cupsUser() + "\r\n";
        request += "\r\n";
        Response r;
        Failure f = Failure::Lost;
        bool sent = SendAll(fd, request, message, deadline);
        if (sent)
            f = ReplyReader(fd, deadline).Read(r);
        if (f != Failure::None || !r.keepAlive || r.leftover)
            close(fd);
        else
            t_pool.Put(key, fd);
        if (f != Failure::None) {
            // A kept connection that the server closed while idle: once more on a new one.
            if (reused && !retried && r.received == 0 && !Aborted() && RemainingMs(deadline)) {
                retried = true;
                continue;
            }
            if (f == Failure::TooBig)
                return ENOMEM;
            return Unreachable(server);
        }
        retried = false;
        if (r.status >= 300 && r.status < 400 && !r.location.empty()) {
            if (++redirects > MaxRedirects || !FollowLocation(r.location, server, resource))
                return Unreachable(server);
            continue;
        }
        if (r.status == 401 && !peerCred && server.host[0] == '/' &&
            Lower(r.authenticate).find("peercred") != std::string::npos) {
            peerCred = true;
            continue;
        }
        if (r.status != 200)
            return FromHttp(r.status, server);
        if (r.contentType.rfind("application/ipp", 0) != 0)
            return Unreachable(server); // a web page, not a print server
        body = std::move(r.body);
        return 0;
    }
}

void AbortWaits() {
    uint64_t one = 1;
    if (AbortFd() >= 0 && write(AbortFd(), &one, sizeof one) < 0) {
        // the counter is full: it is set already
    }
}

} // namespace host
