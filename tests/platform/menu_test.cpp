/*
 * Checks the plat menu model against the Qt menus it drives. A tree of MenuItem objects is built,
 * usually attached to a window as its bar, and exercised through triggered actions, key events,
 * clicks and pop-ups. A choice runs a handler bound by item name, looked for in the front window
 * and then in the application; logs record what ran. Before a bar menu opens, auto-enable sets the
 * items by whether something serves them, then the application's own event runs. Submenus and
 * items without keys reach Qt late, so some tests change the model before that.
 */
#include "platform/EditField.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "ui_test_support.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using uitest::RecordingApp;

namespace {

// A small bar in the program's way: menus and items appended in order, a submenu appended before its items,
// an item array sharing one name, a separator, the special kinds.
std::unique_ptr<plat::MenuBar> makeBar()
{
    // Append takes ownership and returns a reference to the item, which is how an item can be
    // filled or adjusted after it has been placed in the tree.
    auto bar = std::make_unique<plat::MenuBar>();
    auto& file = bar->Append(std::make_unique<plat::MenuItem>("FileMenu", "&File"));
    file.Append(std::make_unique<plat::MenuItem>("FileNewMidiFile", "&New MIDI file", "Cmd+N"));
    file.Append(std::make_unique<plat::MenuItem>("FileSaveMidiFileAs", "Save MIDI file &as...", "Cmd+Shift+S"));
    auto& pref = file.Append(std::make_unique<plat::MenuItem>("FilePreference", "Preferences...", "Cmd+,"));
    pref.ItemKind(plat::MenuItem::Kind::Preferences);
    auto& quit = file.Append(std::make_unique<plat::MenuItem>("FileQuit", "Quit", "Cmd+Q"));
    quit.ItemKind(plat::MenuItem::Kind::Quit);
    auto& edit = bar->Append(std::make_unique<plat::MenuItem>("EditMenu", "&Edit"));
    // The last argument turns auto-enable off: the program alone decides whether Undo is enabled,
    // which the enabling tests below depend on.
    edit.Append(std::make_unique<plat::MenuItem>("EditUndo", "&Undo", "Cmd+Z", false));
    edit.Append(std::make_unique<plat::MenuItem>("UntitledMenu1", "-"));
    edit.Append(std::make_unique<plat::MenuItem>("EditCopy", "&Copy text", "Cmd+C"));
    edit.Append(std::make_unique<plat::MenuItem>("TrackQuantize", "Track: Quantize..."));
    auto& window = bar->Append(std::make_unique<plat::MenuItem>("WindowMenu", "Window"));
    auto& sub = window.Append(std::make_unique<plat::MenuItem>("WindowVSTASIO", "VST / ASIO Panels"));
    // The four items share one name and are told apart by Index, which counts from 0 while the
    // caption counts from 1: index 2 reads "VST 3:".
    for (int i = 0; i < 4; ++i) {
        auto& vst = sub.Append(std::make_unique<plat::MenuItem>("WindowVst", "VST " + std::to_string(i + 1) + ":"));
        vst.Index(i);
    }
    return bar;
}

TEST(Menu, LookupByNameAndIndexThroughSubmenus)
{
    auto bar = makeBar();
    ASSERT_EQ(bar->Count(), 3);
    plat::MenuItem* save = bar->Child("FileSaveMidiFileAs");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->Text(), "Save MIDI file &as...");
    EXPECT_EQ(save->Parent()->Name(), "FileMenu");
    for (int i = 0; i < 4; ++i) {
        plat::MenuItem* vst = bar->Child("WindowVst", i);
        ASSERT_NE(vst, nullptr);
        EXPECT_EQ(vst->Text(), "VST " + std::to_string(i + 1) + ":");
    }
    // An index that no item of that name carries gives null, just as an unknown name does; neither
    // falls back to another item.
    EXPECT_EQ(bar->Child("WindowVst", 7), nullptr);
    EXPECT_EQ(bar->Child("NoSuchItem"), nullptr);
    EXPECT_TRUE(bar->Child("UntitledMenu1")->IsSeparator());
    EXPECT_TRUE(bar->Child("UntitledMenu1")->qaction()->isSeparator());
    // The submenu was appended before its items and still shows them.
    QMenu* vstMenu = bar->Child("WindowVSTASIO")->qmenu();
    ASSERT_NE(vstMenu, nullptr);
    EXPECT_EQ(vstMenu->actions().size(), 4);
    EXPECT_EQ(bar->Child("WindowMenu")->qmenu()->actions().front(), vstMenu->menuAction());
}

