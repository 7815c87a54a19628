// SPDX-License-Identifier: MIT
// Run-time module loading (DosLoadModule, DosQueryProcAddr, DosFreeModule) on dlopen.
//
// A module name with a slash is a host path. A bare name ("Theseus0") is searched as
// lib<name>.so, with the name as given and lower-cased, then <name>.so and <name>, in:
// the directories of KORVANE_LIBPATH (colon-separated); for Theseus0 the path in
// KORVANE_THESEUS (the library itself or its directory); the program's private modules folder
// LIBDIR/korvane, found beside the running program and where it was installed; last the
// system's own library search.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

using HMODULE = uintptr_t; // 0 = none

constexpr APIRET ERROR_INVALID_ORDINAL = 182;
constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;

// The host file a module name stands for, or "" when none is found (the system search is
// not consulted here).
std::string FindModuleFile(const std::string& moduleName);

// Loads a module. On failure failName (failNameSize bytes, may be null) receives the name of
// the module that could not be loaded: the one asked for, or a library it needs.
// ERROR_MOD_NOT_FOUND (126) when it or a library it needs is missing, ERROR_BAD_EXE_FORMAT
// when the file is no loadable library.
APIRET DosLoadModule(char* failName, uint32_t failNameSize, const std::string& moduleName,
                     HMODULE* hmod);
// An entry point by name (ordinal 0). ERROR_PROC_NOT_FOUND (127) when the module has no such
// entry point, ERROR_INVALID_ORDINAL for a non-zero ordinal (Linux exports have none),
// ERROR_INVALID_HANDLE.
APIRET DosQueryProcAddr(HMODULE hmod, uint32_t ordinal, const std::string& procName, void** proc);
APIRET DosFreeModule(HMODULE hmod);
