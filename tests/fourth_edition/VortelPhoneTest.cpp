// The loop and arrangement window: its rows and lists, the exchange with the engine, the generator editors, loop
// editing, the follower thread and the menu items.

#include "core/core_test_support.h"

#include "app/App.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "core/ViewRegistry.h"
#include "engine/ManualClock.h"
#include "engine/play/Clock.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "event_list/SeqEventList.h"
#include "fourth_edition/CVorPlay.h"
#include "fourth_edition/VorEditInstr.h"
#include "fourth_edition/VorEditPerc.h"
#include "fourth_edition/VortelPhone.h"
#include "instruments/Instruments.h"
#include "patch_chooser/PatchName.h"
#include "platform/Application.h"
#include "platform/Control.h"
#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/Picture.h"
#include "platform/System.h"
#include "platform/WindowGrab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class VortelPhoneTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        app_ = std::make_unique<App>(2);
        ObjectsInit(2);
        SmfInit(0);
        SmfInit(96);
        app_->VorPlay = std::make_unique<CVorPlay>();
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::VortelPhone);
    }
    void TearDown() override
    {
        VorPlayStop();
        EXPECT_TRUE(runUntil([this] { return app_->VorPlay->State() == plat::Thread::NotRunning; }))
            << "the arrangement's follower did not end";
        TestCaptureClose();
        app_.reset();
        CoreTest::TearDown();
    }

    // Turns the event loop until done() holds; ms only guards against a hang, generous for a loaded machine.
    template <class F> static bool runUntil(F done, int ms = 60000)
    {
        const double end = plat::Microseconds() + ms * 1000.0;
        while (!done()) {
            if (plat::Microseconds() > end) return false;
            plat::DoEvents(2);
        }
        return true;
    }

    // Loops in sequence 96: a drum loop (channel 10), a bass loop (channel 11) and a piano loop (channel 1).
    static void loops()
    {
        auto add = [](int32_t tick, int32_t status, int32_t v1, int32_t v2, const char* text = "") {
            EXPECT_GE(SmfAddEventNoPointer(96, tick, status, v1, v2, 0, text), 100);
        };
        add(0, 6, 0, 0, "Rock");
        add(0, 0xC9, 0, 0);
        add(0, 0x99, 36, 100);
        add(1920, 6, 0, 0, "Walking");
        add(1920, 0xCA, 33, 0);
        add(1920, 0xBA, 7, 99);
        add(1920, 0x9A, 36, 90);
        add(3840, 6, 0, 0, "Keys");
        add(3840, 0xC0, 5, 0);
        add(3840, 0x90, 60, 80);
    }

    VortelPhone& window()
    {
        VortelPhone& w = VortelPhone::instance();
        w.Show();
        QApplication::processEvents();
        return w;
    }

    static std::vector<std::string> items(const PopUpMenuTq& pop)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < pop.ListCount(); ++i)
            out.push_back(pop.List(i));
        return out;
    }

    static int32_t itemWithTag(const PopUpMenuTq& pop, int32_t tag)
    {
        for (int32_t i = 0; i < pop.ListCount(); ++i)
            if (VortelPhone::TagOf(pop, i) == tag) return i;
        return -1;
    }

    // Runs `act` once the modal window is up, then shows it modally.
    template <class W> static void whileModal(W& w, std::function<void(W&)> act)
    {
        QTimer::singleShot(0, [&w, act] { act(w); });
        w.ShowModal();
    }

    static std::string arrangementText(int32_t* tempo = nullptr, int32_t* beats = nullptr)
    {
        char text[2048] = {};
        int32_t t = 0, b = 0, k = 0;
        VorGetArrangement(text, &t, &b, &k);
        if (tempo) *tempo = t;
        if (beats) *beats = b;
        return text;
    }

    std::unique_ptr<App> app_;
};

