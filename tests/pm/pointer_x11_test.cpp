// SPDX-License-Identifier: MIT
// Replacing the system pointers under Xvfb: a pointer file of each kind read (OS/2 monochrome
// pointer, 16-colour pointer in a bitmap array, Xcursor file, PNG) becomes the root window's
// cursor at once and a cursor theme of the user's; Reset brings the earlier ones back.
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/stat.h>

#include "../scoped_env.h"
#include "pm/pointerfile.h"
#include "pm/pointers.h"
#include "pm/x11desktop.h"
#include "temptree.h"
#include "x11_cursor.h"

namespace {

// ---- Fixture files, written from the formats' published layouts -----------------------------

struct Writer {
    std::string b;
    void U8(uint32_t v) { b.push_back(char(v & 0xFF)); }
    void U16(uint32_t v) { U8(v), U8(v >> 8); }
    void U32(uint32_t v) { U16(v), U16(v >> 16); }
    void Text(const char* t) { b += t; }
};

// What each pel of the 32 x 32 fixtures is: transparent in the top left 4 x 4, else black on
// the left half and white (monochrome) or red / blue (colour, upper / lower half) on the right.
enum class Pel { Clear, Black, White, Red, Blue };
Pel MonoPel(int x, int y) {
    return x < 4 && y < 4 ? Pel::Clear : x < 16 ? Pel::Black : Pel::White;
}
Pel ColourPel(int x, int y) {
    return x < 4 && y < 4 ? Pel::Clear : y < 16 ? Pel::Red : Pel::Blue;
}

// The monochrome masks, rows bottom-up: the XOR half first (the picture's lower half), then
// the AND half. 32 pels are one 4-byte row.
void Masks(Writer& w, const std::function<Pel(int, int)>& pel, bool colour) {
    for (int half = 0; half < 2; ++half)
        for (int r = 0; r < 32; ++r) {
            int y = 31 - r;
            uint32_t row = 0;
            for (int x = 0; x < 32; ++x) {
                Pel p = pel(x, y);
                bool andBit = p == Pel::Clear;
                bool xorBit = !colour && p == Pel::White;
                if (half == 0 ? xorBit : andBit)
                    row |= 0x80000000u >> x;
            }
            for (int i = 3; i >= 0; --i)
                w.U8(row >> (8 * i));
        }
}

// "PT" with the 1.x headers (12-byte info, 3-byte colours); hot spot x 3, y 3 from the top.
std::string MonochromePointer() {
    Writer w;
    const uint32_t offBits = 14 + 12 + 2 * 3;
    w.Text("PT");
    w.U32(offBits + 64 * 4);
    w.U16(3);
    w.U16(31 - 3); // from the bottom
    w.U32(offBits);
    w.U32(12), w.U16(32), w.U16(64), w.U16(1), w.U16(1);
    w.U8(0), w.U8(0), w.U8(0), w.U8(255), w.U8(255), w.U8(255);
    Masks(w, MonoPel, false);
    return w.b;
}

// "BA" holding one "CP" with the 2.x headers (40-byte info, 4-byte colours), 4 bits a pel;
// hot spot x 16, y 0 from the top.
std::string ColourPointerArray() {
    const uint32_t maskHeader = 14, info = 40;
    const uint32_t colourHeader = maskHeader + 14 + info + 2 * 4;
    const uint32_t maskBits = colourHeader + 14 + info + 16 * 4;
    const uint32_t colourBits = maskBits + 64 * 4;
    Writer w;
    w.Text("BA"), w.U32(14), w.U32(0), w.U16(0), w.U16(0);
    auto header = [&](uint32_t bits, uint32_t cy, uint32_t depth, uint32_t hotY) {
        w.Text("CP"), w.U32(0), w.U16(16), w.U16(hotY), w.U32(bits);
        w.U32(info), w.U32(32), w.U32(cy), w.U16(1), w.U16(depth);
        for (uint32_t i = 16; i < info; i += 4)
            w.U32(0);
    };
    header(maskBits, 64, 1, 31);
    w.U32(0), w.U32(0x00FFFFFF);
    header(colourBits, 32, 4, 31);
    const uint32_t palette[16] = {0, 0x00FF0000, 0x000000FF};
    for (uint32_t c : palette) // blue, green, red, reserved
        w.U8(c), w.U8(c >> 8), w.U8(c >> 16), w.U8(0);
    Masks(w, ColourPel, true);
    for (int r = 0; r < 32; ++r) {
        int y = 31 - r;
        for (int x = 0; x < 32; x += 2) {
            auto index = [&](int px) {
                Pel p = ColourPel(px, y);
                return p == Pel::Red ? 1u : p == Pel::Blue ? 2u : 0u;
            };
            w.U8(index(x) << 4 | index(x + 1));
        }
    }
    return w.b;
}

// An Xcursor file with a 24 x 24 green image, hot spot 5, 6, and a smaller one it must skip.
std::string XcursorFile() {
    Writer w;
    w.Text("Xcur"), w.U32(16), w.U32(0x10000), w.U32(2);
    const uint32_t first = 16 + 2 * 12, second = first + 36 + 8 * 8 * 4;
    w.U32(0xFFFD0002), w.U32(8), w.U32(first);
    w.U32(0xFFFD0002), w.U32(24), w.U32(second);
    auto image = [&](uint32_t size, uint32_t argb, uint32_t hx, uint32_t hy) {
        w.U32(36), w.U32(0xFFFD0002), w.U32(size), w.U32(1), w.U32(size), w.U32(size);
        w.U32(hx), w.U32(hy), w.U32(0);
        for (uint32_t i = 0; i < size * size; ++i)
            w.U32(argb);
    };
    image(8, 0xFFFFFF00, 0, 0);
    image(24, 0xFF00FF00, 5, 6);
    return w.b;
}

uint32_t Argb(Pel p) {
    switch (p) {
    case Pel::Clear:
        return 0;
    case Pel::Black:
        return 0xFF000000;
    case Pel::White:
        return 0xFFFFFFFF;
    case Pel::Red:
        return 0xFFFF0000;
    case Pel::Blue:
        return 0xFF0000FF;
    }
    return 0;
}

class PointerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree_.emplace("pointer");
        dir_ = tree_->Root();
        home_ = std::make_unique<ScopedEnv>("HOME", dir_);
        // As a new program of a plain session: the default theme decides.
        theme_ = std::make_unique<ScopedEnv>("XCURSOR_THEME", nullptr);
        display_ = QtXDisplay();
        if (!display_)
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, nullptr);
        WinSetSysPointerData(HWND_DESKTOP, SPTR_WAIT, nullptr);
        theme_.reset();
        home_.reset();
        tree_.reset();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Read(const std::string& name) {
        std::ifstream f(dir_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    bool Exists(const std::string& name) {
        struct stat st {};
        return lstat((dir_ + "/" + name).c_str(), &st) == 0;
    }

    std::optional<TempTree> tree_;
    std::string dir_; // tree_'s root
    std::unique_ptr<ScopedEnv> home_, theme_;
    void* display_ = nullptr;
};

struct Kind {
    const char* name;
    std::string (*bytes)();
    int size, xhot, yhot;
    std::function<uint32_t(int, int)> expected; // ARGB at x, y
};

std::string PngFile() {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 255));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(data.constData(), size_t(data.size()));
}

