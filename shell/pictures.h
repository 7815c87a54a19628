// The program's pictures: the frame icon (1), the status pointer (9900, hot spot at the
// middle of its lower edge) and the pop-up menu's title picture (9902), all 32 x 32.
#pragma once
#include <QCursor>
#include <QIcon>
#include <QPixmap>

QIcon FrameIcon();
QCursor StatusPointer();
// Picture 9902 scaled to the given size.
QPixmap PopupPicture(int width, int height);