TEST_F(VortelPhoneTest, OpensWithSixteenChannelRowsAndEightPercussionRows)
{
    VorActivateMidiLoop(5, 0); // a loop the loops file does not hold (there is none)
    VorActivateMidiLoop(6, 100001);
    VortelPhone& w = window();
    for (int32_t r = 0; r < 16; ++r) {
        SCOPED_TRACE(r);
        ASSERT_NE(w.popChannelInstrument(r), nullptr);
        EXPECT_EQ(w.popChannelInstrument(r)->Top(), 131 + 24 * r);
        EXPECT_EQ(w.txtChannel(r)->Text(), r == 9 ? "drums" : r == 10 ? "bass" : std::to_string(r + 1));
        // Opening shows the arrangement the engine holds (the configuration brings it back), changing nothing.
        EXPECT_EQ(w.btnEdit(r)->Visible(), r == 6);
        EXPECT_EQ(w.sliderVolume(r)->Value(), 80);
        if (r == 6)
            EXPECT_EQ(VortelPhone::SelectedTag(*w.popChannelInstrument(r)), 100001);
        else
            EXPECT_EQ(w.popChannelInstrument(r)->ListIndex(), 0);
        if (r > 0) EXPECT_EQ(w.chkMute(r)->Top(), w.popChannelInstrument(r)->Top());
        EXPECT_EQ(VorGetChannelIdent(r), r == 5 ? 0 : r == 6 ? 100001 : -1);
    }
    for (int32_t s = 0; s < 8; ++s) {
        EXPECT_EQ(w.popPercussion(s)->Top(), 240 + 24 * s);
        EXPECT_FALSE(w.btnEditPercussion(s)->Visible());
    }
    EXPECT_EQ(w.Title(), "Vortelan");
    // Resizable, with close and minimise buttons but no maximise button.
    EXPECT_TRUE(w.Resizable());
    EXPECT_FALSE(w.MaximizeBox());
    EXPECT_FALSE(w.widget()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w.widget()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    // The auto-conductor is on: the fields it rewrites are not for typing until it is switched off.
    EXPECT_TRUE(w.chkAuto.Value());
    EXPECT_FALSE(w.txtTempo.Enabled());
    EXPECT_FALSE(w.popBeats.Enabled());
    EXPECT_FALSE(w.popTicks.Enabled());
    EXPECT_FALSE(w.txtChordsSequence.Enabled());
    EXPECT_EQ(w.txtTempo.Text(), "120");
    EXPECT_EQ(w.popBeats.Text(), "4");
    EXPECT_EQ(w.popTicks.Text(), "4");
    EXPECT_EQ(w.sliderGeneratorLoops.Value(), 50);
    EXPECT_FALSE(w.lstSort.Visible());
}

TEST_F(VortelPhoneTest, RowsOfferTheLoopsAndGeneratorsOfTheirKind)
{
    loops();
    VorAddInstrument(2, 0, 0, 4, 1, 60, 80, 1, 2, 3, 90, 90); // a melody generator: no row lists it
    VortelPhone& w = window();
    const std::vector<std::string> drums = items(*w.popChannelInstrument(9));
    EXPECT_EQ(drums, (std::vector<std::string>{"None", "drums   {Rock}"}));
    const std::vector<std::string> bass = items(*w.popChannelInstrument(10));
    ASSERT_GE(bass.size(), 3u);
    EXPECT_NE(bass[1].find("{bass,"), std::string::npos); // generators first
    EXPECT_NE(bass.back().find(": Walking"), std::string::npos);
    EXPECT_EQ(bass.back().substr(0, 4), "033 ");
    const std::vector<std::string> keys = items(*w.popChannelInstrument(0));
    EXPECT_EQ(keys.back().substr(0, 4), "005 ");
    EXPECT_NE(keys.back().find(": Keys"), std::string::npos);
    for (const std::string& text : keys) {
        EXPECT_EQ(text.find("{bass,"), std::string::npos);
        EXPECT_EQ(text.find("{mel,"), std::string::npos);
        EXPECT_EQ(text.find("drums   {"), std::string::npos);
    }
    // A generator's text: program, instrument, type word, frequencies, range, volume, velocity.
    const int32_t id = VorAddInstrument(7, 0, 0, 2, 2, 48, 72, 8, 4, 0, 90, 91);
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::EventList);
    w.Event_Activate();
    const int32_t item = itemWithTag(*w.popChannelInstrument(3), 100000 + id);
    ASSERT_GE(item, 0);
    EXPECT_NE(w.popChannelInstrument(3)->List(item).find(": {arp,und,840,"), std::string::npos);
    EXPECT_EQ(w.popChannelInstrument(3)->List(item).substr(0, 4), "007 ");
    EXPECT_EQ(item, itemWithTag(*w.popChannelInstrument(0), 100000 + id));
    EXPECT_EQ(itemWithTag(*w.popChannelInstrument(9), 100000 + id), -1);
    // Percussion rows: None, then every definition, sorted by text.
    const std::vector<std::string> perc = items(*w.popPercussion(0));
    ASSERT_GE(perc.size(), 2u);
    EXPECT_EQ(perc[0], "None");
    EXPECT_TRUE(std::is_sorted(perc.begin() + 1, perc.end()));
    EXPECT_EQ(items(*w.popPercussion(7)), perc);
}

