/*
 * Tests message boxes, file dialogs and notices in two modes. In scripted mode a test queues
 * answers first, each dialog then takes the next one and leaves a record, and a dialog without a
 * fitting answer throws. In real mode the Qt dialogs open, and a polling timer set up beforehand
 * answers them from inside their blocking call. The script is static state shared by all tests, so
 * the fixtures reset it on both sides of each test.
 */
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

using namespace plat;

namespace {

class DialogsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DialogScript::reset();
        DialogScript::onUnexpected(nullptr);
    }
    void TearDown() override
    {
        // The handler may refer to variables of the test body, which are gone by now, so it is
        // dropped before anything else can call it.
        DialogScript::onUnexpected(nullptr);
        DialogScript::enable(false);
        DialogScript::reset();
    }
};

// The extension order matters to the checks below: filter text and extension list follow the
// second member, not the third, where .sst and .pst are swapped.
const FileType kStyleFiles{"StyleFiles", ".sty;.prs;.pst;.sst;.bcs", ".sty;.prs;.sst;.pst;.bcs",
                           ".sty;.prs;.pst;.sst;.bcs"};
// With no extensions the filter text becomes a lone star, "AllFiles (*)".
const FileType kAllFiles{"AllFiles", "", "????", ""};

} // namespace

TEST_F(DialogsTest, ScriptingIsOnForHeadlessRuns)
{
    ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
    // Holds even though other tests' TearDown has called enable(false): on the offscreen platform
    // scripting is on without being asked for.
    EXPECT_TRUE(DialogScript::active());
}

TEST_F(DialogsTest, MessageBoxesTakeTheAnswersInOrderAndRecordWhatTheyShow)
{
    // The answers are queued before any dialog opens, because a dialog must find its answer at
    // once or throw.
    DialogScript::expectMessage("Yes");
    DialogScript::expectMessage("No");
    DialogScript::expectCancel();
    DialogScript::expectMessage("OK");
    DialogScript::expectMessage("No");

    EXPECT_EQ(MsgBox("Style has been changed, do you want to save it?", MsgButtons::YesNoCancel, "Style changed"),
              MsgAnswer::Yes);
    EXPECT_EQ(MsgBox("Sequence has been changed, do you want to save it?", MsgButtons::YesNoCancel, "Sequence changed"),
              MsgAnswer::No);
    EXPECT_EQ(MsgBox("third", MsgButtons::YesNoCancel, "T3"), MsgAnswer::Cancel);
    // Given no buttons it is a plain OK box, yet it still uses up one answer, the "OK" queued
    // fourth.
    MsgBox("There is no User Documents folder");
    EXPECT_EQ(MsgBox("two answers", MsgButtons::YesNo, "T5"), MsgAnswer::No);
    // Five boxes used five answers; one left over would mean that a box had skipped its turn.
    EXPECT_EQ(DialogScript::pending(), 0u);

    const std::vector<DialogRecord> shown = DialogScript::shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].kind, DialogKind::Message);
    EXPECT_EQ(shown[0].text, "Style has been changed, do you want to save it?");
    EXPECT_EQ(shown[0].title, "Style changed");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    EXPECT_EQ(shown[1].title, "Sequence changed");
    EXPECT_EQ(shown[3].text, "There is no User Documents folder");
    EXPECT_EQ(shown[3].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown[4].buttons, (std::vector<std::string>{"Yes", "No"}));
    for (const DialogRecord& r : shown)
        EXPECT_TRUE(r.expected);
    EXPECT_TRUE(DialogScript::unexpected().empty());
}

