// A window is one module: what its folder registers (core/ViewRegistry.h) is all the program needs to offer it in
// the Window menu of its editions, keep its position in the configuration and open it again at the next start.

#include "app_test_support.h"
#include "core/core_test_support.h"

#include "app/App.h"
#include "arranger/SeqArranger.h"
#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "shell/AppCommands.h"

#include <QFile>

#include <set>

namespace {

using apptest::configurationNaming;

class WindowModuleTest : public coretest::CoreTest
{
  protected:
    // Edition 1's data folder with a configuration whose current window is `window`.
    void install(zel::WindowCode window)
    {
        data_ = homePath_ + "/Documents/Varnolo v12.2/";
        QDir().mkpath(QString::fromStdString(data_));
        QFile f(QString::fromStdString(data_ + "vrn.cfg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string image = configurationNaming(window);
        f.write(image.data(), qint64(image.size()));
    }

    // Starts edition 1 as the program does: the application object, then its handlers, then the start-up.
    void start()
    {
        app_ = std::make_unique<App>(1);
        _ApplicationAddMenuHandlers(*app_);
        app_->Event_Open();
    }

    // Quits as the program does (the configuration is written), and leaves nothing behind for the next start.
    void quit()
    {
        ASSERT_FALSE(app_->Event_CancelClose());
        app_->Event_Close();
        app_.reset();
        zel::destroyAllWindows();
        GlobalStuff::ResetToDefaults();
    }

    std::string data_;
    std::unique_ptr<App> app_;
};

} // namespace

// Each position slot of the configuration file is named by one view, in the file's order, and points at the
// values the view reads and writes.
TEST(ViewKinds, EachGeometrySlotOfTheConfigurationIsNamedByOneView)
{
    using namespace GlobalStuff;
    using W = zel::WindowCode;
    struct Slot
    {
        W view;
        int32_t* top;
        int32_t* left;
        int32_t* width;
        int32_t* height;
    };
    const Slot byFile[] = {
        {W::Sequencer, &SequencerTop, &SequencerLeft, &SequencerWidth, &SequencerHeight},
        {W::Arranger, &SeqArrangerTop, &SeqArrangerLeft, &SeqArrangerWidth, &SeqArrangerHeight},
        {W::EventList, &seqEventListTop, &seqEventListLeft, &seqEventListWidth, &seqEventListHeight},
        {W::PianoRoll, &seqRollTop, &seqRollLeft, &seqRollWidth, &seqRollHeight},
        {W::Staff, &seqStaffTop, &seqStaffLeft, &seqStaffWidth, &seqStaffHeight},
        {W::Karaoke, &SeqKaraokeTop, &SeqKaraokeLeft, &SeqKaraokeWidth, &SeqKaraokeHeight},
        {W::Live, &LiveTop, &LiveLeft, &LiveWidth, &LiveHeight},
        {W::MultiVoices, &MultivoiceDefinitionTop, &MultivoiceDefinitionLeft, &MultivoiceDefinitionWidth,
         &MultivoiceDefinitionHeight},
    };
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        const zel::ViewKind* kind = zel::viewKind(byFile[slot].view);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->geometry.slot, slot);
        EXPECT_EQ(kind->geometry.top, byFile[slot].top);
        EXPECT_EQ(kind->geometry.left, byFile[slot].left);
        EXPECT_EQ(kind->geometry.width, byFile[slot].width);
        EXPECT_EQ(kind->geometry.height, byFile[slot].height);
    }
    int named = 0;
    for (const zel::ViewKind& kind : zel::viewKinds())
        named += kind.geometry.slot >= 0;
    EXPECT_EQ(named, 8) << "no other view names a slot";
}

