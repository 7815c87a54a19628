// SPDX-License-Identifier: MIT
#include "pm/pointerfile.h"

#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Little-endian fields of a byte string, every read checked against its end.
struct Bytes {
    const std::string& s;
    // Written as a subtraction so that a huge offset from the file can't wrap round: with 20
    // bytes, at 16 and n 8, it asks whether 8 <= 4 and says no.
    bool Has(size_t at, size_t n) const { return at <= s.size() && n <= s.size() - at; }
    // The readers don't test the range themselves, so Has must have covered it first. The cast
    // keeps bytes from 0x80 up from turning into negative numbers.
    uint32_t U8(size_t at) const { return uint8_t(s[at]); }
    uint32_t U16(size_t at) const { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
};

// Gives back false so that a bool function can fail in one statement; those returning an optional
// call it and then return nullopt. A null error is allowed.
bool Fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return false;
}

// One BITMAPFILEHEADER (14 bytes) with its info header and colour table, at `at`.
struct Os2Bitmap {
    // Two letters and a closing zero.
    char type[3] = {};
    int hotX = 0, hotY = 0;
    size_t bits = 0; // file offset of the pels
    uint32_t cx = 0, cy = 0, bitCount = 0;
    std::vector<QRgb> palette;
    size_t end = 0; // just past the colour table: where a following header starts

    // Bytes in one stored row, padded to a multiple of four: 33 pels of 1 bit give (33 + 31) / 32
    // = 2 words, so 8 bytes.
    size_t Stride() const { return ((size_t(cx) * bitCount + 31) / 32) * 4; }
    // The pel value at column x of stored row r (rows stored bottom-up).
    uint32_t Pel(const Bytes& b, uint32_t x, uint32_t r) const {
        size_t row = bits + size_t(r) * Stride();
        switch (bitCount) {
        case 1:
            // The leftmost pel is the highest bit: x = 10 is in byte 1, shifted right by 5.
            return (b.U8(row + x / 8) >> (7 - x % 8)) & 1;
        case 4:
            // Two pels to a byte, the even column in the high half.
            return (b.U8(row + x / 2) >> (x % 2 ? 0 : 4)) & 0xF;
        case 8:
            return b.U8(row + x);
        default: // 24: blue, green, red
            // At this depth the result is the colour itself, at the lower depths an index into the
            // palette.
            return qRgb(int(b.U8(row + x * 3 + 2)), int(b.U8(row + x * 3 + 1)),
                        int(b.U8(row + x * 3)));
        }
    }
};

// Reads and checks one header at `at` and its colour table. Once it has returned true, Pel may be
// called without further checks for any x below cx and r below cy.
bool ReadOs2Bitmap(const Bytes& b, size_t at, Os2Bitmap& out, std::string* error) {
    // 14 bytes of file header and 12 of the smallest info header; a longer info header is checked
    // again once its size is known.
    if (!b.Has(at, 14 + 12))
        return Fail(error, "truncated bitmap header");
    out.type[0] = b.s[at];
    out.type[1] = b.s[at + 1];
    // Signed, and not yet checked against the picture: Os2Pointer turns the vertical one round and
    // clamps both.
    out.hotX = int(int16_t(b.U16(at + 6)));
    out.hotY = int(int16_t(b.U16(at + 8)));
    // Counted from the start of the whole file, even for a pointer inside a bitmap array, so `at`
    // is not added.
    out.bits = b.U32(at + 10);
    size_t info = at + 14;
    // The info header's own size tells which layout follows.
    uint32_t cbFix = b.U32(info);
    size_t entry;
    uint32_t colours = 0;
    if (cbFix == 12) { // the 1.x header: 16-bit sizes, 3-byte colours
        out.cx = b.U16(info + 4);
        out.cy = b.U16(info + 6);
        out.bitCount = b.U16(info + 10);
        entry = 3;
    } else if (cbFix >= 16 && cbFix <= 64 && b.Has(info, cbFix)) { // 2.x: 32-bit, 4-byte
        out.cx = b.U32(info + 4);
        out.cy = b.U32(info + 8);
        out.bitCount = b.U16(info + 14);
        // A 2.x header may stop early, so a field is looked at only when cbFix reaches past it; a
        // missing one counts as zero.
        if (cbFix >= 20 && b.U32(info + 16) != 0)
            return Fail(error, "compressed pointer bitmaps are not read");
        if (cbFix >= 36)
            colours = b.U32(info + 32);
        entry = 4;
    } else {
        return Fail(error, "unknown bitmap header");
    }
    // The height may be twice the width's limit because a mask holds two halves, one above the
    // other. The limits also keep the size sums below small.
    if (out.cx == 0 || out.cy == 0 || out.cx > 256 || out.cy > 512)
        return Fail(error, "pointer size out of range");
    if (out.bitCount != 1 && out.bitCount != 4 && out.bitCount != 8 && out.bitCount != 24)
        return Fail(error, "unsupported colour depth");
    // No count, or one too large for the depth, means the full table: 16 colours for 4 bits. A
    // smaller count is kept, so a pel may name a colour the table lacks.
    if (out.bitCount <= 8 && (colours == 0 || colours > (1u << out.bitCount)))
        colours = 1u << out.bitCount;
    if (out.bitCount == 24)
        colours = 0;
    size_t table = info + cbFix;
    if (!b.Has(table, size_t(colours) * entry))
        return Fail(error, "truncated colour table");
    for (uint32_t i = 0; i < colours; ++i) {
        size_t e = table + i * entry;
        // Stored as blue, green, red; the fourth byte of a 2.x entry is skipped.
        out.palette.push_back(qRgb(int(b.U8(e + 2)), int(b.U8(e + 1)), int(b.U8(e))));
    }
    out.end = table + size_t(colours) * entry;
    // Covers every row at once, which is what lets Pel read without checks.
    if (!b.Has(out.bits, out.Stride() * out.cy))
        return Fail(error, "truncated pels");
    return true;
}

