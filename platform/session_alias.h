// SPDX-License-Identifier: MIT
// The alias table: which Linux programs answer an OS/2 program name that names no file.
//
// A text file the user edits: KORVANE_ALIASES when set, else $XDG_CONFIG_HOME/korvane/aliases,
// else ~/.config/korvane/aliases. It is created with the defaults when it does not exist and
// read again at every start, so an edit takes effect at once. Its lines:
//
//   # a comment (so is a line starting with ';'); blank lines are ignored
//   NAME = CANDIDATE | CANDIDATE | ...
//
// NAME is compared without regard to case (e.exe, E.EXE). The candidates are tried from the
// left; the first whose program is installed is started. A candidate is a program and its
// fixed arguments, split like a parameter string (so "a b" stays one word and a quoted "|" is
// not a separator). The program is looked up on PATH unless it holds a '/'; a program written
// $NAME is the program the environment variable NAME names (skipped when it is unset).
// "%*" stands for the start's own parameters; without it they are not passed. A candidate
// starting with (terminal) runs its program inside the terminal emulator; (terminal) alone
// opens one with the user's shell, which takes /K and /C (CommandProcessorLine). The line named
// (terminal) lists the terminal emulators, with "%*" where the program to run and its arguments go.
// A name given twice takes its last line.
#pragma once
#include <string>
#include <vector>

#include "platform/errors.h"

struct AliasCandidate {
    bool inTerminal = false;        // (terminal) in front
    std::vector<std::string> words; // the program, then its arguments; may be empty in a terminal
};

struct AliasEntry {
    std::string name;
    std::vector<AliasCandidate> candidates;
};

// The name of the terminal emulators' line.
extern const char* const TerminalAliasName; // "(terminal)"

// The table written when the user has none.
const char* DefaultAliasText();
std::vector<AliasEntry> ParseAliasTable(const std::string& text);
// The entry of a name (case-insensitive), or nullptr.
const AliasEntry* FindAlias(const std::vector<AliasEntry>& table, const std::string& name);

// Where the table lives (see above); empty when neither a variable nor a home directory says.
std::string AliasFilePath();
// The user's table, written with the defaults first when the file does not exist. Where the
// file cannot be created or read, the defaults are used.
std::vector<AliasEntry> LoadAliasTable();

// What "(terminal)" alone runs: the user's shell taking the parameters as the OS/2 command
// processor takes them. "/C TEXT" runs TEXT in the shell, which then ends (and its terminal
// closes); "/K TEXT" runs it and keeps an interactive shell open afterwards; anything else is
// the interactive shell alone. TEXT reaches the shell whole, as the one argument it runs: what
// the user typed is run as typed, never split or quoted again on the way.
struct ShellCommand {
    std::string execPath;
    std::vector<std::string> argv;
};
ShellCommand CommandProcessorLine(const std::string& shell, const std::string& inputs);

// The host path of an installed program: a name holding '/' must be an executable regular
// file; any other name is looked up on PATH. Empty when none.
std::string FindInstalledProgram(const std::string& name);