TEST(Menu, ShortcutsCaptionsAndKinds)
{
    auto bar = makeBar();
    // "Cmd" in the model becomes Qt's CTRL modifier, which Qt itself maps to the Command key on
    // macOS.
    EXPECT_EQ(bar->Child("FileNewMidiFile")->qaction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(bar->Child("FileSaveMidiFileAs")->qaction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(bar->Child("FilePreference")->qaction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(bar->Child("FilePreference")->qaction()->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(bar->Child("FileQuit")->qaction()->menuRole(), QAction::QuitRole);
    EXPECT_EQ(bar->Child("FileMenu")->qmenu()->title(), "&File");
    plat::MenuItem* undo = bar->Child("EditUndo");
    // With an argument these methods set the value, without one they read it; here each change
    // must reach the QAction as well as the model.
    undo->Text("Undo Insert note");
    undo->Checked(true);
    undo->Visible(false);
    EXPECT_EQ(undo->qaction()->text(), "Undo Insert note");
    EXPECT_TRUE(undo->qaction()->isChecked());
    EXPECT_FALSE(undo->qaction()->isVisible());
}

// Window with a handler of its own for TrackQuantize, bound in the constructor. It writes to a log
// owned by the test through a pointer, so that vector has to outlive the window.
class MenuWindow : public plat::Window
{
  public:
    std::vector<std::string>* log;
    explicit MenuWindow(std::vector<std::string>* l) : log(l)
    {
        bindMenuHandler("TrackQuantize", [this] {
            log->push_back("window TrackQuantize");
            return true;
        });
    }
};

TEST(Menu, ChoiceGoesToTheFrontWindowFirstThenTheApplication)
{
    RecordingApp app;
    auto bar = makeBar();
    std::vector<std::string> log;
    app.bindMenuHandler("TrackQuantize", [&] {
        log.push_back("app TrackQuantize");
        return true;
    });
    app.bindMenuHandler("FileNewMidiFile", [&] {
        log.push_back("app FileNewMidiFile");
        return true;
    });
    app.bindMenuHandler("WindowVst", [&] {
        // chosen() is what lets one handler serve the whole item array: during the call it points
        // to the item picked, and its Index tells which. It is null again once the choice has been
        // handled, as checked at the end.
        log.push_back("app WindowVst " + std::to_string(plat::MenuItem::chosen()->Index()));
        return true;
    });
    bar->Child("TrackQuantize")->qaction()->trigger(); // no window: the application's
    MenuWindow w(&log);
    w.MenuBar(bar.get());
    w.Show();
    ASSERT_EQ(plat::Window::front(), &w);
    bar->Child("TrackQuantize")->qaction()->trigger();
    // The window has no handler for this name, so the choice passes on to the application although
    // the window is in front.
    bar->Child("FileNewMidiFile")->qaction()->trigger();
    bar->Child("WindowVst", 2)->qaction()->trigger();
    bar->Child("FileSaveMidiFileAs")->qaction()->trigger(); // bound nowhere: nothing
    // Five triggers so far leave four entries: the unbound "Save as" adds none, and the second
    // TrackQuantize appears once, because the window's handler took it and the application's was
    // not called too.
    EXPECT_EQ(log, (std::vector<std::string>{"app TrackQuantize", "window TrackQuantize", "app FileNewMidiFile",
                                             "app WindowVst 2"}));
    EXPECT_EQ(plat::MenuItem::chosen(), nullptr);
    w.Close();
    bar->Child("TrackQuantize")->qaction()->trigger(); // closed: the application's again
    EXPECT_EQ(log.back(), "app TrackQuantize");
}

// Records, inside the enabling event, what auto-enable has set before it.
struct EnableProbeApp : RecordingApp
{
    // Stays null unless a test sets it; the probe then logs the event without looking at any item.
    plat::MenuBar* bar = nullptr;
    std::vector<bool> newEnabledSeen;
    void Event_EnableMenuItems() override
    {
        RecordingApp::Event_EnableMenuItems();
        if (bar) newEnabledSeen.push_back(bar->Child("FileNewMidiFile")->Enabled());
    }
};

TEST(Menu, EnableMenuItemsRunsBeforeAMenuOpensAfterAutoEnable)
{
    EnableProbeApp app;
    auto bar = makeBar();
    app.bar = bar.get();
    app.bindMenuHandler("FileNewMidiFile", [] { return true; });
    plat::MenuItem* undo = bar->Child("EditUndo");
    // No handler is bound for Undo, so the off state set here must simply survive the opening
    // below.
    undo->Enabled(false);
    plat::Window w;
    w.MenuBar(bar.get());
    w.Show();
    QMenu* file = bar->Child("FileMenu")->qmenu();
    file->popup(QPoint(10, 10)); // the menu opens as from the bar
    // The items were already refreshed when the menu was about to show, so it can be hidden before
    // the checks.
    file->hide();
    ASSERT_EQ(app.log, (std::vector<std::string>{"EnableMenuItems"}));
    EXPECT_EQ(app.newEnabledSeen, (std::vector<bool>{true}));  // auto-enable ran first
    EXPECT_FALSE(bar->Child("FileSaveMidiFileAs")->Enabled()); // no handler anywhere
    EXPECT_FALSE(bar->Child("FileSaveMidiFileAs")->qaction()->isEnabled());
    // Quit is enabled without a bound handler, since its kind has a built-in action: quitting the
    // application.
    EXPECT_TRUE(bar->Child("FileQuit")->Enabled());
    EXPECT_FALSE(undo->Enabled()); // not auto-enabled: the program's own
    // The more telling half: with no handler, auto-enable would have switched Undo off, yet it has
    // to be still on after the next refresh.
    undo->Enabled(true);
    // Emitting Qt's signal directly stands for opening the menu, without showing anything on
    // screen.
    emit bar->Child("EditMenu")->qmenu()->aboutToShow();
    EXPECT_TRUE(undo->Enabled());
    EXPECT_EQ(app.log.size(), 2u);
    emit bar->Child("WindowVSTASIO")->qmenu()->aboutToShow(); // a submenu opens inside its menu: no new event
    EXPECT_EQ(app.log.size(), 2u);
}

TEST(Menu, ShortcutKeyRefreshesTheBarFirst)
{
    EnableProbeApp app;
    auto bar = makeBar();
    plat::Window w;
    w.MenuBar(bar.get());
    w.Show();
    // Qt sends ShortcutOverride to the focused widget before it matches shortcuts. Plain typing
    // must not cause a refresh, so N without a modifier leaves the log empty, while the same key
    // with Control logs one event.
    QKeyEvent plain(QEvent::ShortcutOverride, Qt::Key_N, Qt::NoModifier, "n");
    QApplication::sendEvent(w.content(), &plain);
    EXPECT_TRUE(app.log.empty());
    QKeyEvent withCmd(QEvent::ShortcutOverride, Qt::Key_N, Qt::ControlModifier);
    QApplication::sendEvent(w.content(), &withCmd);
    EXPECT_EQ(app.log, (std::vector<std::string>{"EnableMenuItems"}));
}

// Counts the QMenu widgets of the whole process, including any left by other code, so callers
// compare it with a count taken earlier.
int qmenuCount()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        n += qobject_cast<QMenu*>(w) != nullptr;
    return n;
}

// Opens a top menu of the window's bar with a click on its title; returns the menu shown.
QMenu* clickOpen(plat::Window& w, const std::string& title)
{
    auto* qbar = w.widget()->findChild<QMenuBar*>();
    // Titles are compared as stored, mnemonic sign included, so the caller passes "&Edit" and not
    // "Edit". An unknown title clicks nothing and gives null.
    for (QAction* a : qbar->actions()) {
        if (a->text().toStdString() != title) continue;
        QTest::mouseClick(qbar, Qt::LeftButton, Qt::NoModifier, qbar->actionGeometry(a).center());
        return a->menu();
    }
    return nullptr;
}

// Snapshot of one row as Qt holds it. The defaulted comparison lets whole menus be checked with a
// single EXPECT_EQ on vectors.
struct Shown
{
    std::string text;
    bool separator, enabled, checked, submenu;
    bool operator==(const Shown&) const = default;
};

// Lists hidden actions too, and visibility is not part of the snapshot; a hidden item still takes
// its place in the result and has to be checked separately.
std::vector<Shown> shown(QMenu* m)
{
    std::vector<Shown> out;
    for (QAction* a : m->actions())
        out.push_back(
            {a->text().toStdString(), a->isSeparator(), a->isEnabled(), a->isChecked(), a->menu() != nullptr});
    return out;
}

TEST(Menu, KeysWorkBeforeAnyMenuOpenedWhoseItemsAreMadeWhenItOpens)
{
    RecordingApp app;
    // Taken before the bar is built, so the differences below count just the menus this test
    // creates.
    const int menusBefore = qmenuCount();
    auto bar = makeBar();
    std::vector<std::string> log;
    // The name is captured by value because the loop variable changes with each pass, while the
    // log is shared by reference.
    for (const char* name : {"FileNewMidiFile", "EditCopy", "TrackQuantize", "WindowVst"})
        app.bindMenuHandler(name, [&log, name] {
            log.push_back(name);
            return true;
        });
    plat::Window w;
    w.MenuBar(bar.get());
    w.Show();
    w.widget()->activateWindow();
    // Qt delivers window shortcuts to the active window, so the key clicks below would do nothing
    // before activation has finished.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    // The bar's three menus exist; the submenu, which holds no key, is made when it opens.
    EXPECT_EQ(qmenuCount() - menusBefore, 3);
    // Keys given by the program before any menu opened: the submenu is made on the way to one.
    bar->Child("TrackQuantize")->Shortcut("Cmd+Shift+Q");
    // Giving a key to an item inside the submenu forces that submenu into Qt, otherwise the key
    // could not be matched; the count goes from 3 to 4.
    bar->Child("WindowVst", 1)->Shortcut("Cmd+1");
    EXPECT_EQ(qmenuCount() - menusBefore, 4);
    QTest::keyClick(w.content(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(w.content(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(w.content(), Qt::Key_1, Qt::ControlModifier);
    // The third key belongs to index 1, but the handler logs the shared name, so no index shows
    // here.
    EXPECT_EQ(log, (std::vector<std::string>{"FileNewMidiFile", "TrackQuantize", "WindowVst"}));
    EXPECT_EQ(plat::MenuItem::chosen(), nullptr);
}

TEST(Menu, AMenuOpenedWithTheMouseShowsItsItemsAndTheirChangesMadeBefore)
{
    RecordingApp app;
    app.bindMenuHandler("TrackQuantize", [] { return true; });
    app.bindMenuHandler("WindowVst", [] { return true; });
    auto bar = makeBar();
    plat::Window w;
    w.MenuBar(bar.get());
    w.Show();
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    // Changes before the menus' items exist in the toolkit.
    bar->Child("TrackQuantize")->Text("Track: Quantize notes...");
    // Set on the model alone at this point; the action created on opening has to pick up text and
    // check mark together.
    bar->Child("TrackQuantize")->Checked(true);
    bar->Child("EditCopy")->Visible(false);
    bar->Child("EditMenu")->Insert(1, std::make_unique<plat::MenuItem>("EditRedo", "&Redo", "", false));
    // An item with a key (in the toolkit from the start) that gets sub-items later becomes a submenu.
    bar->Child("EditMenu")->Append(std::make_unique<plat::MenuItem>("EditRecent", "Recent", "Cmd+R"));
    // Gaining a sub-item turns Recent from a plain action into one with a menu, which is why its
    // row is expected with submenu true.
    bar->Child("EditRecent")->Append("song.mid");
    bar->Child("WindowVst", 2)->Text("VST 3: Reverb");
    bar->Child("WindowVst", 3)->Enabled(false);
    // Needed to keep VST 4 disabled: WindowVst has a handler, so auto-enable would switch the item
    // on again when the menu opens.
    bar->Child("WindowVst", 3)->AutoEnable(false);

    QMenu* edit = clickOpen(w, "&Edit");
    ASSERT_NE(edit, nullptr);
    // The popup may take a while to appear, so the test polls for up to 5000 ms instead of
    // checking once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }, 5000));
    // Undo is the program's own (not auto-enabled); Quantize has a handler; Copy has none and no focused field.
    const std::vector<Shown> editItems{{"&Undo", false, true, false, false},
                                       {"&Redo", false, true, false, false},
                                       {"", true, true, false, false},
                                       {"&Copy text", false, false, false, false},
                                       {"Track: Quantize notes...", false, true, true, false},
                                       {"Recent", false, true, false, true}};
    auto seen = shown(edit);
    // Stops the test on a wrong count, since the checks after it index rows directly. Inserting
    // Redo at 1 moved the separator to 2 and Copy to 3.
    ASSERT_EQ(seen.size(), editItems.size());
    EXPECT_EQ(seen, editItems);
    EXPECT_FALSE(edit->actions()[3]->isVisible());
    // The separator is a thin line between the items, not a row of its own with a text.
    EXPECT_LT(edit->actionGeometry(edit->actions()[2]).height() * 2, edit->actionGeometry(edit->actions()[0]).height());
    edit->hide();

    QMenu* window = clickOpen(w, "Window");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 5000));
    ASSERT_EQ(window->actions().size(), 1);
    QAction* subAction = window->actions().front();
    ASSERT_NE(subAction->menu(), nullptr);
    EXPECT_EQ(subAction->text(), "VST / ASIO Panels");
    // The pointer is moved onto the row first, as a user would do, before the click that opens the
    // submenu.
    QTest::mouseMove(window, window->actionGeometry(subAction).center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->actionGeometry(subAction).center());
    QMenu* sub = subAction->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 5000));
    EXPECT_EQ(shown(sub), (std::vector<Shown>{{"VST 1:", false, true, false, false},
                                              {"VST 2:", false, true, false, false},
                                              {"VST 3: Reverb", false, true, false, false},
                                              {"VST 4:", false, false, false, false}}));
    // A change after the menu was made shows at once.
    bar->Child("WindowVst", 0)->Checked(true);
    EXPECT_TRUE(sub->actions()[0]->isChecked());
    window->hide();
}

TEST(Menu, OneModelServesEveryWindow)
{
    RecordingApp app;
    auto bar = makeBar();
    plat::Window a, b, empty;
    // A model without items, unlike no model at all: its window still gets a QMenuBar, just an
    // empty one.
    plat::MenuBar none;
    a.MenuBar(bar.get());
    b.MenuBar(bar.get());
    empty.MenuBar(&none);
    auto* qa = qobject_cast<QMenuBar*>(a.widget()->findChild<QMenuBar*>());
    auto* qb = qobject_cast<QMenuBar*>(b.widget()->findChild<QMenuBar*>());
    auto* qe = qobject_cast<QMenuBar*>(empty.widget()->findChild<QMenuBar*>());
    ASSERT_TRUE(qa && qb && qe);
    EXPECT_EQ(qa->actions().size(), 3);
    EXPECT_EQ(qb->actions().size(), 3);
    EXPECT_TRUE(qe->actions().isEmpty());
    // One change to the shared model has to show in both windows' bars, and so does the menu
    // appended afterwards.
    bar->Child("EditMenu")->Text("Edit!");
    EXPECT_EQ(qa->actions()[1]->text(), "Edit!");
    EXPECT_EQ(qb->actions()[1]->text(), "Edit!");
    bar->Append(std::make_unique<plat::MenuItem>("HelpMenu", "Help "));
    EXPECT_EQ(qa->actions().size(), 4);
    EXPECT_EQ(qb->actions().last()->text(), "Help ");
    EXPECT_EQ(a.MenuBar(), bar.get());
    // Passing null detaches the model and removes the QMenuBar from this window; the model itself
    // belongs to the test and lives on.
    a.MenuBar(nullptr);
    EXPECT_EQ(a.widget()->findChild<QMenuBar*>(), nullptr);
}

TEST(Menu, PopUpMenuReturnsTheChosenItem)
{
    RecordingApp app;
    // A default item outside any bar serves as the root; its children become the rows of the
    // pop-up.
    plat::MenuItem base;
    base.Append("Assign to Function...");
    auto& voice = base.Append("Assign to Voice...");
    base.Append("Cut Action").Enabled(false);
    voice.Checked(true);
    // PopUpAt doesn't return until the menu closes, so the key press has to be scheduled
    // beforehand and runs from the timer while the menu is open. An ASSERT failing in here leaves
    // just the lambda, not the test.
    QTimer::singleShot(20, [&] {
        QMenu* m = base.qmenu();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->isVisible());
        m->setActiveAction(voice.qaction());
        uitest::key(m, Qt::Key_Return);
    });
    plat::MenuItem* chosen = base.PopUpAt(100, 100);
    // The result is the very item that was appended, not a copy, so callers can compare addresses.
    ASSERT_EQ(chosen, &voice);
    EXPECT_EQ(chosen->Text(), "Assign to Voice...");
    QTimer::singleShot(20, [&] { uitest::key(base.qmenu(), Qt::Key_Escape); });
    EXPECT_EQ(base.PopUp(), nullptr); // dismissed
    EXPECT_TRUE(app.log.empty());     // pop-up menus raise no EnableMenuItems
}

TEST(Menu, ContextualMenuOfAControl)
{
    RecordingApp app;
    plat::Window w;
    // With true as third argument the field's widget is a scroll area, which the static_cast below
    // relies on.
    plat::EditField field(&w, "Editor", true);
    field.SetBounds(10, 10, 100, 60);
    std::vector<std::string> log;
    // Called with an empty root item to fill and the click position in the field's coordinates;
    // the menu is shown after it has returned true.
    field.ConstructContextualMenu = [&](plat::MenuItem& base, int x, int y) {
        log.push_back("construct " + std::to_string(x) + "," + std::to_string(y));
        base.Append("Delete");
        base.Append("Edit");
        return true;
    };
    field.ContextualMenuAction = [&](plat::MenuItem& item) {
        log.push_back("action " + item.Text());
        return true;
    };
    w.Show();
    QWidget* viewport = static_cast<QAbstractScrollArea*>(field.widget())->viewport();
    // Scheduled before the event is sent, because sendEvent returns after the menu has closed and
    // the action has run.
    QTimer::singleShot(20, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // Row 1 is the second one, "Edit", hence "action Edit" in the log.
        menu->setActiveAction(menu->actions().at(1));
        uitest::key(menu, Qt::Key_Return);
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 7), viewport->mapToGlobal(QPoint(5, 7)));
    QApplication::sendEvent(viewport, &e);
    // The event carries viewport coordinates, but the handler gets them relative to the field.
    // Mapping the point avoids assuming how wide the frame around the viewport is.
    const QPoint inField = viewport->mapTo(field.widget(), QPoint(5, 7));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "construct " + std::to_string(inField.x()) + "," + std::to_string(inField.y()), "action Edit"}));
}

