// SPDX-License-Identifier: MIT
// The port of a queue, and the remote end of a network queue, as read from its device URI.
#include <gtest/gtest.h>

#include "platform/linux/spooler_port.h"
#include "temptree.h"

namespace {

struct PortCase {
    const char* uri;
    const char* port;
};

TEST(SpoolerPort, DeviceUriToPort) {
    const PortCase cases[] = {
        {"file:/dev/null", "/dev/null"},
        {"file:///dev/null", "/dev/null"},
        {"file://localhost/tmp/out.prn", "/tmp/out.prn"},
        {"parallel:/dev/lp0", "/dev/lp0"},
        {"serial:/dev/ttyS0?baud=9600+bits=8", "/dev/ttyS0"},
        {"FILE:/dev/null", "/dev/null"},
        {"hp:/dev/usb/lp1", "/dev/usb/lp1"}, // another local backend naming a device node
        {"hp:/usb/LaserJet_1020?serial=00", ""},
        {"ipp://127.0.0.1:1/printers/x", ""},
        {"ipps://print.example.com/ipp/print", ""},
        {"http://printer/ipp", ""},
        {"socket://10.0.0.5:9100", ""},
        {"lpd://server/queue", ""},
        {"smb://WORKGROUP/server/printer", ""},
        {"dnssd://Printer._ipp._tcp.local/", ""},
        {"file://otherhost/dev/null", ""},
        {"usb://HP/LaserJet?serial=1", ""}, // no usblp device node here
        {"", ""},
        {"nonsense", ""},
        {"file:relative", ""},
    };
    for (const PortCase& c : cases)
        EXPECT_EQ(host::PortFromDeviceUri(c.uri, true, "/nonexistent"), c.port) << c.uri;
}

TEST(SpoolerPort, UsbPrinterIsFoundByItsIeee1284Id) {
    const TempTree root("usbmisc");
    for (auto [lp, id] : {std::pair{"lp0", "MFG:Canon;MDL:iP4200;SN:AAA;"},
                          std::pair{"lp1", "MFG:HP;MDL:HP LaserJet 1020;SN:XYZ9;"},
                          std::pair{"lp2", "MANUFACTURER:HP;MODEL:HP LaserJet 1020;SERN:OTHER;"}}) {
        root.File(std::string(lp) + "/device/ieee1284_id", id);
    }
    const std::string& r = root.Root();
    EXPECT_EQ(host::PortFromDeviceUri("usb://HP/LaserJet%201020?serial=XYZ9", true, r),
              "/dev/usb/lp1");
    EXPECT_EQ(host::PortFromDeviceUri("usb://HP/LaserJet%201020?serial=OTHER", true, r),
              "/dev/usb/lp2");
    EXPECT_EQ(host::PortFromDeviceUri("usb://HP/LaserJet%201020?serial=NONE", true, r), "");
    EXPECT_EQ(host::PortFromDeviceUri("usb://Canon/iP4200", true, r), "/dev/usb/lp0");
    // Another machine's USB device cannot be this machine's.
    EXPECT_EQ(host::PortFromDeviceUri("usb://Canon/iP4200", false, r), "");
}

TEST(SpoolerPort, RemoteComputerAndQueue) {
    struct Case {
        const char* uri;
        const char* computer;
        const char* queue;
    } cases[] = {
        {"ipp://127.0.0.1:1/printers/x", "127.0.0.1:1", "x"},
        {"ipp://server/printers/Laser", "server", "Laser"},
        {"ipps://user:secret@print.example.com/ipp/print", "print.example.com", "print"},
        {"lpd://host/raw?reserve=none", "host", "raw"},
        {"socket://10.0.0.5:9100", "10.0.0.5:9100", ""},
        {"smb://WORKGROUP/server/printer", "WORKGROUP", "printer"},
        {"ipp://[fe80::1]:8631/printers/q", "[fe80::1]:8631", "q"},
        {"file:/dev/null", "", ""},
        {"usb://HP/LaserJet", "", ""},
    };
    for (const Case& c : cases) {
        std::string computer, queue;
        host::RemoteOfDeviceUri(c.uri, computer, queue);
        EXPECT_EQ(computer, c.computer) << c.uri;
        EXPECT_EQ(queue, c.queue) << c.uri;
    }
}

} // namespace
