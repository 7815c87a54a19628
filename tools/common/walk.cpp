#include "tools/common/walk.h"

#include <cctype>

namespace tools {

bool IsNamePattern(const std::string& p) {
    bool lettered = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
    return !p.empty() && !lettered && p.find_first_of("\\/") == std::string::npos;
}

} // namespace tools
