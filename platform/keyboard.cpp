#include "platform/keyboard.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <string>

#include "platform/devices.h"
#include "platform/sysread.h"

namespace {

std::atomic<LockKeyProvider> gProvider{nullptr};

// libX11, loaded on first use so that the platform links no X library.
struct XLib {
    using Display = void;
    using Atom = unsigned long;
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    Atom (*InternAtom)(Display*, const char*, int) = nullptr;
    int (*QueryExtension)(Display*, int*, int*, int*, int*, int*) = nullptr;
    int (*GetNamedIndicator)(Display*, Atom, int*, int*, void*, int*) = nullptr;
    // libX11 >= 1.7: lets a lost connection return here instead of ending the process.
    void (*SetIOErrorExitHandler)(Display*, void (*)(Display*, void*), void*) = nullptr;
    bool loaded = false;
    bool tried = false;
};

std::mutex gXLock;
XLib gX;
void* gDisplay = nullptr;
std::string gDisplayName; // the DISPLAY the connection was made to
bool gDisplayLost = false;
unsigned long gAtoms[3] = {};

bool LoadX() {
    if (gX.tried)
        return gX.loaded;
    gX.tried = true;
    void* h = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return false;
    gX.OpenDisplay = reinterpret_cast<decltype(gX.OpenDisplay)>(dlsym(h, "XOpenDisplay"));
    gX.CloseDisplay = reinterpret_cast<decltype(gX.CloseDisplay)>(dlsym(h, "XCloseDisplay"));
    gX.InternAtom = reinterpret_cast<decltype(gX.InternAtom)>(dlsym(h, "XInternAtom"));
    gX.QueryExtension =
        reinterpret_cast<decltype(gX.QueryExtension)>(dlsym(h, "XkbQueryExtension"));
    gX.GetNamedIndicator =
        reinterpret_cast<decltype(gX.GetNamedIndicator)>(dlsym(h, "XkbGetNamedIndicator"));
    gX.SetIOErrorExitHandler =
        reinterpret_cast<decltype(gX.SetIOErrorExitHandler)>(dlsym(h, "XSetIOErrorExitHandler"));
    gX.loaded = gX.OpenDisplay && gX.CloseDisplay && gX.InternAtom && gX.QueryExtension &&
                gX.GetNamedIndicator;
    return gX.loaded;
}

void OnDisplayLost(void*, void*) {
    gDisplayLost = true;
}

// The connection to DISPLAY, opened once and kept; nullptr when there is none.
void* Display() {
    const char* name = getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    if (gDisplay && (gDisplayLost || gDisplayName != name)) {
        // A lost connection is unusable and must not be closed (that would write to it).
        if (!gDisplayLost)
            gX.CloseDisplay(gDisplay);
        gDisplay = nullptr;
    }
    if (gDisplay)
        return gDisplay;
    if (!LoadX())
        return nullptr;
    // Without the exit handler a server that goes away would end the whole program.
    if (!gX.SetIOErrorExitHandler)
        return nullptr;
    void* d = gX.OpenDisplay(name);
    if (!d)
        return nullptr;
    int opcode, event, error, major = 1, minor = 0;
    if (!gX.QueryExtension(d, &opcode, &event, &error, &major, &minor)) {
        gX.CloseDisplay(d);
        return nullptr;
    }
    gDisplayLost = false;
    gX.SetIOErrorExitHandler(d, OnDisplayLost, nullptr);
    const char* names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (int i = 0; i < 3; ++i)
        gAtoms[i] = gX.InternAtom(d, names[i], 0);
    gDisplay = d;
    gDisplayName = name;
    return d;
}

bool FromX(uint16_t* state) {
    std::lock_guard<std::mutex> g(gXLock);
    void* d = Display();
    if (!d)
        return false;
    const uint16_t bits[3] = {KBDSTF_CAPSLOCK_ON, KBDSTF_NUMLOCK_ON, KBDSTF_SCROLLLOCK_ON};
    uint16_t s = 0;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        int ndx = 0, on = 0, real = 0;
        if (gAtoms[i] && gX.GetNamedIndicator(d, gAtoms[i], &ndx, &on, nullptr, &real)) {
            any = true;
            if (on)
                s |= bits[i];
        }
        if (gDisplayLost)
            return false;
    }
    if (!any)
        return false;
    *state = s;
    return true;
}

// LED class devices of the keyboards: any keyboard's LED on counts.
bool FromLeds(uint16_t* state) {
    std::string dir = SysfsRoot() + "/class/leds";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    struct Led {
        const char* suffix;
        uint16_t bit;
    };
    const Led leds[3] = {{"::capslock", KBDSTF_CAPSLOCK_ON},
                         {"::numlock", KBDSTF_NUMLOCK_ON},
                         {"::scrolllock", KBDSTF_SCROLLLOCK_ON}};
    uint16_t s = 0;
    bool any = false;
    while (dirent* e = readdir(d)) {
        size_t len = strlen(e->d_name);
        for (const Led& led : leds) {
            size_t sl = strlen(led.suffix);
            if (len <= sl || strcmp(e->d_name + len - sl, led.suffix) != 0)
                continue;
            int64_t b = ReadFileInt(dir + "/" + e->d_name + "/brightness", -1);
            if (b < 0)
                continue;
            any = true;
            if (b > 0)
                s |= led.bit;
        }
    }
    closedir(d);
    if (!any)
        return false;
    *state = s;
    return true;
}

} // namespace

void SetLockKeyProvider(LockKeyProvider provider) {
    gProvider.store(provider);
}

APIRET QueryLockKeys(uint16_t* shiftState) {
    if (!shiftState)
        return ERROR_INVALID_PARAMETER;
    *shiftState = 0;
    if (LockKeyProvider p = gProvider.load(); p && p(shiftState))
        return NO_ERROR;
    if (FromX(shiftState) || FromLeds(shiftState))
        return NO_ERROR;
    *shiftState = 0;
    return ERROR_NOT_READY;
}
