// SPDX-License-Identifier: MIT
#include "platform/linux/spooler_wire.h"

#include <cstdio>
#include <cups/ipp.h>

namespace host {

namespace {

uint32_t Be(std::string_view s, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

int32_t Signed(std::string_view s, size_t at) {
    return static_cast<int32_t>(Be(s, at, 4));
}

std::string ValueText(std::string_view name, const IppValue& v) {
    const std::string_view b = v.bytes;
    switch (v.tag) {
    case 0x41: // text
    case 0x42: // name
    case 0x44: // keyword
    case 0x45: // uri
    case 0x46: // uriScheme
    case 0x47: // charset
    case 0x48: // naturalLanguage
    case 0x49: // mimeMediaType
    case 0x4a: // memberAttrName
        return std::string(b);
    case 0x35:   // textWithLanguage
    case 0x36: { // nameWithLanguage: language length, language, text length, text
        if (b.size() < 4)
            return "";
        size_t lang = Be(b, 0, 2);
        if (lang + 4 > b.size())
            return "";
        size_t len = Be(b, 2 + lang, 2);
        if (4 + lang + len > b.size())
            return "";
        return std::string(b.substr(4 + lang, len));
    }
    case 0x21: // integer
        return b.size() == 4 ? std::to_string(Signed(b, 0)) : "";
    case 0x23: // enum
        return b.size() == 4 ? ippEnumString(std::string(name).c_str(), Signed(b, 0)) : "";
    case 0x22: // boolean
        return b.size() == 1 ? (b[0] ? "true" : "false") : "";
    case 0x32: { // resolution: x, y, units (3 per inch, 4 per cm)
        if (b.size() != 9)
            return "";
        int x = Signed(b, 0), y = Signed(b, 4);
        const char* unit = b[8] == 4 ? "dpcm" : "dpi";
        char out[48];
        if (x == y)
            std::snprintf(out, sizeof out, "%d%s", x, unit);
        else
            std::snprintf(out, sizeof out, "%dx%d%s", x, y, unit);
        return out;
    }
    case 0x33: // rangeOfInteger
        return b.size() == 8 ? std::to_string(Signed(b, 0)) + "-" + std::to_string(Signed(b, 4))
                             : "";
    default: // out-of-band (no-value, unknown), octet strings, dates, collections
        return "";
    }
}

} // namespace

bool IppReader::Head(IppHead& head) {
    if (m_.size() < 8)
        return ok_ = false;
    head.version = static_cast<int>(Be(m_, 0, 2));
    head.code = static_cast<int>(Be(m_, 2, 2));
    head.requestId = Be(m_, 4, 4);
    pos_ = 8;
    return true;
}

// One tag with its name and value; delimiter tags are taken in passing.
bool IppReader::Value(uint8_t& tag, std::string_view& name, std::string_view& value) {
    while (true) {
        if (pos_ >= m_.size())
            return ok_ = false; // no end tag
        tag = static_cast<uint8_t>(m_[pos_++]);
        if (tag == 0x03) {
            done_ = true; // end of attributes
            return false;
        }
        if (tag < 0x10) {
            group_ = tag;
            ++groupIndex_;
            continue;
        }
        break;
    }
    if (pos_ + 2 > m_.size())
        return ok_ = false;
    size_t nameLen = Be(m_, pos_, 2);
    pos_ += 2;
    if (pos_ + nameLen + 2 > m_.size())
        return ok_ = false;
    name = m_.substr(pos_, nameLen);
    pos_ += nameLen;
    size_t valueLen = Be(m_, pos_, 2);
    pos_ += 2;
    if (pos_ + valueLen > m_.size())
        return ok_ = false;
    value = m_.substr(pos_, valueLen);
    pos_ += valueLen;
    return true;
}

bool IppReader::Next(IppAttribute& attr) {
    attr.values.clear();
    if (done_ || !ok_)
        return false;
    uint8_t tag;
    std::string_view name, value;
    if (pending_) {
        pending_ = false;
        tag = pendingTag_;
        name = pendingName_;
        value = pendingValue_;
    } else {
        // The first value of an attribute carries its name; one without is a fault.
        if (!Value(tag, name, value))
            return false;
        if (name.empty())
            return ok_ = false;
    }
    attr.group = group_;
    attr.groupIndex = groupIndex_;
    attr.name = name;
    attr.values.push_back({tag, value});
    const uint32_t group = groupIndex_;
    while (true) {
        if (!Value(tag, name, value))
            return ok_; // the end tag closes the last attribute; a fault ends the walk
        if (!name.empty() || groupIndex_ != group) {
            if (name.empty())
                return ok_ = false; // a further value in a new group
            pending_ = true;
            pendingTag_ = tag;
            pendingName_ = name;
            pendingValue_ = value;
            return true;
        }
        attr.values.push_back({tag, value});
    }
}

std::string Text(const IppAttribute* attr, const char* sep) {
    std::string out;
    if (!attr)
        return out;
    for (size_t i = 0; i < attr->values.size(); ++i) {
        if (i)
            out += sep;
        out += ValueText(attr->name, attr->values[i]);
    }
    return out;
}

int Integer(const IppAttribute* attr, int fallback) {
    if (!attr)
        return fallback;
    const IppValue& v = attr->values.front();
    if ((v.tag != 0x21 && v.tag != 0x23) || v.bytes.size() != 4)
        return fallback;
    return Signed(v.bytes, 0);
}

} // namespace host
