#pragma once

#include "platform/Color.h"
#include "platform/FileType.h"
#include "platform/FolderItem.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plat {

// --- Message boxes ---

enum class MsgButtons {
    OK,
    YesNo,
    YesNoCancel,
};

enum class MsgAnswer {
    OK,
    Yes,
    No,
    Cancel,
};

// A modal message box with an OK button.
void MsgBox(const std::string& text);
// A modal message box with a title and a set of buttons; returns the button pressed. A question closed without
// a button (Escape, or the box's close button) gives Cancel, also a Yes/No box: only a pressed No means No.
MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, const std::string& title);

// A message with an OK button that blocks nothing: it shows itself and returns at once, and the program goes on
// while it is open (the user closes it when he likes). It comes up in front of the active window without taking
// the keyboard from it. Under DialogScript it is recorded as shown and takes no answer.
void Notice(const std::string& text);

// --- File dialogs: each returns the chosen item, or nothing when the user cancels ---

struct OpenFileDialog
{
    std::string Title;
    std::vector<FileType> Filter; // empty: every file
    std::optional<FolderItem> InitialFolder;

    std::optional<FolderItem> ShowModal() const;
};

struct SaveFileDialog
{
    std::string Title;
    std::vector<FileType> Filter;
    std::optional<FolderItem> InitialFolder;
    std::string SuggestedFileName;

    std::optional<FolderItem> ShowModal() const;
};

struct SelectFolderDialog
{
    std::string Title;
    std::optional<FolderItem> InitialFolder;

    std::optional<FolderItem> ShowModal() const;
};

// --- Colour picker ---

// Shows the system's colour picker with a prompt, starting from the given colour: the chosen colour, or nothing
// when the user cancels. It always shows itself: neither DialogScript nor a DialogRedirect answers it, so a
// caller that runs under scripts answers for it.
std::optional<Color> ChooseColor(Color start, const std::string& prompt);

// --- Dialogs turned away ---

struct DialogRecord;

// While a redirect is in place, no dialog shows itself: it hands what it would have shown to the redirect's
// handler and answers as if it were closed without a button (a message box with only OK gives OK, a question
// Cancel; a file or folder dialog is cancelled). Redirects nest; the innermost one takes the dialogs.
// plat::DoEvents lifts the redirect while it runs other events, so that a dialog of theirs shows as usual.
class DialogRedirect
{
  public:
    explicit DialogRedirect(std::function<void(const DialogRecord&)> handler);
    ~DialogRedirect();
    DialogRedirect(const DialogRedirect&) = delete;
    DialogRedirect& operator=(const DialogRedirect&) = delete;

    static bool active();

    // Lifts the redirect in place (if any) for its lifetime.
    class Lifted
    {
      public:
        Lifted();
        ~Lifted();
        Lifted(const Lifted&) = delete;
        Lifted& operator=(const Lifted&) = delete;

      private:
        DialogRedirect* saved_;
    };

  private:
    std::function<void(const DialogRecord&)> handler_;
    DialogRedirect* outer_;
    friend bool redirectDialog(const DialogRecord&);
};

// Hands the record to the redirect in place; false when there is none.
bool redirectDialog(const DialogRecord& record);

// --- Scripted answers for tests ---

// A dialog came up that the test did not expect, or not the kind the next answer is for.
class UnexpectedDialog : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

enum class DialogKind {
    Message,
    OpenFile,
    SaveFile,
    SelectFolder,
};

// What a dialog would have shown.
struct DialogRecord
{
    DialogKind kind = DialogKind::Message;
    std::string text; // message text
    std::string title;
    std::vector<std::string> buttons; // "OK", "Yes", "No", "Cancel"
    std::vector<std::string> filter;  // filter texts of file dialogs, e.g. "StyleFiles (*.sty *.prs)"
    std::string initialFolder;        // absolute path, empty when none was given
    std::string suggestedName;
    bool expected = true; // false: no answer was waiting for it (or the answer did not fit)
};

// A process-wide queue of answers. While scripting is active every dialog takes the next answer instead of
// showing itself, and records what it would have shown. A dialog with no fitting answer is recorded as not
// expected, reported to the handler set with onUnexpected, and throws UnexpectedDialog at once.
// Scripting is active after enable(true), and always when QT_QPA_PLATFORM is "offscreen", so that a headless
// run never blocks on a dialog.
class DialogScript
{
  public:
    static void enable(bool on);
    static bool active();

    // The next message box is answered with the button of that name ("OK", "Yes", "No", "Cancel"); the box
    // must have that button.
    static void expectMessage(const std::string& button);
    // The next dialog of that kind gives the item at the path (std::invalid_argument for a relative path).
    static void expectOpenFile(const std::string& absolutePath);
    static void expectSaveFile(const std::string& absolutePath);
    static void expectFolder(const std::string& absolutePath);
    // The next file or folder dialog is cancelled (or the next message box answered with Cancel).
    static void expectCancel();
    // The next message box is closed without a button (Escape or its close button); it gives what a real box
    // closed that way gives.
    static void expectDismiss();

    // Dialogs shown since the last reset, in order; unexpected ones included.
    static std::vector<DialogRecord> shown();
    // Answers not used yet.
    static std::size_t pending();
    // Dialogs that came without a fitting answer since the last reset.
    static std::vector<DialogRecord> unexpected();
    // Drops waiting answers and records and stops notices showing themselves; the handler stays.
    static void reset();
    // While on, a notice (which waits for no answer) is recorded and also shows itself as it does without
    // scripting, so that a test can watch it come up and close it as the user does.
    static void showNotices(bool on);

    // Called with a description for every unexpected dialog (e.g. to fail the running test even when the
    // exception is caught on its way). Pass nullptr to remove.
    static void onUnexpected(std::function<void(const std::string&)> handler);
};

} // namespace plat
