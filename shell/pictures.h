// SPDX-License-Identifier: MIT
// The program's pictures, drawn here in the 16 colours of a VGA palette:
//   1     frame icon, 32 x 32
//   4900  options dialog icon, 32 x 32
//   4901  product information icon, 32 x 32
//   4910  the options dialog's "minimize all" button, 16 x 16
//   4911  its "restore all" button, 16 x 16
//   9900  status window pointer, 32 x 32, hot spot x 15, y 0 counted from the bottom
//   9902  the pop-up menu's title picture, 32 x 32, shown stretched to the menu's width
#pragma once
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdint>

constexpr uint32_t ID_OPTIONSICON = 4900;
constexpr uint32_t ID_PRODINFOICON = 4901;
constexpr uint32_t ID_MINIMIZEBITMAP = 4910;
constexpr uint32_t ID_RESTOREBITMAP = 4911;

// The picture with the resource id at its own size (transparent where nothing is drawn);
// a null image for an id the program has no picture for.
QImage LoadPicture(uint32_t id);

QIcon FrameIcon();
QPixmap PicturePixmap(uint32_t id);
QCursor StatusPointer();
// Picture 9902 scaled to the given size, as the pop-up menu shows it.
QPixmap PopupPicture(int width, int height);
