/*
 * Asks the user questions through Qt dialogs, or settles them with no screen from a queue of
 * prepared answers. MsgBox, Notice and the three ShowModal methods first describe their dialog in
 * a DialogRecord, then offer it to the current DialogRedirect, next to the script, and last build
 * a Qt widget, which needs a QApplication. The script's answers, its log of dialogs and its
 * settings sit in one mutex-guarded ScriptState; the redirects form a chain through a single
 * current pointer. Answers are taken strictly in the order they were queued, so a caller must
 * queue them in the order the dialogs will come up. ChooseColor goes straight to Qt.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <deque>
#include <mutex>

namespace plat {

namespace {

// One queued reply. value is a button caption for Message and an absolute path for OpenFile,
// SaveFile and Folder; Cancel and Dismiss leave it empty.
struct Answer
{
    enum Kind {
        Message,
        OpenFile,
        SaveFile,
        Folder,
        Cancel,
        Dismiss,
    } kind;
    std::string value;
};

// The mutex guards the other members, so they are read and written with it held. It is not
// recursive: code holding it must not call a DialogScript method, which would lock it again.
struct ScriptState
{
    std::mutex mutex;
    bool enabled = false;
    bool showNotices = false;
    std::deque<Answer> answers;
    std::vector<DialogRecord> shown;
    std::function<void(const std::string&)> handler;
};

// A function-local static is built on the first call, and C++ makes that construction thread-safe.
ScriptState& state()
{
    static ScriptState s;
    return s;
}

// The switch has no default label, so a compiler can warn when a new DialogKind lacks a name; the
// final return covers values outside the enum.
const char* kindName(DialogKind k)
{
    switch (k) {
    case DialogKind::Message:
        return "message box";
    case DialogKind::OpenFile:
        return "open-file dialog";
    case DialogKind::SaveFile:
        return "save-file dialog";
    case DialogKind::SelectFolder:
        return "folder dialog";
    }
    return "dialog";
}

const char* answerName(Answer::Kind k)
{
    switch (k) {
    case Answer::Message:
        return "a message box";
    case Answer::OpenFile:
        return "an open-file dialog";
    case Answer::SaveFile:
        return "a save-file dialog";
    case Answer::Folder:
        return "a folder dialog";
    case Answer::Cancel:
        return "a cancel";
    case Answer::Dismiss:
        return "a message box closed without a button";
    }
    return "a dialog";
}

// Builds the text that the handler and the exception carry. A Yes/No box with text Save? and title
// Quit gives: Unexpected message box "Save?" titled "Quit" with Yes/No. A message box without a
// title leaves that part out, while file and folder dialogs print theirs even when empty.
std::string describe(const DialogRecord& r)
{
    std::string d = std::string("Unexpected ") + kindName(r.kind);
    if (r.kind == DialogKind::Message) {
        d += " \"" + r.text + "\"";
        if (!r.title.empty()) d += " titled \"" + r.title + "\"";
        std::string b;
        for (const std::string& x : r.buttons)
            b += (b.empty() ? "" : "/") + x;
        d += " with " + b;
    } else {
        d += " titled \"" + r.title + "\"";
    }
    return d;
}

// Decides whether an answer can settle this dialog. A file or folder dialog takes its own kind or
// Cancel. A message box takes Dismiss whatever its buttons, but Message or Cancel only when it has
// that button: a Yes/No box refuses Cancel and needs Dismiss.
bool fits(const Answer& a, const DialogRecord& r)
{
    const bool hasButton = [&] {
        // The conditional yields a temporary string, and binding it to a const reference keeps it
        // alive until the lambda returns.
        const std::string& want = a.kind == Answer::Cancel ? std::string("Cancel") : a.value;
        return std::find(r.buttons.begin(), r.buttons.end(), want) != r.buttons.end();
    }();
    switch (r.kind) {
    case DialogKind::Message:
        return a.kind == Answer::Dismiss || ((a.kind == Answer::Message || a.kind == Answer::Cancel) && hasButton);
    case DialogKind::OpenFile:
        return a.kind == Answer::OpenFile || a.kind == Answer::Cancel;
    case DialogKind::SaveFile:
        return a.kind == Answer::SaveFile || a.kind == Answer::Cancel;
    case DialogKind::SelectFolder:
        return a.kind == Answer::Folder || a.kind == Answer::Cancel;
    }
    return false;
}

// Takes the answer for a dialog while scripting is active; throws UnexpectedDialog when none fits.
Answer scriptedAnswer(DialogRecord rec)
{
    // Only the front answer is considered. One that doesn't fit stays in the queue, so it can
    // still serve a later dialog.
    ScriptState& s = state();
    std::function<void(const std::string&)> handler;
    std::string why;
    {
        std::lock_guard lock(s.mutex);
        if (!s.answers.empty() && fits(s.answers.front(), rec)) {
            // Copied out before pop_front destroys the queue's element.
            Answer a = s.answers.front();
            s.answers.pop_front();
            s.shown.push_back(std::move(rec));
            return a;
        }
        // The description is made before rec is moved into the log.
        why = describe(rec);
        if (!s.answers.empty())
            why += std::string(" (the next answer is for ") + answerName(s.answers.front().kind) +
                   (s.answers.front().value.empty() ? "" : " \"" + s.answers.front().value + "\"") + ")";
        // This mark is what DialogScript::unexpected() selects on.
        rec.expected = false;
        s.shown.push_back(std::move(rec));
        handler = s.handler;
    }
    // Called on a copy after the lock is released, so the handler may itself use DialogScript
    // without deadlock. When it returns normally, the exception below is still thrown.
    if (handler) handler(why);
    throw UnexpectedDialog(why);
}

// Checks paths before anything is queued: "/tmp/a.txt" is accepted, while "a.txt" or an empty path
// throws and leaves the queue as it was. A button caption is not checked here; a wrong one shows
// up in fits() when the box is raised.
void push(Answer a)
{
    if (a.kind != Answer::Message && a.kind != Answer::Cancel && a.kind != Answer::Dismiss &&
        (a.value.empty() || a.value[0] != '/'))
        throw std::invalid_argument("a scripted file or folder answer needs an absolute path: \"" + a.value + "\"");
    std::lock_guard lock(state().mutex);
    state().answers.push_back(std::move(a));
}

QString q(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Paths go through Qt's file-name decoding, the counterpart of the encoding in itemOf(), where
// display text uses plain UTF-8 in q().
QString qPath(const std::string& s)
{
    return QFile::decodeName(QByteArray(s.data(), qsizetype(s.size())));
}

std::optional<FolderItem> itemOf(const QString& path)
{
    const QByteArray b = QFile::encodeName(path);
    return FolderItem::FromPath(std::string(b.constData(), std::size_t(b.size())));
}

std::vector<std::string> filterTexts(const std::vector<FileType>& filter)
{
    std::vector<std::string> out;
    for (const FileType& t : filter)
        out.push_back(t.filterText());
    return out;
}

// The cast also fails for a bare QCoreApplication, which cannot host widgets. Throwing here gives
// the caller an error to catch, where Qt would abort the process on building a widget.
void requireApplication(const DialogRecord& rec)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        throw UnexpectedDialog(std::string("Cannot show the ") + kindName(rec.kind) + " \"" +
                               (rec.kind == DialogKind::Message ? rec.text : rec.title) +
                               "\": there is no application to show it");
}

// Blocks in exec() until the dialog closes; rejection and an empty selection both come back as
// nullopt.
std::optional<FolderItem> runFileDialog(const DialogRecord& rec, QFileDialog::AcceptMode accept,
                                        QFileDialog::FileMode mode)
{
    requireApplication(rec);
    QFileDialog dlg(QApplication::activeWindow(), q(rec.title));
    // Set ahead of the other properties, since Qt wants this choice made before the dialog is
    // configured.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(accept);
    dlg.setFileMode(mode);
    if (mode == QFileDialog::Directory) dlg.setOption(QFileDialog::ShowDirsOnly, true);
    QStringList filters;
    for (const std::string& f : rec.filter)
        filters << q(f);
    if (!filters.isEmpty()) dlg.setNameFilters(filters);
    if (!rec.initialFolder.empty()) dlg.setDirectory(qPath(rec.initialFolder));
    if (!rec.suggestedName.empty()) dlg.selectFile(q(rec.suggestedName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return itemOf(dlg.selectedFiles().constFirst());
}

// The common path of the three pickers. A redirected dialog counts as cancelled; it uses up no
// scripted answer and is not entered in the script's log.
std::optional<FolderItem> fileDialog(DialogRecord rec, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode)
{
    if (redirectDialog(rec)) return std::nullopt;
    if (DialogScript::active()) {
        const Answer a = scriptedAnswer(std::move(rec));
        // fits() has let through only Cancel or the dialog's own kind, so past this line value
        // holds the path that push() checked.
        if (a.kind == Answer::Cancel) return std::nullopt;
        return FolderItem::FromPath(a.value);
    }
    return runFileDialog(rec, accept, mode);
}

// Returns a reference to the pointer, so that the redirect classes can assign through it as well
// as read it.
DialogRedirect*& currentRedirect()
{
    static DialogRedirect* current = nullptr;
    return current;
}

} // namespace

// --- Dialogs turned away ---

DialogRedirect::DialogRedirect(std::function<void(const DialogRecord&)> handler)
    : handler_(std::move(handler)), outer_(currentRedirect())
{
    // outer_ already holds the previous redirect, so nested redirects stack and the innermost one
    // receives the dialogs.
    currentRedirect() = this;
}

DialogRedirect::~DialogRedirect()
{
    // Restores the outer redirect only while this one is current; if another redirect or a Lifted
    // has taken over the pointer, it is left alone.
    if (currentRedirect() == this) currentRedirect() = outer_;
}

bool DialogRedirect::active()
{
    return currentRedirect() != nullptr;
}

// Suspends redirection for a scope: with a null current pointer, redirectDialog() returns false
// and dialogs go on to the script or the screen.
DialogRedirect::Lifted::Lifted() : saved_(currentRedirect())
{
    currentRedirect() = nullptr;
}

DialogRedirect::Lifted::~Lifted()
{
    currentRedirect() = saved_;
}

// Returns true when the dialog has been dealt with and the caller must not show it. That holds for
// a redirect with an empty handler too: the dialog is then dropped silently. If the handler
// throws, the destructor of lifted still puts the redirect back.
bool redirectDialog(const DialogRecord& record)
{
    DialogRedirect* redirect = currentRedirect();
    if (!redirect) return false;
    if (redirect->handler_) {
        // A dialog raised by the handler itself shows as usual.
        const DialogRedirect::Lifted lifted;
        redirect->handler_(record);
    }
    return true;
}

// --- Message boxes ---

void MsgBox(const std::string& text)
{
    DialogRecord rec;
    rec.kind = DialogKind::Message;
    rec.text = text;
    rec.buttons = {"OK"};
    if (redirectDialog(rec)) return;
    if (DialogScript::active()) {
        // The result is ignored because the box has one button: a queued "OK" and a dismissal end
        // alike. Any other answer throws.
        scriptedAnswer(std::move(rec));
        return;
    }
    requireApplication(rec);
    QMessageBox box(QMessageBox::NoIcon, QString(), q(text), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

// Unlike MsgBox, returns without waiting for the user.
void Notice(const std::string& text)
{
    DialogRecord rec;
    rec.kind = DialogKind::Message;
    rec.text = text;
    rec.buttons = {"OK"};
    if (redirectDialog(rec)) return;
    if (DialogScript::active()) {
        // Shown, and answered by nobody: it waits for no answer.
        ScriptState& s = state();
        std::lock_guard lock(s.mutex);
        // Copied, not moved, because requireApplication() below still reads rec when notices are
        // to be shown. The queue is untouched, so its front answer remains for the next dialog
        // that asks.
        s.shown.push_back(rec);
        if (!s.showNotices) return;
    }
    requireApplication(rec);
    // The box comes up in front of the window the user works in and leaves it the keyboard: keys played on that
    // window (the live window's chord keys) keep reaching it while the box is up; a click on OK closes the box.
    QWidget* working = QApplication::activeWindow();
    // Allocated on the heap because the box outlives this call; WA_DeleteOnClose makes Qt free it
    // once closed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), q(text), QMessageBox::Ok, working);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
    // A window system that activates every window it shows all the same gives the activation back.
    if (working) working->activateWindow();
}

MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, const std::string& title)
{
    DialogRecord rec;
    rec.kind = DialogKind::Message;
    rec.text = text;
    rec.title = title;
    switch (buttons) {
    case MsgButtons::OK:
        rec.buttons = {"OK"};
        break;
    case MsgButtons::YesNo:
        rec.buttons = {"Yes", "No"};
        break;
    case MsgButtons::YesNoCancel:
        rec.buttons = {"Yes", "No", "Cancel"};
        break;
    }
    // A box turned away reports OK if that is its only button, else Cancel. A YesNo caller must
    // therefore expect Cancel as a third result.
    if (redirectDialog(rec)) return buttons == MsgButtons::OK ? MsgAnswer::OK : MsgAnswer::Cancel;
    if (DialogScript::active()) {
        const Answer a = scriptedAnswer(std::move(rec));
        if (a.kind == Answer::Dismiss) return buttons == MsgButtons::OK ? MsgAnswer::OK : MsgAnswer::Cancel;
        // Covers both expectCancel() and expectMessage("Cancel").
        if (a.kind == Answer::Cancel || a.value == "Cancel") return MsgAnswer::Cancel;
        if (a.value == "Yes") return MsgAnswer::Yes;
        if (a.value == "No") return MsgAnswer::No;
        return MsgAnswer::OK;
    }
    requireApplication(rec);
    QMessageBox box(QMessageBox::NoIcon, q(title), q(text), QMessageBox::NoButton, QApplication::activeWindow());
    switch (buttons) {
    case MsgButtons::OK:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo: {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape and the close button press a hidden Cancel: closing the question never answers No.
        QPushButton* dismiss = box.addButton(QMessageBox::Cancel);
        dismiss->hide();
        box.setEscapeButton(dismiss);
        break;
    }
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    box.exec();
    // The hidden button of the YesNo box was added as the standard Cancel, so Escape there maps to
    // MsgAnswer::Cancel.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    case QMessageBox::Ok:
        return MsgAnswer::OK;
    default:
        break;
    }
    return buttons == MsgButtons::OK ? MsgAnswer::OK : MsgAnswer::Cancel;
}

// --- File dialogs ---

std::optional<FolderItem> OpenFileDialog::ShowModal() const
{
    DialogRecord rec;
    rec.kind = DialogKind::OpenFile;
    rec.title = Title;
    rec.filter = filterTexts(Filter);
    // An unset folder becomes an empty string, which runFileDialog() takes as leaving the
    // directory to Qt.
    rec.initialFolder = InitialFolder ? InitialFolder->AbsolutePath() : std::string();
    return fileDialog(std::move(rec), QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

std::optional<FolderItem> SaveFileDialog::ShowModal() const
{
    DialogRecord rec;
    rec.kind = DialogKind::SaveFile;
    rec.title = Title;
    rec.filter = filterTexts(Filter);
    rec.initialFolder = InitialFolder ? InitialFolder->AbsolutePath() : std::string();
    rec.suggestedName = SuggestedFileName;
    // AnyFile lets the user name a file that doesn't exist yet, where the open dialog insists on
    // an existing one.
    return fileDialog(std::move(rec), QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

std::optional<FolderItem> SelectFolderDialog::ShowModal() const
{
    DialogRecord rec;
    rec.kind = DialogKind::SelectFolder;
    rec.title = Title;
    rec.initialFolder = InitialFolder ? InitialFolder->AbsolutePath() : std::string();
    return fileDialog(std::move(rec), QFileDialog::AcceptOpen, QFileDialog::Directory);
}

// --- DialogScript ---

void DialogScript::enable(bool on)
{
    std::lock_guard lock(state().mutex);
    state().enabled = on;
}

// Scripting is on when enabled or when Qt's platform is offscreen, so enable(false) doesn't turn
// it off there. Both "offscreen" and a value with options after a colon match; "offscreen2" does
// not.
bool DialogScript::active()
{
    {
        std::lock_guard lock(state().mutex);
        if (state().enabled) return true;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform == "offscreen" || platform.startsWith("offscreen:");
}

// The caption must equal one of the box's buttons exactly, such as "Yes".
void DialogScript::expectMessage(const std::string& button)
{
    push({Answer::Message, button});
}

void DialogScript::expectOpenFile(const std::string& absolutePath)
{
    push({Answer::OpenFile, absolutePath});
}

void DialogScript::expectSaveFile(const std::string& absolutePath)
{
    push({Answer::SaveFile, absolutePath});
}

void DialogScript::expectFolder(const std::string& absolutePath)
{
    push({Answer::Folder, absolutePath});
}

void DialogScript::expectCancel()
{
    push({Answer::Cancel, {}});
}

// For message boxes only: the caller gets OK from an OK-only box and Cancel from the others.
void DialogScript::expectDismiss()
{
    push({Answer::Dismiss, {}});
}

std::vector<DialogRecord> DialogScript::shown()
{
    std::lock_guard lock(state().mutex);
    return state().shown;
}

// A count above zero at the end of a run means that some expected dialogs never came up.
std::size_t DialogScript::pending()
{
    std::lock_guard lock(state().mutex);
    return state().answers.size();
}

std::vector<DialogRecord> DialogScript::unexpected()
{
    std::lock_guard lock(state().mutex);
    std::vector<DialogRecord> out;
    for (const DialogRecord& r : state().shown)
        if (!r.expected) out.push_back(r);
    return out;
}

// Clears the answers, the log and the notice setting, but keeps the enabled flag and the handler,
// which carry over to the next run.
void DialogScript::reset()
{
    std::lock_guard lock(state().mutex);
    state().answers.clear();
    state().shown.clear();
    state().showNotices = false;
}

void DialogScript::showNotices(bool on)
{
    std::lock_guard lock(state().mutex);
    state().showNotices = on;
}

// Replaces the previous handler; an empty function removes it, leaving just the exception.
void DialogScript::onUnexpected(std::function<void(const std::string&)> handler)
{
    std::lock_guard lock(state().mutex);
    state().handler = std::move(handler);
}

std::optional<Color> ChooseColor(Color start, const std::string& prompt)
{
    const QColor chosen =
        QColorDialog::getColor(QColor(start.r, start.g, start.b), nullptr, QString::fromStdString(prompt));
    // Qt returns an invalid colour when the user cancels, which keeps cancelling distinct from
    // choosing black.
    if (!chosen.isValid()) return std::nullopt;
    return RGB(chosen.red(), chosen.green(), chosen.blue());
}

} // namespace plat
