// SPDX-License-Identifier: MIT
// The list windows' text leaves the program: the clipboard, a print queue and a saved file.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <sys/stat.h>

#include "core/appstate.h"
#include "core/messages.h"
#include "listwin/listservices.h"
#include "listwin/listwindow.h"
#include "platform/codepage.h"
#include "platform/fileinfo.h"
#include "platform/linux/safefile.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "services/spool_worker.h"

namespace {

QWidget* TopLevelOf(HWND window) {
    auto* w = qobject_cast<QWidget*>(ObjectOfHandle(window));
    return w ? w->window() : nullptr;
}

size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// UTF-8 to a locale codeset other than UTF-8, a '?' for each character it lacks.
std::string Utf8ToCodeset(const QByteArray& utf8, const char* codeset) {
    iconv_t cd = iconv_open(codeset, "UTF-8");
    if (cd == iconv_t(-1))
        return std::string(utf8.constData(), size_t(utf8.size()));
    std::string out;
    out.resize(size_t(utf8.size()) + 16);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    size_t used = 0;
    while (inLeft > 0) {
        char* op = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t r = iconv(cd, &in, &inLeft, &op, &outLeft);
        used = out.size() - outLeft;
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // A character the codeset lacks, or a broken sequence: one '?' for it.
        size_t skip = std::min(inLeft, Utf8SequenceLength(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
        if (used == out.size())
            out.resize(out.size() * 2);
        out[used++] = '?';
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

std::string TextToLocale(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    const char* codeset = LocaleCodeset();
    if (strcmp(codeset, "UTF-8") == 0)
        return std::string(utf8.constData(), size_t(utf8.size()));
    return Utf8ToCodeset(utf8, codeset);
}

// A port of this machine that is a symbolic link: the scheduler opens its device with its own
// rights and follows it, so a link planted in a shared folder would name another's file.
bool PortIsLink(const std::string& port) {
    struct stat st {};
    return lstat(port.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A port in a folder that does not exist: the scheduler would take the job and lose it.
bool PortFolderMissing(const std::string& port) {
    struct stat st {};
    if (lstat(port.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    const std::string folder = port.substr(0, port.find_last_of('/') + 1);
    return stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

// Where Save As starts: "%s\%s" of TmpDir and the default name, as a host path.
QString SaveAsStart(const char* defaultName) {
    std::string os2 = std::string(AppState.TmpDir) + "\\" + defaultName;
    std::string host;
    if (ResolveOs2Path(os2, host) == NO_ERROR && !host.empty())
        return QFileInfo(QFile::decodeName(host.c_str())).absoluteFilePath();
    return QDir::temp().filePath(QFile::decodeName(defaultName));
}

} // namespace

// Every row as shown: a host name's control characters are already visible there, so one
// row is one line of the text.
QString ListWindowText(HWND window, uint32_t listId, uint32_t headerId) {
    QWidget* top = TopLevelOf(window);
    ListView* list = ListBoxOf(window, listId);
    QLabel* header = HeaderLineOf(window, headerId);
    QString text;
    if (top)
        text += top->windowTitle();
    text += "\r\n\r\n";
    if (header)
        text += header->text();
    text += "\r\n";
    if (list) {
        const ListModel* lines = list->Lines();
        for (int i = 0; i < lines->Count(); ++i) {
            text += lines->Shown(i);
            text += "\r\n";
        }
    }
    if (auto* lw = qobject_cast<ListWindow*>(top)) {
        const QStringList notes = lw->ExportNotes();
        if (!notes.isEmpty())
            text += "\r\n";
        for (const QString& note : notes) {
            text += note;
            text += "\r\n";
        }
    }
    return text;
}

void CopyListToClipboard(HWND window, uint32_t listId, uint32_t headerId, bool append) {
    ListView* list = ListBoxOf(window, listId);
    if (!list || list->ItemCount() == 0) {
        ShowMessage(window, "No data to copy to Clipboard.");
        return;
    }
    WaitPointer wait;
    QClipboard* clipboard = QGuiApplication::clipboard();
    QString text = append ? clipboard->text() : QString();
    text += ListWindowText(window, listId, headerId);
    clipboard->setText(text);
}

void PrintList(HWND window, uint32_t listId, uint32_t headerId,
               const std::vector<QueueMenuEntry>& entries, uint32_t itemId) {
    const QueueMenuEntry* chosen = nullptr;
    for (const QueueMenuEntry& e : entries)
        if (e.id == itemId)
            chosen = &e;
    if (!chosen)
        return;
    // Every queue is the spooler's: the list goes to it as a plain-text job named after the
    // window, so that the queue's state, its rights and its device handling apply, and the
    // device is never opened here. Submitted on the spool worker; the box follows its answer.
    QWidget* top = TopLevelOf(window);
    std::string bytes;
    {
        WaitPointer wait;
        bytes = TextToLocale(ListWindowText(window, listId, headerId));
    }
    const std::string title = top ? top->windowTitle().toStdString() : std::string();
    const std::string queue = chosen->queueName;
    const std::string port = chosen->port;
    // What the boxes name: the port, or the queue for a network queue ("LAN").
    const std::string target = VisibleUtf8(port.empty() ? queue : port);
    auto linked = std::make_shared<bool>(false);
    QPointer<QWidget> alive(top);
    RunOnSpoolWorker(
        [queue, port, title, bytes, linked] {
            if (!port.empty() && PortIsLink(port)) {
                *linked = true;
                return ERROR_ACCESS_DENIED;
            }
            if (!port.empty() && PortFolderMissing(port))
                return ERROR_PATH_NOT_FOUND;
            return SplPrintText(nullptr, queue.c_str(), title.c_str(), bytes);
        },
        [window, target, alive, linked](APIRET rc) {
            HWND owner = alive ? window : HWND_DESKTOP;
            if (*linked)
                ShowError(owner, rc,
                          "While accessing: %s\nA symbolic link stands at this name; it is not "
                          "written through.",
                          ScreenText{target});
            else if (rc != NO_ERROR)
                ShowError(owner, rc, "While accessing: %s", ScreenText{target});
            else
                ShowMessage(owner, "Print complete for:\n%s", ScreenText{target});
        });
}

void SaveListAs(HWND window, uint32_t listId, uint32_t headerId, const char* defaultName) {
    QString start = SaveAsStart(defaultName);
    QFileDialog dialog(TopLevelOf(window), "Save As");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked below, in the program's words
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QFileInfo(start).absolutePath());
    dialog.selectFile(QFileInfo(start).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QByteArray file = QFile::encodeName(dialog.selectedFiles().front());
    struct stat st {};
    if (stat(file.constData(), &st) == 0 &&
        ConfirmBox(window, "File exists! Overwrite?\n\n") != MBID_OK)
        return;
    // A file, not a port: replaced whole through a name beside it, never through a link
    // planted at its name (the default names lie in the shared TMP directory).
    std::string bytes;
    {
        WaitPointer wait;
        bytes = TextToLocale(ListWindowText(window, listId, headerId));
    }
    int err = host::SafeReplace(file.constData(), bytes.data(), bytes.size(), 0644);
    if (err == ELOOP)
        ShowError(window, ERROR_ACCESS_DENIED,
                  "While accessing: %s\nA symbolic link stands at this name; it is not written "
                  "through.",
                  HostText(file.constData()));
    else if (err) // ENOENT: the folder is missing (the file itself is made anew)
        ShowError(window, ApiretFromPathErrno(err), "While accessing: %s",
                  HostText(file.constData()));
    else
        ShowMessage(window, "Save complete for:\n%s", HostText(file.constData()));
}