bool IsType(const Os2Bitmap& m, const char* t) {
    return m.type[0] == t[0] && m.type[1] == t[1];
}

// A pointer or icon whose header lies at `at`: the monochrome AND/XOR masks (top half AND,
// bottom half XOR, as stored bottom-up), for a colour one followed by the colour bitmap.
std::optional<PointerPicture> Os2Pointer(const Bytes& b, size_t at, std::string* error) {
    Os2Bitmap mask;
    if (!ReadOs2Bitmap(b, at, mask, error))
        return std::nullopt;
    bool colour = IsType(mask, "CP") || IsType(mask, "CI");
    if (!colour && !IsType(mask, "PT") && !IsType(mask, "IC")) {
        Fail(error, "not a pointer or icon");
        return std::nullopt;
    }
    // An odd height could not be split into an AND and an XOR half.
    if (mask.bitCount != 1 || mask.cy % 2 != 0) {
        Fail(error, "the mask is not a monochrome bitmap of two halves");
        return std::nullopt;
    }
    const uint32_t w = mask.cx, h = mask.cy / 2;
    Os2Bitmap pic;
    if (colour) {
        if (!ReadOs2Bitmap(b, mask.end, pic, error))
            return std::nullopt;
        // Both bitmaps are read with the same x and row below, so the colour one must be exactly
        // as large as one half of the mask.
        if (pic.cx != w || pic.cy != h) {
            Fail(error, "the colour bitmap and the mask differ in size");
            return std::nullopt;
        }
    }
    QImage image(int(w), int(h), QImage::Format_ARGB32);
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are stored from the bottom up: with h = 32, the top row of the image is stored row
        // 31.
        uint32_t stored = h - 1 - y;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t xorBit = mask.Pel(b, x, stored);
            // The AND half is the upper one and therefore lies after the h rows of the XOR half.
            uint32_t andBit = mask.Pel(b, x, h + stored);
            QRgb pel;
            if (andBit && !xorBit) {
                pel = qRgba(0, 0, 0, 0); // transparent
            } else if (andBit) {
                pel = qRgb(0, 0, 0); // inverted: shown dark, as a picture cannot invert
            } else if (colour) {
                uint32_t v = pic.Pel(b, x, stored);
                // A 24-bit pel is taken as it is; an index beyond a short palette gives black
                // instead of a read past its end.
                pel = pic.bitCount == 24       ? QRgb(v)
                      : v < pic.palette.size() ? pic.palette[v]
                                               : qRgb(0, 0, 0);
            } else {
                pel = xorBit ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            }
            image.setPixel(int(x), int(y), pel);
        }
    }
    // The hot spot counts from the bottom left.
    QPoint hot(std::clamp(mask.hotX, 0, int(w) - 1),
               std::clamp(int(h) - 1 - mask.hotY, 0, int(h) - 1));
    return PointerPicture{image, hot};
}