const Kind Kinds[] = {
    {"Monochrome.ptr", MonochromePointer, 32, 3, 3,
     [](int x, int y) { return Argb(MonoPel(x, y)); }},
    {"Colour.ptr", ColourPointerArray, 32, 16, 0,
     [](int x, int y) { return Argb(ColourPel(x, y)); }},
    {"green-cursor", XcursorFile, 24, 5, 6, [](int, int) { return 0xFF00FF00u; }},
    {"Magenta.png", PngFile, 20, 0, 0, [](int, int) { return 0xFFFF00FFu; }},
};

TEST_F(PointerTest, EachKindBecomesTheRootPointerAndTheThemeUntilReset) {
    // The user's own default theme before: it comes back at the end.
    ASSERT_EQ(mkdir((dir_ + "/.icons").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/.icons/default").c_str(), 0755), 0);
    const std::string own = "[Icon Theme]\nInherits=FancyCursors\n";
    Write(".icons/default/index.theme", own);

    for (const Kind& k : Kinds) {
        SCOPED_TRACE(k.name);
        std::string path = Write(k.name, k.bytes());
        ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, path.c_str()));
        ShownCursor shown;
        ASSERT_TRUE(ReadRootCursor(display_, shown));
        ASSERT_EQ(shown.width, k.size);
        ASSERT_EQ(shown.height, k.size);
        EXPECT_EQ(shown.xhot, k.xhot);
        EXPECT_EQ(shown.yhot, k.yhot);
        int wrong = 0;
        for (int y = 0; y < k.size; ++y)
            for (int x = 0; x < k.size; ++x)
                wrong += shown.argb[size_t(y) * k.size + x] != k.expected(x, y);
        EXPECT_EQ(wrong, 0);
        // The program's own windows take it too.
        EXPECT_EQ(WinQuerySysPointer(SPTR_ARROW).pixmap().width(), k.size);
        // Lasting: the theme holds it and is the user's default now.
        auto kept =
            ParsePointerBytes(Read(".icons/korvane/cursors/left_ptr"), HotSpotFallback::TopLeft);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->image.width(), k.size);
        EXPECT_EQ(kept->hot, QPoint(k.xhot, k.yhot));
        EXPECT_EQ(Read(".icons/default/index.theme"), "[Icon Theme]\nInherits=korvane\n");
        EXPECT_NE(Read(".icons/korvane/index.theme").find("Inherits=FancyCursors"),
                  std::string::npos);
    }

    // The wait pointer is the program's wait pointer and the theme's watch.
    std::string wait = Write("wait.ptr", ColourPointerArray());
    ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_WAIT, wait.c_str()));
    EXPECT_TRUE(SysPointerReplaced(SPTR_WAIT));
    EXPECT_EQ(WinQuerySysPointer(SPTR_WAIT).pixmap().width(), 32);
    EXPECT_TRUE(Exists(".icons/korvane/cursors/watch"));

    // Reset: the arrow's files go, the wait pointer's stay; then both, and the user's own
    // default theme is back.
    ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, nullptr));
    // The desktop shows the theme's arrow again (here, with no theme installed, the core
    // font's left_ptr), none of ours.
    ShownCursor after;
    ASSERT_TRUE(ReadRootCursor(display_, after));
    EXPECT_NE(after.width, 20);
    EXPECT_EQ(std::count(after.argb.begin(), after.argb.end(), 0xFFFF00FFu), 0);
    EXPECT_FALSE(Exists(".icons/korvane/cursors/left_ptr"));
    EXPECT_TRUE(Exists(".icons/korvane/cursors/watch"));
    EXPECT_EQ(Read(".icons/default/index.theme"), "[Icon Theme]\nInherits=korvane\n");
    ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_WAIT, nullptr));
    EXPECT_FALSE(SysPointerReplaced(SPTR_WAIT));
    EXPECT_EQ(Read(".icons/default/index.theme"), own);
    EXPECT_FALSE(Exists(".icons/korvane/cursors/watch"));
}

