// TEMPORARY until platform/codepage.h declares it: host bytes as valid UTF-8 for display.
#pragma once
#include <string>
#include <string_view>
std::string HostTextForDisplay(std::string_view hostBytes);