TEST_F(VortelPhoneTest, ChoosingALoopOrGeneratorTellsTheEngine)
{
    loops();
    VortelPhone& w = window();
    PopUpMenuTq& bassRow = *w.popChannelInstrument(10);
    const int32_t loopItem = itemWithTag(bassRow, 1); // "Walking", loop index 1
    ASSERT_GT(loopItem, 0);
    bassRow.ListIndex(loopItem);
    EXPECT_EQ(VorGetChannelIdent(10), 1);
    EXPECT_TRUE(w.btnEdit(10)->Visible());
    EXPECT_EQ(w.sliderVolume(10)->Value(), 99); // the loop's own volume
    bassRow.ListIndex(1);                       // a bass generator
    EXPECT_GE(VorGetChannelIdent(10), 100000);
    EXPECT_TRUE(w.btnEdit(10)->Visible());
    bassRow.ListIndex(0);
    EXPECT_EQ(VorGetChannelIdent(10), -1);
    EXPECT_FALSE(w.btnEdit(10)->Visible());
    EXPECT_EQ(w.sliderVolume(10)->Value(), 99); // None leaves the slider
    // The window's own selections send nothing.
    VorActivateMidiLoop(2, 2);
    w.ShowInstruments();
    EXPECT_EQ(VortelPhone::SelectedTag(*w.popChannelInstrument(2)), 2);
    EXPECT_FALSE(w.btnEdit(2)->Visible());
    // Percussion.
    w.popPercussion(4)->ListIndex(1);
    const int32_t tag = VortelPhone::SelectedTag(*w.popPercussion(4));
    int32_t slotTag = -2, v = 0;
    VorGetSlotPerc(4, &slotTag, &v, &v, &v, &v, &v);
    EXPECT_EQ(slotTag, tag);
    EXPECT_TRUE(w.btnEditPercussion(4)->Visible());
}

TEST_F(VortelPhoneTest, ArrangementBarGoesToTheEngine)
{
    VortelPhone& w = window();
    w.chkAuto.Value(false); // the first click unchecks: the fields are for typing
    EXPECT_TRUE(w.txtTempo.Enabled());
    w.txtTempo.Text("96 bpm");
    w.txtChordsSequence.Text("C Am F G");
    EXPECT_TRUE(w.txtChordsSequence.KeyDown(std::string(1, char(13)))); // Return is taken
    EXPECT_EQ(w.txtChordsSequence.Text(), "C Am F G");
    int32_t tempo = 0, beats = 0;
    EXPECT_EQ(arrangementText(&tempo, &beats), "C Am F G");
    EXPECT_EQ(tempo, 96);
    EXPECT_FALSE(w.txtTempo.KeyDown("a"));
    w.popBeats.ListIndex(5);
    arrangementText(&tempo, &beats);
    EXPECT_EQ(beats, 7);
    w.popBeats.ListIndex(0);
    arrangementText(&tempo, &beats);
    EXPECT_EQ(beats, 2);
    w.chkAuto.Value(true); // checked: the fields belong to the auto-conductor
    EXPECT_FALSE(w.txtTempo.Enabled());
    EXPECT_FALSE(w.popBeats.Enabled());
    EXPECT_FALSE(w.txtChordsSequence.Enabled());
}

TEST_F(VortelPhoneTest, TheTempoFieldShowsTheTempoTheArrangementPlays)
{
    struct Case
    {
        const char* typed;
        bool byReturn; // else the field is left with Tab
        const char* shown;
    };
    VortelPhone& w = window();
    w.widget()->activateWindow();
    ASSERT_TRUE(runUntil([&] { return QApplication::activeWindow() == w.widget()->window(); }));
    w.chkAuto.Value(false);
    for (const Case& c : {Case{"abc", true, "20"}, Case{"999999", true, "999"}, Case{"5", false, "20"},
                          Case{"1500", false, "999"}, Case{"132", true, "132"}}) {
        SCOPED_TRACE(c.typed);
        w.txtTempo.SetFocus();
        QWidget* field = w.txtTempo.widget();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, c.byReturn ? Qt::Key_Return : Qt::Key_Tab);
        QApplication::processEvents();
        int32_t tempo = 0;
        arrangementText(&tempo);
        EXPECT_EQ(std::to_string(tempo), c.shown);
        EXPECT_EQ(w.txtTempo.Text(), c.shown);
    }
}

TEST_F(VortelPhoneTest, RightClickOnAMuteBoxSolos)
{
    VortelPhone& w = window();
    plat::IsContextualClick(true);
    EXPECT_TRUE(w.chkMute(3)->MouseDown(5, 5));
    for (int32_t r = 0; r < 16; ++r)
        EXPECT_EQ(w.chkMute(r)->Value(), r != 3) << r;
    EXPECT_TRUE(w.chkMute(3)->MouseDown(5, 5)); // again: every channel sounds
    for (int32_t r = 0; r < 16; ++r)
        EXPECT_FALSE(w.chkMute(r)->Value()) << r;
    plat::IsContextualClick(false);
    EXPECT_FALSE(w.chkMute(3)->MouseDown(5, 5)); // a left click is the box's own
}