TEST_F(DialogsTest, AnUnexpectedDialogThrowsAtOnceAndIsRecorded)
{
    std::vector<std::string> reported;
    DialogScript::onUnexpected([&](const std::string& what) { reported.push_back(what); });
    try {
        MsgBox("Unable to load style /x/y.sty");
        // Reached only if nothing was thrown; FAIL then records the failure and leaves the test.
        FAIL() << "no exception";
    } catch (const UnexpectedDialog& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to load style /x/y.sty"), std::string::npos) << e.what();
    }
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Unable to load style"), std::string::npos);
    // Recorded as well as thrown, so the dialog can still be found if the code under test swallows
    // the exception.
    ASSERT_EQ(DialogScript::unexpected().size(), 1u);
    EXPECT_EQ(DialogScript::unexpected()[0].text, "Unable to load style /x/y.sty");
    EXPECT_FALSE(DialogScript::unexpected()[0].expected);

    OpenFileDialog dlg;
    dlg.Title = "Select a MIDI file";
    // A file dialog without an answer throws in the same way; it raises both the list and the
    // reports to 2, so the handler is called for each dialog and not just the first.
    EXPECT_THROW(dlg.ShowModal(), UnexpectedDialog);
    EXPECT_EQ(DialogScript::unexpected().size(), 2u);
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(DialogsTest, AScriptedBoxClosedWithoutAButtonGivesWhatTheRealBoxGives)
{
    struct Case
    {
        MsgButtons buttons;
        MsgAnswer answer;
    };
    const Case cases[] = {
        {MsgButtons::YesNo, MsgAnswer::Cancel},
        {MsgButtons::YesNoCancel, MsgAnswer::Cancel},
        {MsgButtons::OK, MsgAnswer::OK},
    };
    for (const Case& c : cases) {
        // One dismissal serves one box, so it is queued again on each pass. The box's buttons
        // decide the answer: OK for an OK box, Cancel for the others.
        DialogScript::expectDismiss();
        EXPECT_EQ(MsgBox("a question", c.buttons, "Q"), c.answer);
    }
    DialogScript::expectDismiss();
    MsgBox("a plain message");
    // Three boxes from the table and the plain message: dismissed boxes are recorded like answered
    // ones.
    EXPECT_EQ(DialogScript::shown().size(), 4u);
    EXPECT_TRUE(DialogScript::unexpected().empty());

    // It answers message boxes only.
    DialogScript::expectDismiss();
    OpenFileDialog open;
    open.Title = "Select a MIDI file";
    EXPECT_THROW(open.ShowModal(), UnexpectedDialog);
    // An answer that does not fit stays in the queue, so a mismatch does not shift the answers
    // that follow.
    EXPECT_EQ(DialogScript::pending(), 1u);
    DialogScript::reset();
}

TEST_F(DialogsTest, AnAnswerForAnotherKindOfDialogDoesNotFit)
{
    DialogScript::expectOpenFile("/tmp/a.mid");
    EXPECT_THROW(MsgBox("a question", MsgButtons::YesNo, "Q"), UnexpectedDialog);
    EXPECT_EQ(DialogScript::pending(), 1u) << "the answer waits for its dialog";
    // Clears the waiting answer; otherwise it would stand in front of the one queued for the next
    // part.
    DialogScript::reset();

    DialogScript::expectMessage("Cancel");
    try {
        MsgBox("two buttons only", MsgButtons::YesNo, "Q");
        FAIL() << "no exception";
    } catch (const UnexpectedDialog& e) {
        // The kind fits here but a Yes/No box has no Cancel button, so the scripted answer is
        // refused and the message names it.
        EXPECT_NE(std::string(e.what()).find("Cancel"), std::string::npos) << e.what();
    }
    DialogScript::reset();

    DialogScript::expectSaveFile("/tmp/b.mid");
    OpenFileDialog open;
    // Opening and saving are different kinds too, so a save answer does not serve an open dialog.
    EXPECT_THROW(open.ShowModal(), UnexpectedDialog);
}

TEST_F(DialogsTest, FileDialogsGiveTheScriptedItemAndRecordTheirSettings)
{
    DialogScript::expectOpenFile("/music/Styles/Jazz.sty");
    DialogScript::expectSaveFile("/music/Songs/new.mid");
    DialogScript::expectFolder("/music/");
    // Meant for the second open.ShowModal() further down, after the open, save and folder dialogs
    // have taken theirs.
    DialogScript::expectCancel();

    OpenFileDialog open;
    open.Title = "Select a style file";
    open.Filter = {kStyleFiles};
    open.InitialFolder = FolderItem::FromPath("/music/Styles/");
    const auto chosen = open.ShowModal();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->AbsolutePath(), "/music/Styles/Jazz.sty");

    SaveFileDialog save;
    save.Title = "Save a MIDI file";
    save.Filter = {kStyleFiles, kAllFiles};
    save.SuggestedFileName = "untitled.mid";
    EXPECT_EQ(save.ShowModal()->AbsolutePath(), "/music/Songs/new.mid");

    SelectFolderDialog folder;
    folder.Title = "Choose a folder";
    // The trailing slash of the scripted "/music/" is gone from the chosen item's path; the
    // recorded initial folder below loses its slash in the same way.
    EXPECT_EQ(folder.ShowModal()->AbsolutePath(), "/music");

    EXPECT_FALSE(open.ShowModal().has_value()) << "a cancelled dialog gives nothing";

    const std::vector<DialogRecord> shown = DialogScript::shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(shown[0].title, "Select a style file");
    EXPECT_EQ(shown[0].filter, std::vector<std::string>{"StyleFiles (*.sty *.prs *.pst *.sst *.bcs)"});
    EXPECT_EQ(shown[0].initialFolder, "/music/Styles");
    EXPECT_EQ(shown[1].kind, DialogKind::SaveFile);
    EXPECT_EQ(shown[1].suggestedName, "untitled.mid");
    // No InitialFolder was set on this dialog, which is recorded as an empty text.
    EXPECT_EQ(shown[1].initialFolder, "");
    EXPECT_EQ(shown[1].filter,
              (std::vector<std::string>{"StyleFiles (*.sty *.prs *.pst *.sst *.bcs)", "AllFiles (*)"}));
    EXPECT_EQ(shown[2].kind, DialogKind::SelectFolder);
    // The cancelled dialog is recorded as well, so four calls give four records.
    EXPECT_EQ(shown[3].kind, DialogKind::OpenFile);
}

