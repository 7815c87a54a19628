// SPDX-License-Identifier: MIT
// The life of the process: start-up before the message loop, shutdown after it.
#pragma once

class QApplication;

// Returns 0 to go on, 1 when another copy runs (a window titled "Korvane Status" is in the
// switch list), 2 when the program cannot run here (no drive holds the current directory).
int StartUp(QApplication& app);
// Runs the message loop, unless an end was asked during the start-up.
int RunMessageLoop(QApplication& app);
// Returns the exit code: 0, or 3 when the last save of the settings failed or the last log
// asked for could not be opened.
int ShutDown();
// SIGTERM, SIGINT, SIGHUP and the end of the desktop session end the program in the same
// orderly way, without the question.
void InstallEndHandlers(QApplication& app);
