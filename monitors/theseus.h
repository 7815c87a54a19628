// SPDX-License-Identifier: MIT
// The link to Theseus/2: the library "Theseus0", loaded at run time when CONFIG.SYS names its
// driver, whose free-memory and swap figures the RAM and Swap monitors can show instead of
// the system's.
#pragma once
#include <cstdint>

// Finds, loads and initialises the library; 1 when it is ready, else 0. Missing entry points
// and a failed initialisation are reported through the message sink; no driver line or no
// library is silent. The caller keeps the result in TheseusAvailable.
int LoadTheseus();
// Ends the link at shutdown (T2Terminate0 when a handle was obtained) and frees the library.
void UnloadTheseus();

// The error callback handed to the library: drops the link and tells the user.
void TheseusError(uint32_t first, uint32_t a, uint32_t b, uint32_t c);
// The library's free byte count; returns its return code (ERROR_INVALID_HANDLE when not linked).
uint32_t TheseusFreeMemory(uint64_t& freeBytes);
// The swap file's figures: second receives its free 4096-byte pages. Shows the wait pointer
// meanwhile. Returns the library's code (ERROR_INVALID_HANDLE when not linked).
uint32_t TheseusAnalyzeSwap(uint32_t& first, uint32_t& second);

// The handle the library handed out, 0 when none.
uint32_t TheseusHandle();