TEST_F(VortelPhoneTest, PercussionEditorChangesLiveAndCancelRestores)
{
    VortelPhone& w = window();
    w.popPercussion(2)->ListIndex(1);
    const int32_t tag = VortelPhone::SelectedTag(*w.popPercussion(2));
    int32_t t = 0, drum = 0, bar = 0, beat = 0, tick = 0, vel = 0;
    VorGetSlotPerc(2, &t, &drum, &bar, &beat, &tick, &vel);
    const int32_t drumBefore = drum, beatBefore = beat;
    QTimer::singleShot(0, [beatBefore] {
        VorEditPerc& e = *VorEditPerc::existing();
        e.Event_Activate(); // as the window system activates it
        EXPECT_EQ(e.Slot, 2);
        e.popBeatFrequency.ListIndex(beatBefore == 8 ? 7 : 8);
        int32_t t2 = 0, d2 = 0, b2 = 0, be2 = 0, ti2 = 0, v2 = 0;
        VorGetSlotPerc(2, &t2, &d2, &b2, &be2, &ti2, &v2);
        EXPECT_NE(be2, beatBefore); // at once
        e.txtVelocity.Text("300");
        EXPECT_TRUE(e.txtVelocity.KeyDown(std::string(1, char(13))));
        EXPECT_EQ(e.txtVelocity.Text(), "127");
        VorGetSlotPerc(2, &t2, &d2, &b2, &be2, &ti2, &v2);
        EXPECT_EQ(v2, 127);
        e.btnCancel.Push();
    });
    w.btnEditPercussion(2)->Push();
    VorGetSlotPerc(2, &t, &drum, &bar, &beat, &tick, &vel);
    EXPECT_EQ(t, tag);
    EXPECT_EQ(drum, drumBefore);
    EXPECT_EQ(beat, beatBefore);
    EXPECT_EQ(VortelPhone::SelectedTag(*w.popPercussion(2)), tag);
}

TEST_F(VortelPhoneTest, NewPercussionAddsADefinition)
{
    VortelPhone& w = window();
    const int32_t before = w.popPercussion(0)->ListCount();
    QTimer::singleShot(0, [] {
        VorEditPerc& e = *VorEditPerc::existing();
        e.Event_Activate();          // as the window system activates it
        e.popDrumNote.ListIndex(99); // a key without a drum name
        EXPECT_EQ(e.popDrumNote.Text(), "99 ");
        e.btnOK.Push();
    });
    w.btnNewPercussion.Push();
    EXPECT_EQ(w.popPercussion(0)->ListCount(), before + 1);
    int32_t t = -1, drum = 0, v = 0;
    VorGetSlotPerc(0, &t, &drum, &v, &v, &v, &v);
    EXPECT_GE(t, 0);
    EXPECT_EQ(drum, 99);
    EXPECT_EQ(VortelPhone::SelectedTag(*w.popPercussion(0)), t);
    EXPECT_TRUE(w.btnEditPercussion(0)->Visible());
    // Cancel takes a new one away again.
    QTimer::singleShot(0, [] { VorEditPerc::existing()->btnCancel.Push(); });
    w.btnNewPercussion.Push();
    EXPECT_EQ(w.popPercussion(0)->ListCount(), before + 1);
    VorGetSlotPerc(1, &t, &drum, &v, &v, &v, &v);
    EXPECT_LT(t, 0);
    EXPECT_FALSE(w.btnEditPercussion(1)->Visible());
}

