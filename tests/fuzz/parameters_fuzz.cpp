// SPDX-License-Identifier: MIT
// Parameter strings: SplitParameters on arbitrary text, and QuoteParameter's promise that
// quoting each argument and joining them with blanks splits back into the same arguments.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args = SplitParameters(text);
    std::string joined;
    for (const std::string& a : args) {
        if (SplitParameters(QuoteParameter(a)) != std::vector<std::string>{a})
            abort();
        joined += (joined.empty() ? "" : " ") + QuoteParameter(a);
    }
    if (SplitParameters(joined) != args)
        abort();
    // The input itself as one argument.
    if (SplitParameters(QuoteParameter(text)) != std::vector<std::string>{text})
        abort();
    return 0;
}
