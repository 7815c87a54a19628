// SPDX-License-Identifier: MIT
#include "utility/paramprompt.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/winutil.h"
#include "platform/codepage.h"
#include "pm/dialog.h"
#include "pm/window.h"

namespace {

// Asks for one line of text and copies it into a buffer owned by the caller. The constructor only
// stores its arguments; InitDialog turns them into title, prompt and field contents, and Command
// writes the buffer on OK. Cancel leaves the buffer as it was.
const DialogControl ParamControls[] = {
    {ControlKind::Static, IDT_PARAMPROMPT, "Parameters:", 5, 34, 98, 8},
    {ControlKind::Entry, IDE_PARAMETERS, "", 6, 24, 167, 8},
    {ControlKind::PushButton, DID_OK, "OK", 3, 2, 40, 14, DS_DEFAULT},
    {ControlKind::PushButton, DID_CANCEL, "Cancel", 135, 2, 40, 14},
};
const DialogTemplate ParamTemplate{IDD_PARAMPROMPT,         "", 180, 48, ParamControls,
                                   std::size(ParamControls)};

class ParamPromptDlg : public PmDialog {
  public:
    // The pointers are kept, not the texts behind them, so the strings and the buffer must outlive
    // the dialog. ParamPrompt ensures this by running it modally within its own call.
    ParamPromptDlg(QWidget* owner, const char* title, const char* prompt, uint32_t limit,
                   const char* initial, char* out, size_t outSize)
        : PmDialog(ParamTemplate, owner), title_(title), prompt_(prompt), limit_(limit),
          initial_(initial), out_(out), outSize_(outSize) {}

  protected:
    void InitDialog() override {
        // The title is the program's entry title, the user's own text; the prompt is ours.
        setWindowTitle(QString::fromStdString(HostTextForDisplay(title_ ? title_ : "")));
        if (prompt_)
            SetItemText(IDT_PARAMPROMPT, Cp437Text(prompt_));
        // A limit of 0 is raised to 1, and Command applies the same minimum when it copies.
        SetTextLimit(IDE_PARAMETERS, int(std::max<uint32_t>(limit_, 1)));
        SetItemText(IDE_PARAMETERS, HostText(initial_ ? initial_ : ""));
        PlaceAtPointer(Handle());
    }

    void Command(uint32_t id) override {
        if (id == DID_OK) {
            // Up to the limit (the field's bytes), never beyond the caller's buffer, and never
            // a character cut in half.
            const std::string text = QueryEntryText(IDE_PARAMETERS);
            // The size test also protects the subtraction below, which would wrap round for a size
            // of 0.
            if (out_ && outSize_ > 0) {
                // With a limit of 80 and a 64-byte buffer the bound is 63, and the cut point may
                // fall lower to keep a character whole. As n is at most outSize_ - 1, the
                // terminator always fits.
                size_t n = Utf8CutPoint(
                    text, std::min(size_t(std::max<uint32_t>(limit_, 1)), outSize_ - 1));
                std::copy_n(text.data(), n, out_);
                out_[n] = '\0';
            }
            Dismiss(DID_OK);
        } else if (id == DID_CANCEL) {
            Dismiss(DID_CANCEL);
        }
    }

  private:
    const char* title_;
    const char* prompt_;
    uint32_t limit_;
    const char* initial_;
    char* out_;
    size_t outSize_;
};

} // namespace

uint32_t ParamPrompt(HWND owner, const char* title, const char* prompt, uint32_t limit,
                     const char* initial, char* out, size_t outSize) {
    ParamPromptDlg dialog(qobject_cast<QWidget*>(ObjectOfHandle(owner)), title, prompt, limit,
                          initial, out, outSize);
    return WinDlgBox(dialog);
}
