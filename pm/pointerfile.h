// SPDX-License-Identifier: MIT
// Pointer pictures read from files, and the Xcursor files a cursor theme is made of.
//
// Read are: OS/2 pointer and icon files (a bitmap array "BA" of pointers, or one pointer: "PT"
// monochrome, "CP" colour, "IC"/"CI" icons), in the 1.x and 2.x header layouts, with the AND
// and XOR masks of the monochrome half and the 1, 4, 8 or 24-bit colour bitmap of a colour
// pointer; Xcursor files ("Xcur", the image nearest 32 pixels); and any picture Qt reads (PNG,
// .cur, .ico, XPM, BMP). A pointer file's own hot spot is kept; a picture without one takes
// `fallbackHot` (the caller's choice: the top left for an arrow, the centre for a wait pointer).
#pragma once
#include <QImage>
#include <QPoint>
#include <QString>
#include <optional>
#include <string>

struct PointerPicture {
    QImage image; // ARGB32, not premultiplied
    QPoint hot;   // from the top left
};

enum class HotSpotFallback { TopLeft, Centre };

// nullopt when the file cannot be read or is no pointer picture; `error` then says why.
std::optional<PointerPicture> ReadPointerFile(const QString& path, HotSpotFallback fallback,
                                              std::string* error = nullptr);
// The same from bytes already read (tests, fuzzers).
std::optional<PointerPicture> ParsePointerBytes(const std::string& bytes, HotSpotFallback fallback,
                                                std::string* error = nullptr);

// The bytes of an Xcursor file holding one image.
std::string XcursorFileBytes(const PointerPicture& picture);

// The file dialog's choice of pointer files: the picture and pointer files by their endings,
// and the files of no ending an Xcursor file goes by (a cursor theme's "left_ptr"). Set on a
// QFileDialog whose "Pointers" filter is "*"; folders always pass, and ShowAll lifts it.
class QSortFilterProxyModel;
class QObject;
QSortFilterProxyModel* NewPointerFileFilter(QObject* parent);
void ShowAllFiles(QSortFilterProxyModel* filter, bool all);
// Whether a file's name is one the choice shows.
bool LooksLikePointerFile(const QString& name);
