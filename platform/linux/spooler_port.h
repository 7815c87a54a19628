// SPDX-License-Identifier: MIT
// Inside the spooler family: what a CUPS device URI says about a queue's port.
#pragma once
#include <string>

namespace host {

// The port of a device URI: the local device path that the backend writes to
// (file:/dev/null -> /dev/null, parallel:/dev/lp0 -> /dev/lp0, serial:/dev/ttyS0?baud=9600 ->
// /dev/ttyS0), "" for a network device (ipp, ipps, http, https, socket, lpd, smb, dnssd, ...).
// A usb URI names no path: it is the usblp device (/dev/usb/lpN under usbmiscRoot's lpN) whose
// IEEE 1284 id matches it, else "". Every device of another machine's server is "".
std::string PortFromDeviceUri(const std::string& uri, bool localServer,
                              const std::string& usbmiscRoot = "/sys/class/usbmisc");

// For a network device URI: the computer it sends to ("host" or "host:port") and the queue it
// names there (the last part of the path, for the schemes that have one); else both "".
void RemoteOfDeviceUri(const std::string& uri, std::string& computer, std::string& queue);

} // namespace host
