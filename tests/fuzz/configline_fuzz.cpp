// SPDX-License-Identifier: MIT
// CONFIG.SYS lines: FindConfigLine on an arbitrary boot-drive config.sys, with the lookups
// korvane makes and one whose key and text come from the input, and the swap file korvane
// takes from the "swappath=" line.
#include <cstring>
#include <string>

#include "core/appstate.h"
#include "fuzz_files.h"
#include "monitors/configline.h"
#include "shell/startpaths.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

void Check(const std::string& config, const char* key, const char* text) {
    std::string rest = "untouched";
    if (!FindConfigLine(key, text, rest))
        return;
    if (rest.size() > 511 || rest.find('\n') != std::string::npos || Lower(rest) != rest)
        abort(); // one lower-cased line of at most 511 characters
    std::string low = Lower(config);
    if (text) {
        if (rest.compare(0, strlen(text), Lower(text)) != 0)
            abort(); // starts where the text was found
    } else if (low.find(Lower(key) + rest) == std::string::npos) {
        abort(); // the rest of a line that begins with the key
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MapDriveC();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string config(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile("config.sys", data, size);
    Check(config, "swappath=", nullptr);
    std::string swap;
    bool haveSwap = FindConfigLine("swappath=", nullptr, swap);
    FindSwapFile(haveSwap ? swap.c_str() : nullptr);
    const char* path = AppState.SwapFilePath;
    size_t len = strnlen(path, sizeof AppState.SwapFilePath);
    if (len == sizeof AppState.SwapFilePath || len < 12 ||
        strcmp(path + len - 12, "\\SWAPPER.DAT") != 0 || AppState.SwapMinFree == 0)
        abort(); // always a whole path to the swap file
    Check(config, "device=", "theseus2.sys");
    Check(config, "", nullptr);
    // A key and a text from the input's first bytes (up to a NUL or a line end).
    std::string key, text;
    size_t i = 0;
    for (; i < size && i < 8 && data[i] && data[i] != '\n'; ++i)
        key.push_back(char(data[i]));
    for (i = 8; i < size && i < 16 && data[i] && data[i] != '\n'; ++i)
        text.push_back(char(data[i]));
    Check(config, key.c_str(), nullptr);
    Check(config, key.c_str(), text.c_str());
    return 0;
}
