// SPDX-License-Identifier: MIT
// Inside the spooler family: the IPP message reader. A reply is outside input (any server the
// user names may send it): it is walked in place, with nothing kept but what the caller takes,
// so a reply's cost stays bounded by its size.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct IppValue {
    uint8_t tag = 0;        // value tag: 0x21 integer, 0x23 enum, 0x41 text, ...
    std::string_view bytes; // as sent, in the message
};

struct IppAttribute {
    uint8_t group = 0;       // delimiter tag of its group: 0x01 operation, 0x02 job, 0x04 printer
    uint32_t groupIndex = 0; // counts the groups of the message: one per printer or job
    std::string_view name;
    std::vector<IppValue> values; // never empty
};

struct IppHead {
    int version = 0; // major * 256 + minor
    int code = 0;    // status code of a reply, operation of a request
    uint32_t requestId = 0;
};

enum class WalkResult { Done, Stopped, Malformed };

// Calls visit for every attribute of the message in order, with all its values (a collection's
// members count as further values). visit returns false to stop the walk. Malformed: the
// message is cut short, has a bad length or lacks its end tag.
template <typename Visit>
WalkResult WalkIpp(std::string_view message, IppHead& head, Visit&& visit);

// The attribute's values as text joined by sep: strings as they are, integers in decimal,
// enums by their keyword, booleans, resolutions and ranges as CUPS writes them; "" for none.
std::string Text(const IppAttribute* attr, const char* sep = ",");
// The first value of an integer or enum attribute, else fallback.
int Integer(const IppAttribute* attr, int fallback);

// The walk's state machine, behind the template.
class IppReader {
  public:
    explicit IppReader(std::string_view message) : m_(message) {}
    bool Head(IppHead& head);
    // The next whole attribute into attr; false at the end tag (done) or on a fault (!ok()).
    bool Next(IppAttribute& attr);
    bool Ok() const { return ok_; }

  private:
    bool Value(uint8_t& tag, std::string_view& name, std::string_view& value);
    std::string_view m_;
    size_t pos_ = 0;
    uint8_t group_ = 0;
    uint32_t groupIndex_ = 0;
    bool ok_ = true;
    bool done_ = false;    // the end tag was read
    bool pending_ = false; // a value tag already read (the start of the next attribute)
    uint8_t pendingTag_ = 0;
    std::string_view pendingName_, pendingValue_;
};

template <typename Visit>
WalkResult WalkIpp(std::string_view message, IppHead& head, Visit&& visit) {
    IppReader reader(message);
    if (!reader.Head(head))
        return WalkResult::Malformed;
    IppAttribute attr;
    while (reader.Next(attr))
        if (!visit(static_cast<const IppAttribute&>(attr)))
            return WalkResult::Stopped;
    return reader.Ok() ? WalkResult::Done : WalkResult::Malformed;
}

} // namespace host
