// SPDX-License-Identifier: MIT
// The program's own pictures and help pages, under offscreen: every picture at its size in the
// 16 colours, the pointer's hot spot on its tip, and a page for every help panel the code
// names, shown in the "Korvane Help" window.
#include <QApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTextBrowser>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

#include "pm/help.h"
#include "shell/pictures.h"
#include "shell/resource.h"

namespace {

// Loads each picture by its resource id to check its size, colours and distinctness, then opens a
// help page for each panel name found in the source text. ColoursOf turns an image into the set of
// its pixel values, which the picture tests look up in Vga16. PanelsNamedInSources gives the help
// test its list of panels, while the link test reads the HTML pages directly from the source tree.
// main sets the environment before it creates the QApplication that the pictures and windows rely
// on.
const std::set<QRgb> Vga16 = {
    0xff000000, 0xff000080, 0xff008000, 0xff008080, 0xff800000, 0xff800080, 0xff808000, 0xffc0c0c0,
    0xff808080, 0xff0000ff, 0xff00ff00, 0xff00ffff, 0xffff0000, 0xffff00ff, 0xffffff00, 0xffffffff};

// Values include alpha, so a cleared pixel (0) stays apart from opaque black (0xff000000) and a
// caller can drop the one without the other.
std::set<QRgb> ColoursOf(const QImage& img) {
    std::set<QRgb> seen;
    QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            seen.insert(argb.pixel(x, y));
    return seen;
}

struct PictureCase {
    // Pictures are square, so one side gives both width and height.
    uint32_t id;
    int side;
};
const PictureCase Pictures[] = {
    {ID_FRAME, 32},         {ID_OPTIONSICON, 32},   {ID_PRODINFOICON, 32}, {ID_MINIMIZEBITMAP, 16},
    {ID_RESTOREBITMAP, 16}, {ID_STATUSPOINTER, 32}, {ID_POPUPBITMAP, 32},
};

TEST(Pictures, EachAtItsSizeInSixteenColoursAndAllDifferent) {
    std::vector<QImage> seen;
    for (const PictureCase& c : Pictures) {
        SCOPED_TRACE(c.id);
        QImage img = LoadPicture(c.id);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(c.side, c.side));
        std::set<QRgb> colours = ColoursOf(img);
        // Only the value 0 is dropped: a transparent pixel that kept some colour, such as
        // 0x00ffffff, would stay in the set and fail the palette check.
        colours.erase(0); // transparent
        EXPECT_GE(colours.size(), 2u) << "a blank picture";
        for (QRgb c : colours)
            EXPECT_TRUE(Vga16.count(c)) << std::hex << c << " is not one of the 16 colours";
        // Each pair is compared once, when the later picture is loaded; adding to seen comes after
        // the loop, or a picture would be compared with itself.
        for (const QImage& other : seen)
            EXPECT_NE(img, other) << "two resources share one picture";
        seen.push_back(img);
    }
    // An id without a picture gives a null image.
    EXPECT_TRUE(LoadPicture(4242).isNull());
}

TEST(Pictures, PointerHotSpotIsTheTipOnTheBottomRow) {
    QCursor cursor = StatusPointer();
    EXPECT_EQ(cursor.hotSpot(), QPoint(15, 31));
    QImage img = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Must hold before the pixel reads below, which use row 31 and would otherwise fall outside
    // the image.
    ASSERT_EQ(img.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(img.pixel(15, 31)), 255) << "the hot spot is not on the drawn tip";
    for (int x = 0; x < 32; ++x) {
        if (x != 15) {
            EXPECT_EQ(qAlpha(img.pixel(x, 31)), 0) << "the tip is not a single point at x " << x;
        }
    }
}

TEST(Pictures, PopupPictureIsStretchedToTheMenuWithoutNewColours) {
    QPixmap pm = PopupPicture(128, 42);
    EXPECT_EQ(pm.size(), QSize(128, 42));
    // Smooth scaling would blend neighbouring pixels into shades outside the palette. Transparent
    // pixels fail here too, since 0 is not removed first.
    for (QRgb c : ColoursOf(pm.toImage()))
        EXPECT_TRUE(Vga16.count(c)) << std::hex << c;
    EXPECT_TRUE(PopupPicture(0, 10).isNull());
}