// A bitmap array: the device-independent or best pointer of the chain (colour before
// monochrome, then the size nearest 32).
std::optional<PointerPicture> Os2Array(const Bytes& b, std::string* error) {
    std::optional<PointerPicture> best;
    // Below any real score: with widths of 1 to 256 the lowest is 500 - 224 = 276, so the first
    // readable pointer is taken.
    int bestScore = -1;
    size_t at = 0;
    // Bounds the work on a long chain to 64 entries.
    for (int n = 0; n < 64; ++n) {
        // A broken link ends the walk but keeps the best pointer found before it. The error text
        // may thus be set although a picture is returned; the result, not the text, tells success.
        if (!b.Has(at, 14) || b.s[at] != 'B' || b.s[at + 1] != 'A') {
            Fail(error, "broken bitmap array");
            break;
        }
        size_t next = b.U32(at + 6);
        std::string why;
        if (auto p = Os2Pointer(b, at + 14, &why)) {
            bool colour = b.Has(at + 14, 2) && (b.s[at + 14] == 'C');
            // Colour outweighs any difference in size: colour 32 wide scores 1500, colour 64 wide
            // 1468, monochrome 32 wide 500. On a tie the earlier entry stays.
            int score = (colour ? 1000 : 0) + 500 - std::abs(p->image.width() - 32);
            if (score > bestScore) {
                bestScore = score;
                best = p;
            }
        } else if (error) {
            *error = why;
        }
        // Offsets must grow, so a chain that points back at itself ends here.
        if (next == 0 || next <= at)
            break;
        at = next;
    }
    return best;
}

constexpr uint32_t XcursorImageType = 0xFFFD0002;

// Walks the table of 12-byte entries (type, nominal size, position), picks the image nearest 32
// and reads its chunk: a header of at least 36 bytes, then the pels.
std::optional<PointerPicture> Xcursor(const Bytes& b, std::string* error) {
    if (!b.Has(0, 16)) {
        Fail(error, "truncated Xcursor header");
        return std::nullopt;
    }
    uint32_t header = b.U32(4), count = b.U32(12);
    // The limit on count keeps the table small before its length is compared with the file.
    if (header < 16 || count > 1024 || !b.Has(header, size_t(count) * 12)) {
        Fail(error, "broken Xcursor table");
        return std::nullopt;
    }
    size_t chosen = 0;
    // Stands for "no image seen": no 32-bit size is that far from 32.
    uint32_t chosenDistance = UINT32_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = header + size_t(i) * 12;
        if (b.U32(e) != XcursorImageType)
            continue;
        uint32_t size = b.U32(e + 4);
        // Subtracts the smaller from the larger, as the numbers are unsigned. Size 24 is 8 away
        // and beats 48, which is 16 away; of two equally near the first is kept.
        uint32_t distance = size > 32 ? size - 32 : 32 - size;
        if (distance < chosenDistance) {
            chosenDistance = distance;
            chosen = b.U32(e + 8);
        }
    }
    if (chosenDistance == UINT32_MAX || !b.Has(chosen, 36)) {
        Fail(error, "no image in the Xcursor file");
        return std::nullopt;
    }
    uint32_t chunk = b.U32(chosen), w = b.U32(chosen + 16), h = b.U32(chosen + 20);
    uint32_t hx = b.U32(chosen + 24), hy = b.U32(chosen + 28);
    // The size limits come before the product: 0x7FFF squared times 4 still fits in 32 bits. A hot
    // spot equal to the width or height passes and is pulled to the last pel on return.
    if (chunk < 36 || w == 0 || h == 0 || w > 0x7FFF || h > 0x7FFF || hx > w || hy > h ||
        !b.Has(chosen + chunk, size_t(w) * h * 4)) {
        Fail(error, "broken Xcursor image");
        return std::nullopt;
    }
    // The pels in the file are already premultiplied, so they are stored unchanged in this format
    // and converted afterwards to the plain ARGB32 a PointerPicture holds.
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    size_t p = chosen + chunk;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x, p += 4)
            image.setPixel(int(x), int(y), b.U32(p));
    image.convertTo(QImage::Format_ARGB32);
    return PointerPicture{image, QPoint(int(std::min(hx, w - 1)), int(std::min(hy, h - 1)))};
}

