// SPDX-License-Identifier: MIT
#include "platform/linux/spooler_ipp.h"

#include "platform/linux/spooler_http.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <vector>

namespace host {

namespace {

// Turns computer names into servers, builds IPP requests, and translates IPP status codes into the
// spooler's return codes. A caller opens a Connection, which parses the name and starts the clock,
// then passes requests to Do, which serializes each one, posts it through PostIpp and checks the
// reply before handing it back. The two timeouts are shared by all threads and atomic, so they can
// be changed while calls are running.
std::atomic<int> g_connectMs{2000};
std::atomic<int> g_replyMs{5000};

// ippWriteIO's sink: the message is built in memory and sent by the bounded exchange.
ssize_t AppendTo(void* out, ipp_uchar_t* data, size_t size) {
    // Claims the full size each time, so ippWriteIO sees no short write.
    static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), size);
    return static_cast<ssize_t>(size);
}

// Judges by the text alone, without a lookup. Do later replaces the result with what the connected
// socket says.
bool IsLoopback(const std::string& host) {
    return host[0] == '/' || strcasecmp(host.c_str(), "localhost") == 0 || host == "::1" ||
           host.rfind("127.", 0) == 0;
}

bool HostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// At most five digits, so atoi cannot overflow: 99999 is the largest value it sees, and the range
// check then refuses it, as it does 0.
bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

} // namespace

int ParseComputer(const char* computer, Server& server) {
    server = Server{};
    if (!computer || !*computer) {
        // The thread's default: CUPS_SERVER, then client.conf, then the local scheduler.
        server.host = cupsServer();
        server.port = ippPort();
        server.local = !server.host.empty() && IsLoopback(server.host);
        return server.host.empty() ? ECONNREFUSED : 0;
    }
    server.named = true;
    std::string name = computer;
    // A LAN-style "\\name" means the same computer as "name".
    if (name.rfind("\\\\", 0) == 0)
        name.erase(0, 2);
    if (name.empty())
        return EHOSTUNREACH;
    if (name[0] == '/') {
        server.host = name;
        server.local = true;
        return 0;
    }
    std::string host = name, port;
    if (name[0] == '[') {
        size_t close = name.find(']');
        if (close == std::string::npos)
            return EHOSTUNREACH;
        host = name.substr(1, close - 1);
        if (close + 1 < name.size()) {
            if (name[close + 1] != ':')
                return EHOSTUNREACH;
            port = name.substr(close + 2);
        }
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return EHOSTUNREACH;
    } else if (std::count(name.begin(), name.end(), ':') == 1) {
        size_t colon = name.find(':');
        host = name.substr(0, colon);
        port = name.substr(colon + 1);
        for (char c : host)
            if (!HostChar(c))
                return EHOSTUNREACH;
    } else {
        for (char c : host)
            if (!HostChar(c) && c != ':') // a bare IPv6 address
                return EHOSTUNREACH;
    }
    if (host.empty())
        return EHOSTUNREACH;
    server.host = host;
    server.port = 631; // the IPP port
    if (!port.empty() && !ParsePort(port, server.port))
        return EHOSTUNREACH;
    server.local = IsLoopback(host);
    return 0;
}

int FromIpp(int code, const Server& server) {
    if (code < 0x0100) // the successful-ok range
        return 0;
    switch (static_cast<ipp_status_t>(code)) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return ENOENT;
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
        return EACCES;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_TIMEOUT:
        return Unreachable(server);
    case IPP_STATUS_ERROR_BAD_REQUEST:
    case IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES:
    case IPP_STATUS_ERROR_REQUEST_VALUE:
    case IPP_STATUS_ERROR_URI_SCHEME:
    case IPP_STATUS_ERROR_CHARSET:
    case IPP_STATUS_ERROR_CONFLICTING:
        return EINVAL;
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
    case IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED:
    case IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED:
        return EOPNOTSUPP;
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: // cupsreject: it takes no job now
        return EBUSY;
    default:
        return EPROTO;
    }
}

// Length is counted in bytes, not characters. Bytes above 0x7f pass, so UTF-8 names are accepted;
// blanks, control characters and those with a meaning in paths, URIs or quoting are not.
bool ValidQueueName(const char* name) {
    if (!name)
        return false;
    size_t len = std::strlen(name);
    if (len == 0 || len > 127)
        return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // strchr would also find the terminating zero, but the loop ends before c can be 0.
        if (c <= ' ' || c == 0x7f || std::strchr("/\\?'\"#", c))
            return false;
    }
    return true;
}

void SetTimeouts(int connectMs, int replyMs) {
    if (connectMs > 0)
        g_connectMs = connectMs;
    if (replyMs > 0)
        g_replyMs = replyMs;
}

int ConnectWaitMs() {
    return g_connectMs.load();
}

int Connection::Open(const char* computer) {
    deadline_ = MonotonicSeconds() + g_replyMs.load() / 1000.0;
    return ParseComputer(computer, server_);
}

int Connection::Do(ipp_t* request, std::string& reply, const std::string& document) {
    reply.clear();
    ipp_op_t op = ippGetOperation(request);
    // Queue administration goes where the CUPS tools send it, so that its policy applies.
    const char* resource = (op == IPP_OP_PAUSE_PRINTER || op == IPP_OP_RESUME_PRINTER ||
                            op == IPP_OP_CUPS_DELETE_PRINTER || op == IPP_OP_CUPS_DELETE_CLASS)
                               ? "/admin/"
                           : op == IPP_OP_PURGE_JOBS ? "/jobs/"
                                                     : "/";
    std::string message;
    ippSetState(request, IPP_STATE_IDLE);
    ipp_state_t written = ippWriteIO(&message, AppendTo, 1, nullptr, request);
    ippDelete(request);
    if (written != IPP_STATE_DATA)
        return EINVAL;
    message += document;
    Server target = server_;
    int rc = PostIpp(target, resource, message, deadline_, reply);
    if (rc != 0)
        return rc;
    IppHead head;
    // A reply that is not a whole IPP message did not come from a print server.
    if (WalkIpp(reply, head, [](const IppAttribute&) { return true; }) != WalkResult::Done ||
        head.version < 0x0100) {
        reply.clear();
        return Unreachable(server_);
    }
    server_.local = target.local; // where the reply came from, after any redirect
    rc = FromIpp(head.code, server_);
    if (rc != 0)
        reply.clear();
    return rc;
}

ipp_t* QueueRequest(ipp_op_t op, const char* name) {
    ipp_t* request = ippNewRequest(op);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

} // namespace host