// Every registered view is shown by at least one Window-menu item of the bar, each item by one view only.
TEST(ViewKinds, EveryViewHasItsOwnWindowMenuItems)
{
    std::set<std::string> items;
    for (const zel::ViewKind& kind : zel::viewKinds()) {
        SCOPED_TRACE(zel::codeOf(kind.code));
        EXPECT_FALSE(kind.windowItems.empty());
        EXPECT_TRUE(kind.existing && kind.instance && kind.show);
        for (const zel::WindowItem& item : kind.windowItems) {
            EXPECT_TRUE(items.insert(item.name).second) << item.name;
            EXPECT_NO_THROW(MenuItemNamed(item.name)) << item.name;
            EXPECT_FALSE(item.editions.empty()) << item.name;
        }
    }
    EXPECT_EQ(zel::viewKinds().size(), 11u);
}

// The arranger, registered through its folder's function: only edition 1 offers it in the Window menu; its item
// opens it, its position is written at the quit and read at the next start, which opens it again.
TEST_F(WindowModuleTest, TheArrangerIsOfferedByEditionOneKeepsItsPositionAndOpensAgainAtTheNextStart)
{
    zel::registerArrangerView();
    const zel::ViewKind* kind = zel::viewKind(zel::WindowCode::Arranger);
    ASSERT_NE(kind, nullptr);
    for (int edition = 1; edition <= 4; ++edition) {
        SCOPED_TRACE(edition);
        GlobalStuff::ApplyEditionMenus(edition);
        EXPECT_EQ(MenuItemNamed("WindowSeqArranger").Visible(), edition == 1);
        EXPECT_EQ(zel::offeredIn(*kind, edition), edition == 1);
    }

    // Stored as the current window, it opens at the start.
    install(zel::WindowCode::Arranger);
    start();
    EXPECT_TRUE(MenuItemNamed("WindowSeqArranger").Visible());
    EXPECT_TRUE(zel::isCurrentWindow(zel::WindowCode::Arranger));
    SeqArranger* arranger = SeqArranger::existing();
    ASSERT_NE(arranger, nullptr);
    EXPECT_TRUE(arranger->Visible());
    EXPECT_TRUE(MenuItemNamed("FileOpenMidiFile").Visible()) << "its File items";
    EXPECT_FALSE(MenuItemNamed("FilePrint").Visible()) << "the staff's item";

    // Moved by the user and closed, it keeps its place; its size is the stored one.
    arranger->Left(40);
    arranger->Top(80);
    EXPECT_TRUE(arranger->Close());
    EXPECT_EQ(SeqArranger::existing(), nullptr);
    EXPECT_EQ(GlobalStuff::SeqArrangerLeft, 40);
    EXPECT_EQ(GlobalStuff::SeqArrangerTop, 80);
    GlobalStuff::SeqArrangerWidth = 650;
    GlobalStuff::SeqArrangerHeight = 320;

    // Chosen from the Window menu: made, current and shown where it was.
    ASSERT_TRUE(app_->handleMenu("WindowSeqArranger"));
    EXPECT_TRUE(zel::isCurrentWindow(zel::WindowCode::Arranger));
    arranger = SeqArranger::existing();
    ASSERT_NE(arranger, nullptr);
    EXPECT_TRUE(arranger->Visible());
    EXPECT_EQ(arranger->Left(), 40);
    EXPECT_EQ(arranger->Width(), 650);
    quit();
    EXPECT_EQ(GlobalStuff::SeqArrangerTop, 50) << "the defaults before the next start";

    start();
    EXPECT_TRUE(zel::isCurrentWindow(zel::WindowCode::Arranger));
    arranger = SeqArranger::existing();
    ASSERT_NE(arranger, nullptr) << "the stored current window opens again";
    EXPECT_TRUE(arranger->Visible());
    EXPECT_EQ(GlobalStuff::SeqArrangerLeft, 40);
    EXPECT_EQ(GlobalStuff::SeqArrangerTop, 80);
    EXPECT_EQ(GlobalStuff::SeqArrangerWidth, 650);
    EXPECT_EQ(GlobalStuff::SeqArrangerHeight, 320);
    EXPECT_EQ(arranger->Left(), 40);
    EXPECT_EQ(arranger->Top(), 80);
    EXPECT_EQ(GlobalStuff::SequencerTop, 50) << "the other windows keep theirs";
    quit();
}