// Any picture Qt reads; a .cur file names its hot spot in its first directory entry.
std::optional<PointerPicture> Picture(const std::string& bytes, HotSpotFallback fallback,
                                      std::string* error) {
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        Fail(error, "not a pointer file or picture");
        return std::nullopt;
    }
    image.convertTo(QImage::Format_ARGB32);
    QPoint hot = fallback == HotSpotFallback::Centre ? QPoint(image.width() / 2, image.height() / 2)
                                                     : QPoint(0, 0);
    Bytes b{bytes};
    // A .cur file starts with 0 and then type 2. Its first directory entry begins at byte 6 and
    // has the hot spot at 4 and 6 within it, hence 10 and 12. One outside the picture is ignored
    // and the fallback stays.
    if (b.Has(0, 14) && b.U16(0) == 0 && b.U16(2) == 2) {
        QPoint cur(int(b.U16(10)), int(b.U16(12)));
        if (cur.x() < image.width() && cur.y() < image.height())
            hot = cur;
    }
    return PointerPicture{image, hot};
}

} // namespace

// The first bytes choose the reader. `fallback` matters only for the last one, as the OS/2 and
// Xcursor formats carry a hot spot of their own.
std::optional<PointerPicture> ParsePointerBytes(const std::string& bytes, HotSpotFallback fallback,
                                                std::string* error) {
    Bytes b{bytes};
    if (b.Has(0, 4) && bytes.compare(0, 4, "Xcur") == 0)
        return Xcursor(b, error);
    if (b.Has(0, 2)) {
        std::string magic = bytes.substr(0, 2);
        if (magic == "BA")
            return Os2Array(b, error);
        if (magic == "PT" || magic == "CP" || magic == "IC" || magic == "CI")
            return Os2Pointer(b, 0, error);
    }
    return Picture(bytes, fallback, error);
}

std::optional<PointerPicture> ReadPointerFile(const QString& path, HotSpotFallback fallback,
                                              std::string* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Fail(error, "cannot be read");
        return std::nullopt;
    }
    // Pointer files are small; anything beyond a few megabytes is no pointer.
    QByteArray data = f.read(8 << 20);
    // At most 8 MiB arrive here; a longer file is parsed as if it ended there.
    return ParsePointerBytes(std::string(data.constData(), size_t(data.size())), fallback, error);
}

// Writes what Xcursor above reads back: 16 bytes of header, one 12-byte entry, a 36-byte chunk
// header and the pels. A 32 by 32 picture takes 64 + 4096 = 4160 bytes.
std::string XcursorFileBytes(const PointerPicture& picture) {
    QImage image = picture.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const uint32_t w = uint32_t(image.width()), h = uint32_t(image.height());
    const uint32_t nominal = std::max(w, h);
    std::string out;
    // Byte by byte, lowest first, so the file is the same whatever the byte order of the machine.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    out += "Xcur";
    put(16);         // header size
    put(0x00010000); // version
    put(1);          // one table entry
    put(XcursorImageType);
    put(nominal);
    // 16 bytes of header plus the 12 of the single table entry. A second entry would move the
    // chunk and change this number.
    put(28); // the image chunk's position
    // The chunk header's length: nine numbers of four bytes, this one included.
    put(36);
    put(XcursorImageType);
    put(nominal);
    put(1); // chunk version
    put(w);
    put(h);
    put(uint32_t(picture.hot.x()));
    put(uint32_t(picture.hot.y()));
    put(0); // no animation delay
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            put(image.pixel(int(x), int(y)));
    return out;
}

namespace {

class PointerFileFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    bool all = false;

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (all)
            return true;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || LooksLikePointerFile(files->fileName(index));
    }
};

} // namespace

bool LooksLikePointerFile(const QString& name) {
    static const QStringList Endings = {"ptr", "cur", "ico", "png", "xpm", "bmp"};
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0) // none, or a hidden file's leading dot only
        return dot < 0;
    return Endings.contains(name.mid(dot + 1).toLower());
}

QSortFilterProxyModel* NewPointerFileFilter(QObject* parent) {
    return new PointerFileFilter(parent);
}

void ShowAllFiles(QSortFilterProxyModel* filter, bool all) {
    if (auto* f = dynamic_cast<PointerFileFilter*>(filter); f && f->all != all) {
        f->all = all;
        f->invalidate();
    }
}
