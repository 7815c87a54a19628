// KORVANE: the status line across the desktop.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "shell/startpaths.h"
#include "shell/startup.h"

namespace {

// Qt ends the process with an abort when it finds no display; say so plainly instead.
bool DisplayAvailable() {
    auto set = [](const char* name) {
        const char* v = getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    for (int i = 1; i < argc; ++i)
        ParseArgument(argv[i]);
    if (!DisplayAvailable()) {
        fprintf(stderr, "korvane: no display: set DISPLAY (an X session) or "
                        "QT_QPA_PLATFORM=offscreen\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("korvane");
    QApplication::setDesktopFileName("korvane");
    InstallEndHandlers(app);
    if (int rc = StartUp(app); rc != 0)
        return rc;
    app.exec();
    return ShutDown();
}