TEST_F(VortelPhoneTest, NoteGeneratorEditorChecksAndCommits)
{
    VortelPhone& w = window();
    PopUpMenuTq& row = *w.popChannelInstrument(0);
    row.ListIndex(1);
    const int32_t tag = VortelPhone::SelectedTag(row);
    ASSERT_GE(tag, 100000);
    int32_t v[12];
    auto read = [&v] {
        VorGetChannelInstr(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
    };
    read();
    const std::vector<int32_t> before(v, v + 12);
    QTimer::singleShot(0, [&] {
        VorEditInstr& e = *VorEditInstr::existing();
        e.Event_Activate(); // as the window system activates it
        EXPECT_EQ(e.popLowestNote.ListCount(), 128);
        e.popLowestNote.ListIndex(100); // above the highest: the highest follows
        EXPECT_EQ(e.popHighestNote.ListIndex(), 100);
        read();
        EXPECT_EQ(v[5], 100);
        EXPECT_EQ(v[6], 100);
        e.txtVolume.Text("300");
        e.txtVolume.KeyDown(std::string(1, char(13)));
        EXPECT_EQ(e.txtVolume.Text(), "127");
        read();
        EXPECT_EQ(v[10], 127);
        e.txtVelocity.Text("abc");
        e.txtVelocity.LostFocus();
        read();
        EXPECT_EQ(v[11], 0);
        e.btnCancel.Push();
    });
    w.btnEdit(0)->Push();
    read();
    EXPECT_EQ(std::vector<int32_t>(v, v + 12), before);
    // An edit that stays: the row lists the generator with its new text.
    QTimer::singleShot(0, [] {
        VorEditInstr& e = *VorEditInstr::existing();
        e.Event_Activate(); // as the window system activates it
        e.popTickFrequency.ListIndex(7);
        e.btnOK.Push();
    });
    w.btnEdit(0)->Push();
    EXPECT_EQ(VortelPhone::SelectedTag(row), tag);
    EXPECT_NE(row.List(row.ListIndex()).find(std::to_string(before[7]) + std::to_string(before[8]) + "7,"),
              std::string::npos);
    // Delete: the channel has no generator, the lists no longer hold it.
    QTimer::singleShot(0, [] { VorEditInstr::existing()->btnDelete.Push(); });
    w.btnEdit(0)->Push();
    EXPECT_EQ(VorGetChannelIdent(0), -1);
    EXPECT_EQ(row.ListIndex(), 0);
    EXPECT_EQ(itemWithTag(*w.popChannelInstrument(1), tag), -1);
    EXPECT_FALSE(w.btnEdit(0)->Visible());
}

// The editor names the generator's instrument at its own text size, whole in its box.
TEST_F(VortelPhoneTest, TheGeneratorEditorShowsTheInstrumentNameAtItsTextSizeAndWhole)
{
    const std::string ins = homePath_ + "/names.ins";
    std::ofstream(ins) << ".Patch Names\n\n[Set]\n0=Acoustic Grand Piano\n\n.Instrument Definitions\n\nPatch[0]=Set\n";
    GlobalStuff::LoadIns(plat::FolderItem::FromPath(ins));
    VortelPhone& w = window();
    w.popChannelInstrument(0)->ListIndex(1);
    bool checked = false;
    QTimer::singleShot(0, [&checked] {
        VorEditInstr& e = *VorEditInstr::existing();
        e.Event_Activate(); // as the window system activates it
        for (plat::EditField* f : {&e.txtPatch, &e.txtMsb, &e.txtLsb})
            f->Text("0");
        e.txtPatch.KeyDown(std::string(1, char(13)));
        EXPECT_TRUE(plat::WaitUntilPainted(e, 10000));
        EXPECT_EQ(e.lblVoice.Text(), "Acoustic Grand Piano");
        EXPECT_EQ(e.lblVoice.TextSize(), e.StaticText5.TextSize()) << "as the dialog's labels";
        for (const plat::CutText& cut : plat::CutTexts(e))
            ADD_FAILURE() << cut.control << ": \"" << cut.text << "\" takes " << cut.needed << " px in "
                          << cut.available;
        checked = true;
        e.btnCancel.Push();
    });
    w.btnEdit(0)->Push();
    EXPECT_TRUE(checked);
}

// The channel numbers and the captions beside the record and auto boxes stand centred on their row's control, as
// the window draws them.
TEST_F(VortelPhoneTest, TheChannelNumbersAndCaptionsStandCentredOnTheirRows)
{
    VortelPhone& w = window();
    ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
    const std::shared_ptr<plat::Picture> picture = plat::GrabWindow(w);
    ASSERT_TRUE(picture);
    const QPoint content = w.content()->mapTo(w.widget(), QPoint(0, 0));
    // The middle of the rows the label's white text inks.
    const auto inkMiddle = [&](const plat::StaticText& label) {
        int first = -1, last = -1;
        for (int y = label.Top(); y < label.Top() + label.Height(); ++y)
            for (int x = label.Left(); x < label.Left() + label.Width(); ++x) {
                const plat::Color c = picture->Pixel(x + content.x(), y + content.y());
                if (c.r < 180 || c.g < 180 || c.b < 180) continue;
                if (first < 0) first = y;
                last = y;
                break;
            }
        return first < 0 ? -1000.0 : (first + last) / 2.0;
    };
    std::vector<std::pair<const plat::StaticText*, const plat::Control*>> rows = {{&w.StaticText16, &w.chkRecord},
                                                                                  {&w.StaticText17, &w.chkAuto}};
    for (int r = 0; r < 16; ++r)
        rows.emplace_back(w.txtChannel(r), w.popChannelInstrument(r));
    for (const auto& [label, control] : rows) {
        SCOPED_TRACE(label->Text());
        EXPECT_NEAR(inkMiddle(*label), control->Top() + (control->Height() - 1) / 2.0, 1.5);
    }
}

TEST_F(VortelPhoneTest, NewNoteGeneratorIsAddedOnOK)
{
    VortelPhone& w = window();
    const int32_t before = w.popChannelInstrument(0)->ListCount();
    QTimer::singleShot(0, [] {
        VorEditInstr& e = *VorEditInstr::existing();
        e.Event_Activate(); // as the window system activates it
        EXPECT_EQ(e.popLowestNote.ListIndex(), 36);
        EXPECT_EQ(e.popHighestNote.ListIndex(), 72);
        EXPECT_EQ(e.popType.ListIndex(), 1);
        e.txtPatch.Text("24");
        e.popSubtype.ListIndex(2);
        EXPECT_EQ(VorGetChannelIdent(0), -1); // nothing is sent before OK
        e.btnOK.Push();
    });
    w.btnNewNoteGenerator.Push();
    EXPECT_EQ(w.popChannelInstrument(0)->ListCount(), before + 1);
    bool found = false;
    for (const std::string& text : items(*w.popChannelInstrument(0)))
        found = found || (text.substr(0, 4) == "024 " && text.find("{arp,sin,050,") != std::string::npos);
    EXPECT_TRUE(found);
}

TEST_F(VortelPhoneTest, LoopEditingAndTheWayBack)
{
    loops();
    GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(homePath_ + "/song.mid");
    GlobalStuff::OpenedMidiLoops = plat::FolderItem::FromPath(homePath_ + "/midiloops.mid");
    VortelPhone& w = window();
    PopUpMenuTq& row = *w.popChannelInstrument(0);
    row.ListIndex(itemWithTag(row, 2)); // "Keys" on channel 1 of the loops, from tick 3840
    w.btnEdit(0)->Push();
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 96);
    EXPECT_EQ(GlobalStuff::CurrentWindow, zel::codeOf(zel::WindowCode::EventList));
    ASSERT_TRUE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), homePath_ + "/midiloops.mid");
    SeqEventList* list = SeqEventList::existing();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->EventList.SelectedChannel, 1);
    EXPECT_EQ(list->EventList.FirstRowTicks, 3840);
    EXPECT_EQ(list->popIncludeChannels.ListIndex(), 1);
    EXPECT_TRUE(VortelPhone::LoopEditing());
    // Back in the loop window through the Window menu, which makes the view current first, and with a new
    // instance of the window: the song's reference again, the sequence views closed.
    w.Close();
    QApplication::processEvents();
    GlobalStuff::SetWindow(zel::WindowCode::VortelPhone);
    VortelPhone& again = window();
    again.Event_Activate();
    EXPECT_FALSE(VortelPhone::LoopEditing());
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    EXPECT_EQ(GlobalStuff::CurrentWindow, zel::codeOf(zel::WindowCode::VortelPhone));
    ASSERT_TRUE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), homePath_ + "/song.mid");
    ASSERT_TRUE(GlobalStuff::OpenedMidiLoops.has_value());
    EXPECT_EQ(GlobalStuff::OpenedMidiLoops->AbsolutePath(), homePath_ + "/midiloops.mid");
    EXPECT_EQ(SeqEventList::existing(), nullptr);
}

