// SPDX-License-Identifier: MIT
#include "output.h"

#include <algorithm>
#include <cctype>

// Takes the tools' printed text apart for comparison and builds the totals text a test expects.
// ListedPaths works on the lines SplitLines yields and keeps the path of those that look like a
// listing entry. A final line end adds no empty line, but blank lines inside count: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ListedPaths(const std::string& out) {
    std::vector<std::string> paths;
    for (const std::string& line : SplitLines(out)) {
        // "<attrs> <date> [<time>] <size>  X:<path>": the first "  " followed by "X:".
        for (size_t p = line.find("  "); p != std::string::npos; p = line.find("  ", p + 1)) {
            // The digit before the gap is the end of the size. In "10  C:" p is at the first
            // blank, p + 2 at the drive letter and p + 3 at the colon. Wider gaps between other
            // columns fail the test and the search goes on.
            if (p + 4 <= line.size() && std::isupper(static_cast<unsigned char>(line[p + 2])) &&
                line[p + 3] == ':' && p > 0 &&
                std::isdigit(static_cast<unsigned char>(line[p - 1]))) {
                paths.push_back(line.substr(p + 2));
                break;
            }
        }
    }
    return paths;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// QuibbTotals(2, 20, 0) gives "Files: 2  Bytes: 20 (0 slack)" with a line end on both sides.
std::string QuibbTotals(uint64_t files, uint64_t bytes, uint64_t slack) {
    return "\nFiles: " + std::to_string(files) + "  Bytes: " + std::to_string(bytes) + " (" +
           std::to_string(slack) + " slack)\n";
}
