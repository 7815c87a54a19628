// SPDX-License-Identifier: MIT
#include "platform/linux/spooler_port.h"

#include <cctype>
#include <cstring>
#include <cups/cups.h>
#include <filesystem>
#include <fstream>
#include <strings.h>

namespace host {

namespace {

// Turns a CUPS device URI into a local device path, or into the remote computer and queue it
// prints to. The two entry points don't call each other and share only small text helpers. The
// path lookup splits off the scheme, answers usb URIs by scanning the ids of the usblp devices,
// and takes other paths from the URI text itself. The remote lookup lets CUPS split the URI, then
// returns to the raw text to see whether a port was written. No state is kept between calls, and
// empty strings mean that the URI names no such target.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A percent sign is decoded only when two hex digits follow, which also keeps stoi from throwing;
// otherwise it is copied as it stands. The text is passed over once, so %2520 gives %20 and not a
// space.
std::string Decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Letters and digits only, lower case: "LaserJet 1020" and "laserjet_1020" compare equal.
std::string Squeeze(const std::string& s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One key of an IEEE 1284 device id ("MFG:HP;MDL:LaserJet 1020;SN:XYZ;"), by any of its names.
std::string IdField(const std::string& id, std::initializer_list<const char*> keys) {
    size_t pos = 0;
    while (pos < id.size()) {
        size_t end = id.find(';', pos);
        if (end == std::string::npos)
            end = id.size();
        std::string item = id.substr(pos, end - pos);
        size_t colon = item.find(':');
        if (colon != std::string::npos) {
            std::string key = item.substr(0, colon);
            // Blanks after a semicolon would otherwise keep the key from matching.
            while (!key.empty() && key.front() == ' ')
                key.erase(0, 1);
            for (const char* k : keys)
                if (strcasecmp(key.c_str(), k) == 0)
                    return item.substr(colon + 1);
        }
        pos = end + 1;
    }
    return "";
}

// Returns the first device, in directory order, whose id fits the URI's model and, when one is
// given, its serial. The maker and the other query options are not compared.
std::string UsbPort(const std::string& rest, const std::string& usbmiscRoot) {
    // rest: "//MAKE/MODEL?serial=SN&interface=1"
    if (rest.rfind("//", 0) != 0)
        return "";
    std::string body = rest.substr(2), query;
    if (size_t q = body.find('?'); q != std::string::npos) {
        query = body.substr(q + 1);
        body.erase(q);
    }
    size_t slash = body.find('/');
    // "//HP/LaserJet%201020" gives "laserjet1020"; decoding must come first, or the digits of %20
    // would stay in the model.
    std::string model = Squeeze(Decode(slash == std::string::npos ? "" : body.substr(slash + 1)));
    std::string serial;
    for (size_t pos = 0; pos < query.size();) {
        size_t amp = query.find('&', pos);
        std::string item = query.substr(pos, amp == std::string::npos ? amp : amp - pos);
        if (item.rfind("serial=", 0) == 0)
            serial = Decode(item.substr(7));
        if (amp == std::string::npos)
            break;
        pos = amp + 1;
    }
    // An empty model is a suffix of every name below, so it would match any printer.
    if (model.empty())
        return "";
    std::error_code ec;
    // With the error code overload a missing directory gives an empty walk instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(usbmiscRoot, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("lp", 0) != 0)
            continue;
        std::ifstream f(entry.path() / "device" / "ieee1284_id");
        std::string id((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The usb backend drops the maker's name in front of the model.
        std::string mdl = Squeeze(IdField(id, {"MDL", "MODEL"}));
        // Compares the end of the device's model: "hplaserjet1020" has 14 characters and
        // "laserjet1020" has 12, so the comparison starts at 2. The size test keeps that
        // subtraction from wrapping.
        bool modelMatches = mdl.size() >= model.size() &&
                            mdl.compare(mdl.size() - model.size(), model.size(), model) == 0;
        std::string sn = IdField(id, {"SN", "SERN", "SERIALNUMBER"});
        if (modelMatches && (serial.empty() || Lower(sn) == Lower(serial)))
            return "/dev/usb/" + name;
    }
    return "";
}

} // namespace

std::string PortFromDeviceUri(const std::string& uri, bool localServer,
                              const std::string& usbmiscRoot) {
    size_t colon = uri.find(':');
    if (colon == std::string::npos || colon == 0)
        return "";
    // A path in another machine's device URI names that machine's file or device, never one
    // here: such a queue is a network queue to this machine.
    if (!localServer)
        return "";
    std::string scheme = Lower(uri.substr(0, colon));
    std::string rest = uri.substr(colon + 1);
    if (scheme == "usb")
        return UsbPort(rest, usbmiscRoot);
    // "scheme:/path", "scheme:///path" and "scheme://localhost/path" all name a local path.
    std::string path = rest;
    if (path.rfind("//", 0) == 0) {
        // The search starts behind the two slashes. In "///dev/lp0" it stops at 2 and leaves an
        // empty authority; in "//localhost/dev/lp0" it stops at 11 and leaves the nine characters
        // of the host.
        size_t slash = path.find('/', 2);
        std::string authority = path.substr(2, slash == std::string::npos ? slash : slash - 2);
        if (!authority.empty() && strcasecmp(authority.c_str(), "localhost") != 0)
            return ""; // a host: a network device
        path = slash == std::string::npos ? "" : path.substr(slash);
    }
    // The query is cut before decoding, so that an escaped question mark (%3F) stays part of the
    // path.
    if (size_t q = path.find('?'); q != std::string::npos)
        path.erase(q);
    path = Decode(path);
    if (path.empty() || path[0] != '/' || path.find(':') != std::string::npos)
        return "";
    // The backends that write to a path; any other scheme counts only with a device node.
    if (scheme == "file" || scheme == "parallel" || scheme == "serial" ||
        path.rfind("/dev/", 0) == 0)
        return path;
    return "";
}

// Both results are cleared first, so each early return leaves them empty, except that a socket URI
// keeps its computer.
void RemoteOfDeviceUri(const std::string& uri, std::string& computer, std::string& queue) {
    computer.clear();
    queue.clear();
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    // Statuses below OK are errors, such as a malformed URI or a part too long for its buffer.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                        host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
        !host[0])
        return;
    std::string s = Lower(scheme);
    static const char* const network[] = {"ipp", "ipps", "http", "https", "socket", "lpd", "smb"};
    bool known = false;
    for (const char* n : network)
        known = known || s == n;
    if (!known)
        return;
    // CUPS hands out an IPv6 address without its brackets; they go back on so that a port can
    // follow it unambiguously.
    computer = std::strchr(host, ':') ? "[" + std::string(host) + "]" : std::string(host);
    // Only a port that the URI spells out: the scheme's own default goes unsaid.
    size_t start = uri.find("//");
    std::string authority = start == std::string::npos ? "" : uri.substr(start + 2);
    authority = authority.substr(0, authority.find('/'));
    // User info may hold a colon of its own ("user:pw@host"), which would pass for a port below.
    if (size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    // The colons inside a bracketed address are dropped for the same reason: "[::1]:631" leaves
    // ":631", and "[::1]" leaves nothing.
    if (size_t bracket = authority.find(']'); bracket != std::string::npos)
        authority.erase(0, bracket + 1);
    if (authority.find(':') != std::string::npos)
        computer += ":" + std::to_string(port);
    if (s == "socket")
        return;
    std::string path = resource;
    if (size_t q = path.find('?'); q != std::string::npos)
        path.erase(q);
    // Without this, "/printers/lj/" would give an empty queue instead of "lj".
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    queue = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace host