TEST(Menu, QuitItemWithoutHandlerQuits)
{
    RecordingApp app;
    auto bar = makeBar();
    // Nothing is bound to FileQuit, so the item's Quit kind decides, and the application logs
    // AppClose.
    bar->Child("FileQuit")->qaction()->trigger();
    EXPECT_EQ(app.log, (std::vector<std::string>{"AppClose"}));
}

} // namespace

#include <QClipboard>

namespace {

TEST(Menu, CopyAndPasteItemsServeTheFocusedField)
{
    RecordingApp app;
    auto bar = makeBar();
    bar->Child("EditMenu")->Append(std::make_unique<plat::MenuItem>("EditPaste", "&Paste text", "Cmd+V"));
    plat::Window w;
    plat::EditField from(&w, "txtFrom"), to(&w, "txtThru");
    w.MenuBar(bar.get());
    w.Show();
    w.widget()->activateWindow();
    // Lets the pending activation be handled before the focus is moved to a field.
    QApplication::processEvents();
    from.Text("12");
    from.SetFocus();
    from.SelectAll();
    // Refreshes the items as opening the menu would. No handler is bound for EditCopy, so the
    // focused text field is the sole reason it becomes enabled.
    emit bar->Child("EditMenu")->qmenu()->aboutToShow();
    EXPECT_TRUE(bar->Child("EditCopy")->Enabled()); // a text field has the focus
    bar->Child("EditCopy")->qaction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "12");
    // Paste goes to whichever field has the focus when the item is triggered, so the focus has to
    // move before the trigger.
    to.SetFocus();
    bar->Child("EditPaste")->qaction()->trigger();
    EXPECT_EQ(to.Text(), "12");
    // Takes the focus away from the text fields; the next refresh then finds nothing to serve Copy
    // and disables it.
    w.SetFocus();
    emit bar->Child("EditMenu")->qmenu()->aboutToShow();
    EXPECT_FALSE(bar->Child("EditCopy")->Enabled());
}

} // namespace
