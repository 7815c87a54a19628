// SPDX-License-Identifier: MIT
// The desktop session's message bus, as the toolkit's accessibility bridge would reach it at
// the start: DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus, else none (the bus library
// would then fork a launcher on X and wait for it).
#pragma once
#include <string>
#include <vector>

// The unix socket addresses of a bus address ("unix:path=..." and "unix:abstract=..."
// entries, %-escapes undone; an abstract name begins with '@'), in order.
std::vector<std::string> UnixBusSockets(const std::string& address);

// True when the session bus answers: a socket of its address accepts a connection and answers
// the first line of an authentication within timeoutMs. Addresses of other transports are
// taken as answering.
bool SessionBusAnswers(int timeoutMs);

// When the session bus does not answer, the accessibility bridge is pointed at no bus at all
// (AT_SPI_BUS_ADDRESS, unless the user set one), so the start never waits on it. True when it
// did so.
bool KeepStartOffADeadBus();