// Every panel name the sources hand to the help library.
std::set<QString> PanelsNamedInSources() {
    std::set<QString> names;
    // Matches only a complete quoted literal with capitals after the prefix; the capture leaves
    // the quotes out.
    QRegularExpression re("\"(IDM_HELP_[A-Z]+)\"");
    for (const char* dir : {"shell", "listwin", "pstat", "find", "info", "utility"}) {
        QDirIterator it(QString(KORVANE_SOURCE_DIR) + "/" + dir, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            auto m = re.globalMatch(QString::fromUtf8(f.readAll()));
            while (m.hasNext())
                names.insert(m.next().captured(1));
        }
    }
    return names;
}

TEST(Help, EveryPanelNamedHasItsPageInTheHelpWindow) {
    std::set<QString> panels = PanelsNamedInSources();
    // The panels the windows ask for; the scan must see at least these.
    for (const char* p : {"IDM_HELP_INTRO", "IDM_HELP_NEW", "IDM_HELP_PSTAT", "IDM_HELP_SYSINFO",
                          "IDM_HELP_DRVINFO", "IDM_HELP_HELP"})
        EXPECT_TRUE(panels.count(p)) << p << " no longer named in the sources";
    // Added after the scan check, so these pages are tested whether or not the scan found their
    // names; the set absorbs repeats.
    panels.insert({"IDM_HELP_FIND", "IDM_HELP_PMAINT", "IDM_HELP_FFORMAT"});

    HHELP help = WinCreateHelpInstance("Korvane Help", "korvane.hlp");
    ASSERT_NE(help, 0u) << "no help library under KORVANE_HELP";
    for (const QString& panel : panels) {
        SCOPED_TRACE(panel.toStdString());
        ASSERT_TRUE(HelpDisplayPanel(help, panel.toUtf8().constData()));
        // Looked up afresh for each panel, so no pointer is kept from one page to the next.
        QTextBrowser* viewer = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible())
                viewer = b;
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->windowTitle(), "Korvane Help");
        EXPECT_TRUE(viewer->source().fileName() == panel + ".html");
        EXPECT_GT(viewer->toPlainText().size(), 200) << "an empty page";
    }
    EXPECT_FALSE(HelpDisplayPanel(help, "IDM_HELP_NOSUCH"));
    ASSERT_TRUE(HelpContents(help));
    WinDestroyHelpInstance(help);
}

// Every link of every page leads to a page of the library.
TEST(Help, LinksResolve) {
    QDir dir(QString(KORVANE_SOURCE_DIR) + "/docs/help/korvane");
    // Stops at a quote or #, so "page.html#part" is checked as page.html and a link within the
    // same page, "#part", is passed over.
    QRegularExpression re("href=\"([^\"#]+)");
    int pages = 0;
    for (const QString& name : dir.entryList({"*.html"})) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ++pages;
        auto m = re.globalMatch(QString::fromUtf8(f.readAll()));
        while (m.hasNext()) {
            QString target = m.next().captured(1);
            EXPECT_TRUE(dir.exists(target)) << name.toStdString() << " -> " << target.toStdString();
        }
    }
    EXPECT_TRUE(dir.exists("index.html"));
    // Without this, a missing or empty directory would pass, as the loop would never run.
    EXPECT_GT(pages, 0);
}

} // namespace

int main(int argc, char** argv) {
    // Also when the test is listed, which runs without the test's environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The final 0 keeps a value already set, so the caller's environment wins over the source
    // tree.
    setenv("KORVANE_HELP", KORVANE_SOURCE_DIR "/docs/help", 0);
    // Qt chooses its platform plugin while this is constructed, so QT_QPA_PLATFORM has to be set
    // by now.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
