// SPDX-License-Identifier: MIT
#include "pm/controls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

// Adapts Qt's spin box, scroll bar and group box to the dialogs. The spin button and the scroll
// bar turn Qt events into SPBN_ and SB_ codes and pass them to notify, which runs inside the event
// and may be left empty. The spin button reports after its value has changed, the scroll bar after
// taking a line or page step back. The group box reports nothing; its painting draws what
// FrameRect and TitleRect compute.
PmSpinButton::PmSpinButton(QWidget* parent) : QSpinBox(parent) {
    setWrapping(false);
    setAlignment(Qt::AlignRight);
    setAccelerated(true);
    // The field shows the value; only the arrows change it.
    lineEdit()->setReadOnly(true);
}

void PmSpinButton::stepBy(int steps) {
    // Reported even at a limit, as an arrow press is: the program reads the value it shows.
    QSpinBox::stepBy(steps);
    // One call gives one report, however large the step: Page Up passes 10 and still sends a
    // single SPBN_UPARROW.
    if (notify)
        notify(steps > 0 ? SPBN_UPARROW : SPBN_DOWNARROW);
}

void PmSpinButton::mouseReleaseEvent(QMouseEvent* e) {
    QSpinBox::mouseReleaseEvent(e);
    if (notify)
        notify(SPBN_ENDSPIN);
}

void PmSpinButton::keyReleaseEvent(QKeyEvent* e) {
    QSpinBox::keyReleaseEvent(e);
    bool arrow = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
                 e->key() == Qt::Key_PageDown;
    // A held key can produce releases flagged as auto-repeat; only the real one ends the spin.
    if (notify && arrow && !e->isAutoRepeat())
        notify(SPBN_ENDSPIN);
}

PmScrollBar::PmScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        uint32_t command = 0;
        switch (action) {
        case SliderSingleStepSub:
            command = SB_LINELEFT;
            break;
        case SliderSingleStepAdd:
            command = SB_LINERIGHT;
            break;
        case SliderPageStepSub:
            command = SB_PAGELEFT;
            break;
        case SliderPageStepAdd:
            command = SB_PAGERIGHT;
            break;
        default:
            return; // a drag is reported by sliderMoved and sliderReleased
        }
        // The step is the program's to make: put the slider back where it was.
        int proposed = sliderPosition();
        // Qt emits actionTriggered after moving the slider position but before copying it into the
        // value, so this still cancels the step. At value 10 with a single step of 1, the bar
        // returns to 10 and notify gets SB_LINERIGHT with 11.
        setSliderPosition(value());
        if (notify)
            notify(command, proposed);
    });
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int position) {
        if (notify)
            notify(SB_SLIDERTRACK, position);
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        if (notify) {
            notify(SB_SLIDERPOSITION, sliderPosition());
            notify(SB_ENDSCROLL, sliderPosition());
        }
    });
}

QRect PmGroupBox::FrameRect() const {
    QFontMetrics fm(font());
    return QRect(0, fm.height() / 2, width(), height() - fm.height() / 2);
}

QRect PmGroupBox::TitleRect() const {
    if (title().isEmpty())
        return QRect();
    QFontMetrics fm(font());
    int inset = fm.averageCharWidth();
    // With an inset of 6, a title 40 wide gets 46 pixels and paintEvent starts the text 3 in,
    // leaving 3 clear at either end. The cap stops a long title short of the right corner.
    return QRect(inset, 0, std::min(fm.horizontalAdvance(title()) + inset, width() - 2 * inset),
                 fm.height());
}

void PmGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect frame = FrameRect().adjusted(0, 0, -1, -1);
    QRect titleRect = TitleRect();
    // The title interrupts the top line.
    if (!titleRect.isEmpty())
        p.setClipRegion(QRegion(rect()) - QRegion(titleRect));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Light));
    // Shifted by one but ending on the same right and bottom lines, the light rectangle paints
    // over the darker one there, which gives an etched look.
    p.drawRect(frame.translated(1, 1).adjusted(0, 0, -1, -1));
    if (!titleRect.isEmpty()) {
        p.setClipping(false);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(titleRect.adjusted(fontMetrics().averageCharWidth() / 2, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
    }
}