TEST_F(PointerTest, ABrokenFileChangesNothing) {
    std::string good = Write("good.ptr", MonochromePointer());
    ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, good.c_str()));
    ShownCursor kept;
    ASSERT_TRUE(ReadRootCursor(display_, kept));
    std::string mono = MonochromePointer();
    const std::pair<const char*, std::string> broken[] = {
        {"truncated.ptr", mono.substr(0, mono.size() / 2)},
        {"header-only.ptr", mono.substr(0, 20)},
        {"text.ptr", "not a pointer at all"},
        {"empty.ptr", ""},
        {"short-xcursor", XcursorFile().substr(0, 60)},
    };
    for (const auto& [name, bytes] : broken) {
        std::string path = Write(name, bytes);
        EXPECT_FALSE(WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, path.c_str())) << name;
        ShownCursor shown;
        ASSERT_TRUE(ReadRootCursor(display_, shown));
        EXPECT_EQ(shown.argb, kept.argb) << name;
    }
    EXPECT_FALSE(WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, (dir_ + "/missing.ptr").c_str()));
}

// What a program started now loads for the cursors korvane replaces and one it never does.
struct Loaded {
    std::optional<ShownCursor> arrow, watch, ibeam;
};
Loaded LoadAsNewProgram(void* display) {
    Loaded l;
    for (auto [name, slot] : {std::pair{"left_ptr", &l.arrow}, std::pair{"watch", &l.watch},
                              std::pair{"xterm", &l.ibeam}}) {
        ShownCursor c;
        if (ThemeCursor(display, name, c))
            *slot = c;
    }
    return l;
}

bool Same(const std::optional<ShownCursor>& a, const std::optional<ShownCursor>& b) {
    return a && b && a->width == b->width && a->xhot == b->xhot && a->yhot == b->yhot &&
           a->argb == b->argb;
}