TEST_F(VortelPhoneTest, QuittingWhileALoopIsEditedSavesTheSongAsItself)
{
    loops();
    const std::string song = homePath_ + "/song.mid", loopsFile = homePath_ + "/midiloops.mid";
    GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(song);
    GlobalStuff::OpenedMidiLoops = plat::FolderItem::FromPath(loopsFile);
    ASSERT_GE(SmfAddEventNoPointer(0, 0, 0x90, 64, 100, 240, ""), 100);
    SmfSetDirty(0);
    VortelPhone& w = window();
    PopUpMenuTq& row = *w.popChannelInstrument(0);
    row.ListIndex(itemWithTag(row, 2));
    w.btnEdit(0)->Push();
    ASSERT_TRUE(VortelPhone::LoopEditing());

    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectSaveFile(song);
    EXPECT_FALSE(app_->Event_CancelClose());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].suggestedName, "song.mid");
    EXPECT_FALSE(VortelPhone::LoopEditing());
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    EXPECT_FALSE(std::filesystem::exists(loopsFile));
    // The saved file is the song (its note), not the loops.
    std::ifstream in(song, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SmfInit(0);
    ASSERT_GE(SmfLoad(0, bytes.data(), int32_t(bytes.size())), 0);
    int32_t notes = 0;
    for (int32_t id = SmfGetNextEventId(0, 0); id > 0; id = SmfGetNextEventId(0, id))
        notes += (SmfGetEventStatus(0, id) & 0xF0) == 0x90;
    EXPECT_EQ(notes, 1);
    plat::DialogScript::reset();
}

TEST_F(VortelPhoneTest, FollowerCopiesTheArrangementAndBoldsThePlayedPart)
{
    TestCaptureOpen();
    VortelPhone& w = window();
    w.txtChordsSequence.Text("");
    w.chkAuto.Value(false);
    w.txtTempo.Text("600");
    w.txtChordsSequence.Text("C G");
    w.popBeats.ListIndex(2);
    w.chkAuto.Value(true); // sends the arrangement with the conductor on: its first round plays "C G"
    w.btnPlay.Push();
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    ASSERT_TRUE(runUntil([&] { return w.txtChordsSequence.BoldAt(2); })); // the second bar
    EXPECT_TRUE(w.txtChordsSequence.BoldAt(0));
    EXPECT_EQ(w.txtTempo.Text(), "600");
    EXPECT_EQ(w.txtChordsSequence.SelLength(), 0);
    w.btnPlay.Push();
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    ASSERT_TRUE(runUntil([this] { return app_->VorPlay->State() == plat::Thread::NotRunning; }));
    EXPECT_FALSE(w.txtChordsSequence.BoldAt(0)); // all plain at the end
}