TEST_F(DialogsTest, FileAnswersNeedAnAbsolutePath)
{
    EXPECT_THROW(DialogScript::expectOpenFile("relative.mid"), std::invalid_argument);
    EXPECT_THROW(DialogScript::expectSaveFile(""), std::invalid_argument);
    // The bad answers were refused before being queued, so no later dialog can pick one up.
    EXPECT_EQ(DialogScript::pending(), 0u);
}

// A notice waits for no answer: scripted runs record it; asked to, it also shows itself in front of the window the
// user types in, which keeps the keyboard, and goes when its OK is clicked. A reset stops notices showing
// themselves again.
TEST_F(DialogsTest, ANoticeShowsItselfWhenAskedAndIsRecordedEitherWay)
{
    // Looks through the top-level widgets for a visible message box and gives null if there is
    // none, so it finds a notice without holding on to it.
    const auto shownBox = []() -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
        return nullptr;
    };
    // Notices have not been asked to show themselves yet, so this one leaves a record and no box;
    // it accounts for the first of the two records counted below.
    Notice("recorded only");
    EXPECT_EQ(shownBox(), nullptr);

    QLineEdit typedIn; // the window the user works in
    typedIn.setWindowTitle("working");
    typedIn.show();
    typedIn.activateWindow();
    // Activation takes effect through the event loop, so the test waits until the window is really
    // active before showing the notice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &typedIn; }, 60000));
    DialogScript::showNotices(true);
    Notice("recorded and shown");
    ASSERT_EQ(DialogScript::shown().size(), 2u);
    EXPECT_EQ(DialogScript::shown()[1].text, "recorded and shown");
    // A QPointer turns null when the box is deleted, which is how the wait near the end notices
    // that it has gone.
    const QPointer<QMessageBox> box = shownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "recorded and shown");
    EXPECT_FALSE(box->isModal()) << "nothing waits for it";
    EXPECT_EQ(box->parentWidget(), &typedIn) << "it stands in front of the window";
    // Once the box is on the screen the keyboard is the window's: a key typed goes to it, the box stays.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return box->windowHandle()->isExposed() && QGuiApplication::focusWindow() == typedIn.windowHandle(); },
        60000))
        << (QApplication::activeWindow() == box ? "the notice took the keyboard" : "the window lost the keyboard");
    // Sent to whichever window has the focus, not to the line edit directly, so a notice that took
    // the keyboard would receive the key instead.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A);
    EXPECT_EQ(typedIn.text(), "a");
    EXPECT_EQ(shownBox(), box);

    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    // The box is deleted through the event loop and not within the click, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box; }, 60000)) << "the box goes when closed";
    DialogScript::reset();
    Notice("after a reset");
    EXPECT_EQ(shownBox(), nullptr);
    // The reset also emptied the records, so only the last notice is counted.
    EXPECT_EQ(DialogScript::shown().size(), 1u);
}

