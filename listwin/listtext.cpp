#include "listwin/listtext.h"

void ReplaceChar(char* text, char find, char replacement) {
    for (; *text; ++text)
        if (*text == find)
            *text = replacement;
}

// A host path names its folders with '/', so the slash counts beside the OS/2 separators.
const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}
