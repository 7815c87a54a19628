// SPDX-License-Identifier: MIT
// The dialog controls that behave differently from Qt's own widgets: spin buttons that take
// no typing and report their arrows, check boxes and radio buttons that change only when the
// program says so, and scroll bars whose slider moves only where the program puts it.
#pragma once
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <cstdint>
#include <functional>

// Notification codes of WM_CONTROL, as the controls send them.
constexpr uint32_t BN_CLICKED = 1;
constexpr uint32_t BN_DBLCLICKED = 2;
constexpr uint32_t EN_CHANGE = 4;
constexpr uint32_t LN_SELECT = 1;
constexpr uint32_t LN_ENTER = 5;
constexpr uint32_t SPBN_UPARROW = 0x20A;
constexpr uint32_t SPBN_DOWNARROW = 0x20B;
constexpr uint32_t SPBN_ENDSPIN = 0x20C;

// Scroll commands (WM_HSCROLL).
constexpr uint32_t SB_LINELEFT = 1;
constexpr uint32_t SB_LINERIGHT = 2;
constexpr uint32_t SB_PAGELEFT = 3;
constexpr uint32_t SB_PAGERIGHT = 4;
constexpr uint32_t SB_SLIDERTRACK = 5;
constexpr uint32_t SB_SLIDERPOSITION = 6;
constexpr uint32_t SB_ENDSCROLL = 7;

// A numeric spin button: its field is read-only, the arrows (buttons, cursor keys, wheel) step
// by one within the limits and never wrap. Each step reports SPBN_UPARROW or SPBN_DOWNARROW,
// the release of the button or key SPBN_ENDSPIN.
class PmSpinButton : public QSpinBox {
    Q_OBJECT
  public:
    explicit PmSpinButton(QWidget* parent);
    std::function<void(uint32_t notification)> notify;
    void stepBy(int steps) override;

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
};

// A check box that a click does not change by itself (not automatic): the click is reported
// and the program sets the state.
class PmManualCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    using QCheckBox::QCheckBox;

  protected:
    void nextCheckState() override {}
};

class PmManualRadioButton : public QRadioButton {
    Q_OBJECT
  public:
    using QRadioButton::QRadioButton;

  protected:
    void nextCheckState() override {}
};

// A scroll bar that reports its commands and leaves the slider where it was for line and page
// steps: the program moves it (SetPos). Dragging reports SB_SLIDERTRACK while it moves and
// SB_SLIDERPOSITION with the position where it is released.
class PmScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    PmScrollBar(Qt::Orientation orientation, QWidget* parent);
    std::function<void(uint32_t command, int position)> notify;
};

// A group box drawn as the dialog templates mean it: the frame's top line runs through the
// middle of the title, which interrupts it, so the whole rectangle below the title's middle is
// inside the frame (Qt's own box starts its frame below the title and cuts through controls
// placed near the top of the rectangle).
class PmGroupBox : public QGroupBox {
    Q_OBJECT
  public:
    using QGroupBox::QGroupBox;
    // Where the frame's lines run, in the box's own coordinates.
    QRect FrameRect() const;
    // The title's place on the top line.
    QRect TitleRect() const;

  protected:
    void paintEvent(QPaintEvent*) override;
};
