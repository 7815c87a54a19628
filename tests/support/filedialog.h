// Choosing a file in an open QFileDialog (the widget dialog) as a user does: the name typed
// into the name field, then the dialog's accept button pressed once it takes the name.
//
// QFileDialog::selectFile() leaves the name field alone while it has the keyboard focus (a
// user typing there is not overwritten), and the field takes the focus when the window is
// activated, which comes early or late with the machine's load and fonts: a test that
// selected and then accepted closed the dialog with the name that stood there before.
#pragma once

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Types path into the dialog's name field and presses its accept button (Open or Save) as
// soon as the dialog enables it. Returns false when the field or the button is missing, the
// button stays disabled, or the dialog is still up afterwards (it refused the name).
inline bool AcceptFileDialog(QFileDialog* dialog, const QString& path) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
    if (!name || !box)
        return false;
    QPushButton* accept = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
            accept = qobject_cast<QPushButton*>(b);
    if (!accept)
        return false;
    name->setFocus();
    name->setText(path);
    if (!QTest::qWaitFor([&] { return accept->isEnabled(); }, 5000))
        return false;
    accept->click();
    return !dialog->isVisible();
}
