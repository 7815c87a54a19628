// SPDX-License-Identifier: MIT
// Lines as the list windows keep them, with no GUI: the bytes of many lines in one buffer,
// each line's text followed by its key (Fast Find keeps the entry's exact path there; the
// other windows none). A search thread fills a block while the GUI thread shows the last
// one, and the list adopts the buffer whole.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LineBlock {
    std::string bytes;
    std::vector<uint32_t> sizes; // text size, key size, line by line

    void Add(std::string_view text, std::string_view key = {}) {
        bytes.append(text);
        bytes.append(key);
        sizes.push_back(static_cast<uint32_t>(text.size()));
        sizes.push_back(static_cast<uint32_t>(key.size()));
    }
    size_t Count() const { return sizes.size() / 2; }
    bool Empty() const { return sizes.empty(); }
};