TEST(FileTypes, FilterTexts)
{
    struct Case
    {
        FileType type;
        std::string filter;
    };
    const Case cases[] = {
        {{"MidiFiles", ".mid;.kar;.sty", "", ""}, "MidiFiles (*.mid *.kar *.sty)"},
        {{"Playlists", ".lst", "", ""}, "Playlists (*.lst)"},
        {{"AllFiles", "", "????", ""}, "AllFiles (*)"},
        {{"Odd", " .a ; ;b;", "", ""}, "Odd (*.a *.b)"},
    };
    // The "Odd" case shows the parsing: " .a ; ;b;" is split at the semicolons, blanks are
    // trimmed, empty parts are dropped and a missing dot is allowed, which leaves "*.a *.b".
    for (const Case& c : cases)
        EXPECT_EQ(c.type.filterText(), c.filter);
    EXPECT_EQ(kStyleFiles.extensionList(), (std::vector<std::string>{"sty", "prs", "pst", "sst", "bcs"}));
}

// With scripting off the dialogs are Qt's own; a timer answers them the way a user would.
class RealDialogsTest : public DialogsTest
{
  protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // Kept so that TearDown can put it back; the tests of scripted dialogs depend on the
        // original value.
        saved_ = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", "offscreen-unscripted"); // read by the script check only
        DialogScript::enable(false);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to wait
        // for a real dialog while scripting is still on.
        ASSERT_FALSE(DialogScript::active());
    }
    void TearDown() override
    {
        // Restored before the base TearDown, so the script is switched off and reset under the
        // original platform name again.
        qputenv("QT_QPA_PLATFORM", saved_);
        DialogsTest::TearDown();
    }

    // Runs act on the modal dialog once it is up.
    template <typename Act> void whenShown(Act act)
    {
        // Must be set up before the dialog is opened: the opening call blocks in its own event
        // loop, and only a timer running inside that loop can reach the dialog.
        auto* timer = new QTimer(qApp);
        timer->setInterval(10);
        // act is copied, since this function returns long before the timer fires. A callback that
        // captures the caller's locals by reference still finds them, because the caller is
        // waiting in the dialog call.
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                // Stopped first, so that act runs only once even if it lets further events
                // through. The timer is deleted later because its own signal is being handled
                // right now.
                timer->stop();
                timer->deleteLater();
                act(w);
            }
        });
        timer->start();
    }

    QByteArray saved_;
};

