// SPDX-License-Identifier: MIT
// ColorDialog (dialog 1600): one colour setting edited with red, green and blue scroll bars
// over a sample in the colours it will have.
#include <QLabel>
#include <QPalette>

#include "core/appstate.h"
#include "core/winutil.h"
#include "platform/codepage.h"
#include "pm/controls.h"
#include "pm/dialog.h"
#include "pm/presparam.h"
#include "pm/window.h"
#include "services/seams.h"
#include "utility/smalldialogs.h"

namespace {

// Edits one colour as a packed working value and writes it back only when OK is pressed. The
// caller fills the ColorDlg members of AppState before the call: where the edited colour lives,
// the two sample colours, the title and which side of the sample is being edited. Each scroll
// notification replaces one byte of the working value, after which the three number fields and the
// sample are redrawn from it. Cancel just closes, so the stored colour stays as it was.
const DialogControl ColorControls[] = {
    {ControlKind::PushButton, DID_OK, "OK", 6, 4, 40, 12, DS_DEFAULT},
    {ControlKind::PushButton, DID_CANCEL, "Cancel", 115, 4, 40, 12},
    {ControlKind::GroupBox, 0, "Red", 5, 91, 149, 24},
    {ControlKind::HScroll, IDS_RED, "", 12, 97, 95, 9},
    {ControlKind::Entry, IDE_RED, "", 117, 98, 28, 7, DS_READONLY | DS_RIGHT},
    {ControlKind::GroupBox, 0, "Green", 5, 65, 149, 24},
    {ControlKind::HScroll, IDS_GREEN, "", 12, 71, 96, 9},
    {ControlKind::Entry, IDE_GREEN, "", 117, 72, 29, 7, DS_READONLY | DS_RIGHT},
    {ControlKind::GroupBox, 0, "Blue", 5, 40, 149, 23},
    {ControlKind::HScroll, IDS_BLUE, "", 12, 45, 97, 9},
    {ControlKind::Entry, IDE_BLUE, "", 118, 46, 29, 7, DS_READONLY | DS_RIGHT},
    {ControlKind::Static, IDT_SAMPLE, "Sample", 5, 24, 150, 8, DS_CENTER},
};
const DialogTemplate ColorTemplate{
    IDD_COLOR, "", 158, 120, ColorControls, std::size(ColorControls)};

// The byte of a component: red is bits 16-23, green 8-15, blue 0-7.
int Shift(uint32_t bar) {
    // With 0x204060 a right shift by 16 brings down red 0x20, by 8 green 0x40 and by 0 blue 0x60.
    // An id that is neither red nor green counts as blue, so callers must pass one of the three
    // bars.
    return bar == IDS_RED ? 16 : bar == IDS_GREEN ? 8 : 0;
}

class ColorDlg : public PmDialog {
  public:
    explicit ColorDlg(QWidget* owner) : PmDialog(ColorTemplate, owner) {}

  protected:
    void InitDialog() override {
        auto* sample = ControlAs<QLabel>(IDT_SAMPLE);
        sample->setFont(FontFromPresParam(SettingText(AppState.Settings.StatusFont).c_str()));
        sample->setAutoFillBackground(true);
        // Both sides are set here because Refresh repaints only the edited one; the other keeps
        // this colour while the dialog is open.
        SetSampleColor(PP_FOREGROUNDCOLOR, LoadRgb(AppState.ColorDlgFg));
        SetSampleColor(PP_BACKGROUNDCOLOR, LoadRgb(AppState.ColorDlgBg));
        setWindowTitle(QString::fromStdString(
            Cp437ToUtf8(AppState.ColorDlgTitle ? AppState.ColorDlgTitle : "")));
        // Must precede the loop below, which takes each bar's starting position from work_.
        work_ = LoadRgb(AppState.ColorDlgTarget);
        SetItemText(IDT_SAMPLE, Cp437Text("Select colors and click OK. CANCEL to exit."));
        for (uint32_t bar : {IDS_RED, IDS_GREEN, IDS_BLUE})
            ScrollSetRange(bar, Component(bar), 0, 255);
        Refresh();
        PlaceAtPointer(Handle());
    }

