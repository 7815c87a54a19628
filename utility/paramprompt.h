// SPDX-License-Identifier: MIT
// ParamPrompt (dialog 2300): asks for the parameters of a program start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pm/pmdef.h"

constexpr uint32_t IDD_PARAMPROMPT = 2300;
constexpr uint32_t IDE_PARAMETERS = 2301;
constexpr uint32_t IDT_PARAMPROMPT = 2302;

// Shows the prompt owned by `owner` with `title` on its title bar, `prompt` above the field
// (none: "Parameters:"), the field limited to `limit` characters (at least 1) and holding
// `initial`. On OK the text goes into `out` (at most outSize - 1 characters, terminated) and
// the answer is DID_OK; Cancel answers DID_CANCEL; DID_ERROR when it cannot be shown.
uint32_t ParamPrompt(HWND owner, const char* title, const char* prompt, uint32_t limit,
                     const char* initial, char* out, size_t outSize);
