/*
 * Talks IPP to a CUPS server over one HTTP connection and translates the outcome into APIRET
 * codes. Open resolves the computer name through ParseComputer and connects; it has to succeed
 * before Do, which sends a request, waits under a deadline and lets FromIpp map the status.
 * QueueRequest builds requests that address one printer, and Text flattens an attribute from a
 * reply into a string. The two time limits are shared by the whole process, while the deadline
 * belongs to each Connection.
 */
#include "platform/spooler_ipp.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <strings.h>
#include <vector>

namespace spl {

namespace {

// Atomic, since SplSetTimeouts may run while other threads connect or send. A new reply limit
// counts from the next request; a deadline already set stays.
std::atomic<int> g_connectMs{2000};
std::atomic<int> g_replyMs{5000};

// Nothing may ever wait on a terminal for a password: a server that wants one gets none and
// the call ends with an access error.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

bool IsLoopback(const std::string& host) {
    return host[0] == '/' || strcasecmp(host.c_str(), "localhost") == 0 || host == "::1" ||
           host.rfind("127.", 0) == 0;
}

bool HostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool ParsePort(const std::string& text, int& port) {
    // Five digits at most keep atoi within int; 99999 gets that far and fails the range check.
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

} // namespace

APIRET ParseComputer(const char* computer, Server& server) {
    server = Server{};
    if (!computer || !*computer) {
        // The thread's default: CUPS_SERVER, then client.conf, then the local scheduler.
        server.host = cupsServer();
        server.port = ippPort();
        server.local = !server.host.empty() && IsLoopback(server.host);
        return server.host.empty() ? NERR_SpoolerNotLoaded : NO_ERROR;
    }
    server.named = true;
    std::string name = computer;
    // A LAN-style "\\name" means the same computer as "name".
    if (name.rfind("\\\\", 0) == 0)
        name.erase(0, 2);
    if (name.empty())
        return NERR_InvalidComputer;
    if (name[0] == '/') {
        server.host = name;
        server.local = true;
        return NO_ERROR;
    }
    std::string host = name, port;
    if (name[0] == '[') {
        size_t close = name.find(']');
        if (close == std::string::npos)
            return NERR_InvalidComputer;
        // For "[::1]:8631" close is 4: the host is the 3 characters from 1, the port starts at 6.
        host = name.substr(1, close - 1);
        if (close + 1 < name.size()) {
            if (name[close + 1] != ':')
                return NERR_InvalidComputer;
            port = name.substr(close + 2);
        }
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return NERR_InvalidComputer;
    } else if (std::count(name.begin(), name.end(), ':') == 1) {
        // Exactly one colon parts host from port, as in "srv:8631". With two or more, as in
        // "fe80::1", the name is taken as a bare IPv6 address, so a port there needs brackets.
        size_t colon = name.find(':');
        host = name.substr(0, colon);
        port = name.substr(colon + 1);
        for (char c : host)
            if (!HostChar(c))
                return NERR_InvalidComputer;
    } else {
        for (char c : host)
            if (!HostChar(c) && c != ':') // a bare IPv6 address
                return NERR_InvalidComputer;
    }
    // Catches "[]" and ":631", where the character loops had nothing to refuse.
    if (host.empty())
        return NERR_InvalidComputer;
    server.host = host;
    server.port = 631; // the IPP port
    if (!port.empty() && !ParsePort(port, server.port))
        return NERR_InvalidComputer;
    server.local = IsLoopback(host);
    return NO_ERROR;
}

// http is used only to tell a lost connection from a server's own internal error; elsewhere the
// status decides alone. Not-found comes out as the queue code even for a printer, and codes
// without a case, redirections among them, become NERR_InternalError.
APIRET FromIpp(ipp_status_t status, const Server& server, http_t* http) {
    if (static_cast<int>(status) < 0x0100) // the successful-ok range
        return NO_ERROR;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return NERR_QNotFound;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
    case IPP_STATUS_ERROR_CUPS_PKI:
    case IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED:
    case IPP_STATUS_ERROR_ACCOUNT_INFO_NEEDED:
    case IPP_STATUS_ERROR_ACCOUNT_CLOSED:
    case IPP_STATUS_ERROR_ACCOUNT_LIMIT_REACHED:
    case IPP_STATUS_ERROR_ACCOUNT_AUTHORIZATION_FAILED:
        return ERROR_ACCESS_DENIED;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_TIMEOUT:
        return Unreachable(server);
    case IPP_STATUS_ERROR_BAD_REQUEST:
    case IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES:
    case IPP_STATUS_ERROR_REQUEST_VALUE:
    case IPP_STATUS_ERROR_URI_SCHEME:
    case IPP_STATUS_ERROR_CHARSET:
    case IPP_STATUS_ERROR_CONFLICTING:
        return ERROR_INVALID_PARAMETER;
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
    case IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED:
    case IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED:
        return ERROR_NOT_SUPPORTED;
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return ERROR_BUSY;
    case IPP_STATUS_ERROR_INTERNAL:
        // libcups reports a dropped or timed-out connection as an internal error.
        if (http && httpError(http) != 0)
            return Unreachable(server);
        return NERR_InternalError;
    default:
        return NERR_InternalError;
    }
}

bool ValidQueueName(const char* name) {
    if (!name)
        return false;
    size_t len = std::strlen(name);
    if (len == 0 || len > 127)
        return false;
    for (const char* p = name; *p; ++p) {
        // Unsigned, so that UTF-8 bytes from 0x80 up pass; as a signed char they would be negative
        // and count as control characters.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 0x7f || std::strchr("/\\?'\"#", c))
            return false;
    }
    return true;
}

SigpipeGuard::SigpipeGuard() {
    sigset_t pipe, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigpending(&pending);
    // Remembers a SIGPIPE that was waiting already: it is not this guard's, and the destructor
    // leaves it pending.
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
}

SigpipeGuard::~SigpipeGuard() {
    if (!pendingBefore_) {
        sigset_t pipe, pending;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            timespec now{};
            // The zero time-out takes the signal without waiting. This has to come before the old
            // mask returns, or a mask that lets SIGPIPE through would deliver it and by default
            // end the process.
            sigtimedwait(&pipe, nullptr, &now);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

Connection::~Connection() {
    if (http_)
        httpClose(http_);
}

APIRET Connection::Open(const char* computer) {
    APIRET rc = ParseComputer(computer, server_);
    if (rc != NO_ERROR)
        return rc;
    // Password callbacks and the user name are per thread in libcups.
    cupsSetPasswordCB2(NoPassword, nullptr);
    std::string port = std::to_string(server_.port);
    http_addrlist_t* addrs = httpAddrGetList(server_.host.c_str(), AF_UNSPEC, port.c_str());
    if (!addrs)
        return Unreachable(server_);
    http_ = httpConnect2(server_.host.c_str(), server_.port, addrs, AF_UNSPEC, cupsEncryption(), 1,
                         g_connectMs.load(), nullptr);
    httpAddrFreeList(addrs);
    if (!http_)
        return Unreachable(server_);
    // libcups waits several times for one request (and retries it): short waits checked
    // against one deadline per request bound the whole of it.
    httpSetTimeout(http_, 0.1, StillWaiting, this);
    return NO_ERROR;
}

void Connection::StartReplyClock() {
    deadline_ = MonotonicSeconds() + g_replyMs.load() / 1000.0;
}

// libcups calls this when a 0.1 second wait runs out; returning 0 makes it give up. It was handed
// the object's address in Open, so a Connection must not move while it is open.
int Connection::StillWaiting(http_t*, void* self) {
    return MonotonicSeconds() < static_cast<Connection*>(self)->deadline_;
}

// On NO_ERROR the caller owns *response and frees it with ippDelete; on any error it is null. The
// request is gone in both cases, as cupsDoRequest frees it.
APIRET Connection::Do(ipp_t* request, ipp_t** response) {
    *response = nullptr;
    // Read now, because the request no longer exists after sending.
    ipp_op_t op = ippGetOperation(request);
    // Queue administration goes where the CUPS tools send it, so that its policy applies.
    const char* resource = (op == IPP_OP_PAUSE_PRINTER || op == IPP_OP_RESUME_PRINTER ||
                            op == IPP_OP_CUPS_DELETE_PRINTER || op == IPP_OP_CUPS_DELETE_CLASS)
                               ? "/admin/"
                               : "/";
    StartReplyClock();
    ipp_t* reply = cupsDoRequest(http_, request, resource);
    // Fetched at once: the next libcups call on this thread may replace it.
    ipp_status_t status = cupsLastError();
    if (!reply) {
        APIRET rc = FromIpp(status, server_, http_);
        // No reply together with a success status is still a failure, so it must not come out as
        // NO_ERROR.
        return rc == NO_ERROR ? Unreachable(server_) : rc;
    }
    APIRET rc = FromIpp(ippGetStatusCode(reply), server_, http_);
    if (rc != NO_ERROR) {
        ippDelete(reply);
        return rc;
    }
    *response = reply;
    return NO_ERROR;
}

ipp_t* QueueRequest(ipp_op_t op, const char* name) {
    ipp_t* request = ippNewRequest(op);
    char uri[HTTP_MAX_URI];
    // The URI names localhost even for a remote server: the open connection picks the server, the
    // path the queue. Coding escapes the name, so "50%" ends in "50%25".
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

std::string Text(ipp_attribute_t* attr, const char* sep) {
    std::string out;
    if (!attr)
        return out;
    switch (ippGetValueTag(attr)) {
    case IPP_TAG_TEXT:
    case IPP_TAG_NAME:
    case IPP_TAG_TEXTLANG:
    case IPP_TAG_NAMELANG:
    case IPP_TAG_KEYWORD:
    case IPP_TAG_URI:
    case IPP_TAG_URISCHEME:
    case IPP_TAG_CHARSET:
    case IPP_TAG_LANGUAGE:
    case IPP_TAG_MIMETYPE:
        for (int i = 0, n = ippGetCount(attr); i < n; ++i) {
            const char* s = ippGetString(attr, i, nullptr);
            // Tests the index, not the text: an empty first value still gets its separator, so
            // positions hold.
            if (i)
                out += sep;
            out += s ? s : "";
        }
        return out;
    case IPP_TAG_NOVALUE:
    case IPP_TAG_UNKNOWN:
    case IPP_TAG_NOTSETTABLE:
    case IPP_TAG_DELETEATTR:
    case IPP_TAG_ADMINDEFINE:
        return out;
    default: {
        // The first call only measures, without the terminator: the number 2 gives length 1 and a
        // buffer of 2.
        std::vector<char> buf(ippAttributeString(attr, nullptr, 0) + 1);
        ippAttributeString(attr, buf.data(), buf.size());
        return buf.data();
    }
    }
}

} // namespace spl

void SplSetTimeouts(int connectMs, int replyMs) {
    // Zero or less leaves that limit alone, so either can be set by itself.
    if (connectMs > 0)
        spl::g_connectMs = connectMs;
    if (replyMs > 0)
        spl::g_replyMs = replyMs;
}