TEST_F(VortelPhoneTest, TypingChordsWhileItPlaysKeepsTheCursorWhereTheUserPutIt)
{
    TestCaptureOpen();
    VortelPhone& w = window();
    w.chkAuto.Value(false);
    w.txtTempo.Text("600");
    w.txtChordsSequence.Text("C G");
    w.txtChordsSequence.LostFocus();
    w.popBeats.ListIndex(2);
    w.btnPlay.Push();
    ASSERT_TRUE(runUntil([&] { return w.txtChordsSequence.BoldAt(0); }));
    // The cursor at the end, then the follower marks the second bar.
    w.txtChordsSequence.SetFocus();
    w.txtChordsSequence.SelStart(3);
    ASSERT_TRUE(runUntil([&] { return w.txtChordsSequence.BoldAt(2); }));
    EXPECT_EQ(w.txtChordsSequence.SelStart(), 3);
    EXPECT_EQ(w.txtChordsSequence.SelLength(), 0);
    // Keys typed through the field's own events land at the cursor, also while the marking goes on.
    const std::string typed = " Am F";
    for (char c : typed) {
        const Qt::Key key = c == ' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (std::toupper(c) - 'A'));
        QKeyEvent press(QEvent::KeyPress, key, std::isupper(c) ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(w.txtChordsSequence.widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(w.txtChordsSequence.widget(), &release);
        plat::DoEvents(5);
    }
    // Until the loop's return to its start has been marked.
    ASSERT_TRUE(runUntil([&] { return !w.txtChordsSequence.BoldAt(2); }));
    EXPECT_EQ(w.txtChordsSequence.Text(), "C G Am F");
    EXPECT_EQ(w.txtChordsSequence.SelStart(), int(3 + typed.size()));
}

namespace {

// What the follower shows of the arrangement: the chord sequence with its bold part, the tempo and the metre.
struct FollowerShows
{
    std::string chords;
    std::vector<bool> bold;
    std::string tempo;
    int32_t beats = 0, ticks = 0;
    bool operator==(const FollowerShows&) const = default;
};

FollowerShows followerShows(VortelPhone& w)
{
    FollowerShows s{w.txtChordsSequence.Text(), {}, w.txtTempo.Text(), w.popBeats.ListIndex(), w.popTicks.ListIndex()};
    for (int i = 0; i < w.txtChordsSequence.Length(); ++i)
        s.bold.push_back(w.txtChordsSequence.BoldAt(i));
    return s;
}

} // namespace

TEST_F(VortelPhoneTest, TheFollowerShowsNoChangeBeforeTheTickItRestsUntil)
{
    TestCaptureOpen();
    VortelPhone& w = window();
    w.chkAuto.Value(false);
    w.txtTempo.Text("600");
    w.txtChordsSequence.Text("C G,Am F");
    w.popBeats.ListIndex(0); // two beats a bar
    w.chkAuto.Value(true);   // the conductor chooses the second round's chords and tempo
    // The play clock moves by hand, by less than a tick at the fastest tempo of the play (600 bpm, 480 a beat), so
    // that every tick is looked at.
    tqtest::ManualClock clock{tq::steadyNowNs()};
    struct Restore
    {
        ~Restore()
        {
            VorPlayStop();
            tq::setPlayClock(nullptr);
        }
    } restore;
    tq::setPlayClock(&clock);
    ASSERT_EQ(VorPlayStart(), 0);
    constexpr tq::Nanos kStep = 200'000;
    constexpr int32_t kBar = 2 * 480, kEnd = 5 * kBar;
    CVorPlay& follower = *app_->VorPlay;
    ASSERT_TRUE(follower.FollowStep(w));
    FollowerShows shown = followerShows(w);
    EXPECT_EQ(shown.chords, "C G,Am F");
    int32_t told = follower.NextChangeTick();
    std::vector<int32_t> reached, changedAt;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60); // a play that stopped short
    for (;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), guard) << "the play did not reach tick " << kEnd << " within 60 s";
        clock.advanceTo(clock.now() + kStep);
        const int32_t tick = GetSeqPlayTime() / 1000;
        if (tick >= kEnd) break;
        ASSERT_TRUE(follower.FollowStep(w));
        const FollowerShows now = followerShows(w);
        if (now != shown) {
            changedAt.push_back(tick);
            EXPECT_GE(tick, told) << "changed before tick " << told;
        }
        if (tick >= told) reached.push_back(told);
        told = follower.NextChangeTick();
        ASSERT_GT(told, tick);
        shown = now;
    }
    // Each bar line changes what is shown (the bold part moves, or the next round begins), at that very tick.
    EXPECT_EQ(reached, (std::vector<int32_t>{kBar, 2 * kBar, 3 * kBar, 4 * kBar}));
    EXPECT_EQ(changedAt, reached);
    EXPECT_NE(shown.chords, "C G,Am F");
    EXPECT_NE(shown.tempo, "600");
}