TEST_F(RealDialogsTest, MessageBoxReturnsTheButtonPressed)
{
    QString seenText, seenTitle;
    whenShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr) {
            ADD_FAILURE() << "not a message box";
            // Closes the wrong dialog so that the blocked call returns and the test fails instead
            // of hanging.
            static_cast<QDialog*>(w)->reject();
            return;
        }
        seenText = box->text();
        seenTitle = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MsgBox("Save the changes?", MsgButtons::YesNoCancel, "Changed"), MsgAnswer::No);
    EXPECT_EQ(seenText, "Save the changes?");
    EXPECT_EQ(seenTitle, "Changed");

    // Rejecting ends the dialog with no button pressed, and MsgBox must turn that into Cancel.
    whenShown([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(MsgBox("Closed without a button", MsgButtons::YesNoCancel, "Changed"), MsgAnswer::Cancel);
    EXPECT_TRUE(DialogScript::shown().empty()) << "real dialogs are not recorded";
}

TEST_F(RealDialogsTest, AQuestionClosedWithoutAButtonGivesCancelNeverNo)
{
    struct Case
    {
        const char* how;
        MsgButtons buttons;
        // Does the closing, given the open box; each case pairs one way of closing with one set of
        // buttons.
        std::function<void(QMessageBox*)> close;
        MsgAnswer answer;
    };
    // The key event goes straight to the box, so the test does not depend on which window has the
    // keyboard focus.
    const auto escape = [](QMessageBox* box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    };
    const auto closeBox = [](QMessageBox* box) { box->close(); };
    // Yes/No is the delicate case: left to itself, QMessageBox makes a lone No button the one
    // Escape presses, and closing the box would then read as No.
    const Case cases[] = {
        {"Escape, Yes/No", MsgButtons::YesNo, escape, MsgAnswer::Cancel},
        {"close button, Yes/No", MsgButtons::YesNo, closeBox, MsgAnswer::Cancel},
        {"Escape, Yes/No/Cancel", MsgButtons::YesNoCancel, escape, MsgAnswer::Cancel},
        {"close button, Yes/No/Cancel", MsgButtons::YesNoCancel, closeBox, MsgAnswer::Cancel},
        {"Escape, OK", MsgButtons::OK, escape, MsgAnswer::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QStringList visible;
        // Set up anew on each pass, because one timer answers just one dialog.
        whenShown([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr) {
                ADD_FAILURE() << "not a message box";
                static_cast<QDialog*>(w)->reject();
                return;
            }
            // buttons() also lists hidden ones, so only the visible are collected, with the
            // shortcut mark taken out of their texts.
            for (QAbstractButton* b : box->buttons())
                if (b->isVisible()) visible << b->text().remove('&');
            c.close(box);
        });
        EXPECT_EQ(MsgBox("Song has been changed, do you want to save it?", c.buttons, "Song changed"), c.answer);
        // Yes and No must be the only ones on screen; a Cancel that is there only to take Escape
        // must not show.
        if (c.buttons == MsgButtons::YesNo) {
            EXPECT_EQ(visible.size(), 2) << visible.join(",").toStdString() << ": the hidden Cancel stays hidden";
        }
    }
}

TEST_F(RealDialogsTest, SaveDialogGivesTheChosenFile)
{
    QStringList seenFilters;
    whenShown([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        if (dlg == nullptr) {
            ADD_FAILURE() << "not a file dialog";
            static_cast<QDialog*>(w)->reject();
            return;
        }
        // Read inside the callback, because the dialog exists only while ShowModal is running.
        seenFilters = dlg->nameFilters();
        dlg->selectFile("/tmp/zel-dialog-test.mid");
        // accept is protected in QFileDialog but public in QDialog, so it is called through the
        // base class.
        static_cast<QDialog*>(dlg)->accept();
    });
    SaveFileDialog save;
    save.Title = "Save a MIDI file";
    save.Filter = {{"MidiFiles", ".mid;.kar", "", ""}};
    save.InitialFolder = FolderItem::FromPath("/tmp/");
    save.SuggestedFileName = "untitled.mid";
    const auto chosen = save.ShowModal();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->AbsolutePath(), "/tmp/zel-dialog-test.mid");
    // The extension list reaches Qt's dialog in its own filter form: ".mid;.kar" becomes "*.mid
    // *.kar" in brackets after the type's name.
    EXPECT_EQ(seenFilters, QStringList{"MidiFiles (*.mid *.kar)"});

    // A rejected real dialog gives an empty result, just as a scripted cancel does.
    whenShown([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    OpenFileDialog open;
    open.Title = "Select a MIDI file";
    EXPECT_FALSE(open.ShowModal().has_value());
}