// A new program finds every cursor while pointers are replaced: the replaced ones from the
// korvane theme, the rest from the theme in force before; after Reset all are as before.
// The theme in force is the system's default, or the user's own default given as a link.
TEST_F(PointerTest, NewProgramsFindEveryCursorThroughAChangeAndReset) {
    for (bool userLink : {false, true}) {
        SCOPED_TRACE(userLink ? "user's default is a link" : "system's default");
        if (userLink) {
            mkdir((dir_ + "/.icons").c_str(), 0755); // the first round may have left them
            mkdir((dir_ + "/.icons/default").c_str(), 0755);
            // The user's default names a theme of theirs, which inherits the system's.
            Write("my-cursors.theme", "[Icon Theme]\nInherits=MyCursors\n");
            mkdir((dir_ + "/.icons/MyCursors").c_str(), 0755);
            Write(".icons/MyCursors/index.theme", "[Icon Theme]\nInherits=Adwaita\n");
            ASSERT_EQ(
                symlink("../../my-cursors.theme", (dir_ + "/.icons/default/index.theme").c_str()),
                0);
        }
        const Loaded before = LoadAsNewProgram(display_);
        ASSERT_TRUE(before.arrow && before.watch && before.ibeam)
            << "no cursor theme in force: scripts/install-deps.sh installs adwaita-icon-theme";

        std::string arrow = Write("green-cursor", XcursorFile());
        ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, arrow.c_str()));
        Loaded during = LoadAsNewProgram(display_);
        ASSERT_TRUE(during.arrow);
        EXPECT_EQ(during.arrow->width, 24);
        EXPECT_EQ(during.arrow->argb, std::vector<uint32_t>(24 * 24, 0xFF00FF00u));
        EXPECT_TRUE(Same(during.watch, before.watch));
        EXPECT_TRUE(Same(during.ibeam, before.ibeam));
        if (userLink) { // the theme in force before is the user's, read through their link
            EXPECT_NE(Read(".icons/korvane/index.theme").find("Inherits=MyCursors"),
                      std::string::npos);
        }

        std::string wait = Write("wait.ptr", ColourPointerArray());
        ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_WAIT, wait.c_str()));
        during = LoadAsNewProgram(display_);
        ASSERT_TRUE(during.watch);
        EXPECT_EQ(during.watch->width, 32);
        EXPECT_TRUE(Same(during.ibeam, before.ibeam));

        ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, nullptr));
        ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_WAIT, nullptr));
        const Loaded after = LoadAsNewProgram(display_);
        EXPECT_TRUE(Same(after.arrow, before.arrow));
        EXPECT_TRUE(Same(after.watch, before.watch));
        EXPECT_TRUE(Same(after.ibeam, before.ibeam));
        EXPECT_FALSE(Exists(".icons/korvane"));
        if (userLink) {
            char target[256] = {};
            ASSERT_GT(
                readlink((dir_ + "/.icons/default/index.theme").c_str(), target, sizeof target - 1),
                0);
            EXPECT_STREQ(target, "../../my-cursors.theme");
        } else {
            EXPECT_FALSE(Exists(".icons/default/index.theme"));
        }
    }
}

// A theme kept where an earlier version put it (~/.local/share/icons, which libXcursor
// 1.2.1 does not search) moves on the next change with its way back, and Reset still
// restores the user's own default.
TEST_F(PointerTest, AnEarlierVersionsThemeMovesWithItsWayBack) {
    const std::string own = "[Icon Theme]\nInherits=Adwaita\n";
    for (const char* d :
         {".icons", ".icons/default", ".local", ".local/share", ".local/share/icons",
          ".local/share/icons/korvane", ".local/share/icons/korvane/cursors"})
        ASSERT_EQ(mkdir((dir_ + "/" + d).c_str(), 0755), 0);
    Write(".icons/default/index.theme", "[Icon Theme]\nInherits=korvane\n");
    Write(".local/share/icons/korvane/index.theme", "[Icon Theme]\nName=Korvane\n");
    Write(".local/share/icons/korvane/previous-default-index.theme", own);
    Write(".local/share/icons/korvane/cursors/left_ptr", XcursorFile());

    std::string wait = Write("wait.ptr", ColourPointerArray());
    ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_WAIT, wait.c_str()));
    EXPECT_FALSE(Exists(".local/share/icons/korvane"));
    EXPECT_NE(Read(".icons/korvane/index.theme").find("Inherits=Adwaita"), std::string::npos);
    ASSERT_TRUE(WinSetSysPointerData(HWND_DESKTOP, SPTR_WAIT, nullptr));
    EXPECT_EQ(Read(".icons/default/index.theme"), own);
}

// Damaged pointer files (bytes changed, cut short) are read without reading outside them
// (ASan watches this case) and give a picture of a sane size or none.
TEST(PointerFileTest, DamagedFilesAreReadSafely) {
    std::mt19937 random(20);
    for (std::string (*make)() : {MonochromePointer, ColourPointerArray, XcursorFile}) {
        const std::string good = make();
        for (int round = 0; round < 3000; ++round) {
            std::string bytes = good;
            int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i)
                bytes[random() % bytes.size()] = char(random());
            if (random() % 4 == 0)
                bytes.resize(random() % bytes.size());
            auto p = ParsePointerBytes(bytes, HotSpotFallback::TopLeft);
            if (p) {
                EXPECT_GT(p->image.width(), 0);
                EXPECT_LE(p->image.width(), 0x7FFF);
                EXPECT_TRUE(QRect(QPoint(0, 0), p->image.size()).contains(p->hot));
            }
        }
    }
}

} // namespace