    void Scroll(uint32_t bar, uint32_t command, int position) override {
        if (bar != IDS_RED && bar != IDS_GREEN && bar != IDS_BLUE)
            return;
        int value = Component(bar);
        // True when the new value was worked out here, so the bar has to be moved to match. A
        // slider report already carries the bar's own position.
        bool step = true;
        switch (command) {
        case SB_LINELEFT:
            if (value == 0)
                SoundAlarm();
            else
                --value;
            break;
        case SB_LINERIGHT:
            if (value == 255)
                SoundAlarm();
            else
                ++value;
            break;
        // Pages move by 10 and stop at the ends without the alarm of the single steps: 4 goes to
        // 0, and 250 goes to 255.
        case SB_PAGELEFT:
            value = std::max(0, value - 10);
            break;
        case SB_PAGERIGHT:
            value = std::min(255, value + 10);
            break;
        case SB_SLIDERPOSITION:
            value = std::clamp(position, 0, 255);
            step = false;
            break;
        default:
            step = false;
            break;
        }
        SetComponent(bar, value);
        if (step)
            ScrollSetPos(bar, value);
        Refresh();
    }

    void Command(uint32_t id) override {
        if (id == DID_OK) {
            StoreRgb(AppState.ColorDlgTarget, work_);
            Dismiss(DID_OK);
        } else if (id == DID_CANCEL) {
            Dismiss(DID_CANCEL);
        }
    }

  private:
    int Component(uint32_t bar) const { return (work_ >> Shift(bar)) & 0xFF; }
    void SetComponent(uint32_t bar, int value) {
        // Clears the component's byte, then puts the new one in. Setting green to 0xFF in 0x204060
        // gives 0x200060 first and 0x20FF60 after the OR; red and blue are untouched.
        work_ = (work_ & ~(0xFF << Shift(bar))) | ((value & 0xFF) << Shift(bar));
    }
    void SetSampleColor(uint32_t attribute, int32_t rgb) {
        auto* sample = ControlAs<QLabel>(IDT_SAMPLE);
        // Works on a copy of the current palette, so changing one role keeps the colour already
        // set for the other.
        QPalette p = sample->palette();
        if (attribute == PP_FOREGROUNDCOLOR)
            p.setColor(QPalette::WindowText, ColorFromRgb(rgb));
        else
            p.setColor(QPalette::Window, ColorFromRgb(rgb));
        sample->setPalette(p);
    }
    void Refresh() {
        const uint32_t fields[] = {IDE_RED, IDE_GREEN, IDE_BLUE};
        const uint32_t bars[] = {IDS_RED, IDS_GREEN, IDS_BLUE};
        for (int i = 0; i < 3; ++i) {
            char text[8];
            FormatText(text, sizeof text, "%u", unsigned(Component(bars[i])));
            SetItemText(fields[i], Cp437Text(text));
        }
        // Any value other than PP_BACKGROUNDCOLOR means that the foreground is being edited.
        SetSampleColor(AppState.ColorDlgPresParam == int32_t(PP_BACKGROUNDCOLOR)
                           ? PP_BACKGROUNDCOLOR
                           : PP_FOREGROUNDCOLOR,
                       work_);
    }

    int32_t work_ = 0; // WorkColor: stored at the target only on OK
};

} // namespace

uint32_t ColorDialog(HWND owner) {
    // InitDialog loads through all three locations, so they are checked before the dialog is
    // built.
    if (!AppState.ColorDlgTarget.at || !AppState.ColorDlgFg.at || !AppState.ColorDlgBg.at)
        return DID_ERROR;
    ColorDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)));
    return WinDlgBox(dialog);
}