TEST_F(VortelPhoneTest, StoppingOrSettingTheArrangementEndsTheFollowersRest)
{
    TestCaptureOpen();
    VortelPhone& w = window();
    w.txtTempo.Text("20"); // a bar of 12 s: the follower rests its longest between looks
    w.txtChordsSequence.Text("C G");
    w.txtChordsSequence.LostFocus();
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"the auto box", [&] { w.chkAuto.Value(!w.chkAuto.Value()); }},
        {"Stop", [&] { w.btnPlay.Push(); }},
    };
    w.btnPlay.Push();
    ASSERT_EQ(w.btnPlay.Caption(), "Stop");
    ASSERT_TRUE(runUntil([&] { return w.txtChordsSequence.BoldAt(0); }));
    for (const auto& [name, act] : actions) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(runUntil([this] { return app_->VorPlay->State() == plat::Thread::Sleeping; }));
        act();
        EXPECT_EQ(app_->VorPlay->State(), plat::Thread::Running);
    }
    ASSERT_TRUE(runUntil([this] { return app_->VorPlay->State() == plat::Thread::NotRunning; }));
    EXPECT_FALSE(w.txtChordsSequence.BoldAt(0));

    // A stop that does not come from the window: the follower's rest ends at once all the same.
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"a stop from elsewhere", [] { GlobalStuff::StopPlayingAndWait(); }},
        {"the engine stopped straight", [] { VorPlayStop(); }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        if (w.btnPlay.Caption() == "Stop") w.btnPlay.Push();
        w.btnPlay.Push();
        ASSERT_TRUE(runUntil([&] { return w.txtChordsSequence.BoldAt(0); }));
        ASSERT_TRUE(runUntil([this] { return app_->VorPlay->State() == plat::Thread::Sleeping; }));
        stop();
        EXPECT_EQ(app_->VorPlay->State(), plat::Thread::Running);
        ASSERT_TRUE(runUntil([this] { return app_->VorPlay->State() == plat::Thread::NotRunning; }));
        EXPECT_FALSE(w.txtChordsSequence.BoldAt(0));
    }
}

TEST_F(VortelPhoneTest, FollowerNeverMakesAClosedWindowAgain)
{
    TestCaptureOpen();
    VortelPhone& w = window();
    w.btnPlay.Push();
    ASSERT_NE(app_->VorPlay->State(), plat::Thread::NotRunning);
    w.Close();
    QApplication::processEvents();
    ASSERT_TRUE(runUntil([this] { return app_->VorPlay->State() == plat::Thread::NotRunning; }));
    EXPECT_EQ(VortelPhone::existing(), nullptr);
    int32_t status = 0, position = 0;
    VorGetPlayingStatus(&status, &position);
    EXPECT_EQ(status, 1); // the arrangement itself plays on until stopped
}

TEST_F(VortelPhoneTest, MenuItemsOfTheSharedBar)
{
    VortelPhone& w = window();
    std::set<plat::MenuItem*> vst;
    for (int32_t i = 0; i < 4; ++i) {
        plat::MenuItem& item = w.WindowVst(i);
        EXPECT_EQ(item.Text(), "VST " + std::to_string(i + 1) + ":");
        vst.insert(&item);
    }
    EXPECT_EQ(vst.size(), 4u);
    EXPECT_EQ(&w.WindowSeqRoll(), &MenuItemNamed("WindowSeqRoll"));
    EXPECT_EQ(&w.FileMenu(), &MenuItemNamed("FileMenu"));
    EXPECT_EQ(&w.HelpMenu(), &MenuItemNamed("HelpMenu"));
}

} // namespace

namespace {

// The note generator editor's fields always give the chooser a bank, also where one of them is no number.
TEST_F(VortelPhoneTest, TheChooserReadsTheGeneratorsBankWithoutTestingIt)
{
    VortelPhone& w = window();
    struct Case
    {
        const char *patch, *msb, *lsb;
        int32_t bankNr;
    };
    for (const Case& c : {Case{"5", "1", "2", 130}, Case{"5", "-", "2", 2}, Case{"9", "-1", "3", -125}}) {
        int32_t seen = -7, patch = -7;
        // A chooser still filling its list takes a cancel only once the fill has ended.
        QTimer closer;
        closer.setInterval(1);
        QObject::connect(&closer, &QTimer::timeout, [&closer] {
            if (PatchName* chooser = PatchName::existing())
                chooser->btnCancel_Action();
            else
                closer.stop();
        });
        QTimer::singleShot(0, [&] {
            VorEditInstr& e = *VorEditInstr::existing();
            e.Event_Activate();
            e.txtPatch.Text(c.patch);
            e.txtMsb.Text(c.msb);
            e.txtLsb.Text(c.lsb);
            QTimer::singleShot(0, [&] {
                PatchName& chooser = *PatchName::existing();
                chooser.Event_Activate();
                seen = chooser.bankNr;
                patch = chooser.patch;
                closer.start();
            });
            e.lblVoice_MouseDown();
            e.btnCancel.Push();
        });
        w.btnNewNoteGenerator.Push();
        EXPECT_EQ(seen, c.bankNr) << c.msb << "/" << c.lsb;
        EXPECT_EQ(patch, std::atoi(c.patch));
    }
}

} // namespace
