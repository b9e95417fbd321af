// The screenshot run: a window becomes a PNG once it has painted, a blank window fails, and each edition's list
// holds the views its Window menu offers (each with the shots its kind adds, by window code), the settings tabs it
// keeps and the dialogs.

#include "settings/settings_test_support.h"

#include "app/Screenshots.h"
#include "core/MenuBar1.h"
#include "settings/Progress.h"

#include "platform/Picture.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <filesystem>
#include <set>

using namespace settingstest;

namespace {

// A window with a label whose text is far wider than its box.
class CutLabelWindow : public plat::Window
{
  public:
    // The failure message expected in the cut-text test ends with this name, so renaming the label
    // means changing that string as well.
    plat::StaticText lblCut{this, "lblCut"};
    // The label's box, 60 by 20 at (10, 10), lies well inside the 300 by 100 window, so it is the
    // box and not the window's edge that cuts the text.
    CutLabelWindow()
    {
        BackColor(plat::RGB(200, 200, 200));
        Width(300);
        Height(100);
        lblCut.SetBounds(10, 10, 60, 20);
        lblCut.Text("A label whose text is much wider than its box");
    }
};

// One background colour and no controls: the picture of it has a single colour, which is what a
// shot has to report as blank.
class BlankWindow : public plat::Window
{
  public:
    BlankWindow()
    {
        BackColor(plat::RGB(200, 200, 200));
        Width(200);
        Height(100);
    }
};

// The first match wins, which is enough because another test below checks that names are unique.
// An unknown name throws, so the test fails instead of going on with some other window.
const zel::shots::Shot& shotNamed(const std::string& name)
{
    for (const zel::shots::Shot& s : zel::shots::allShots())
        if (s.name == name) return s;
    throw std::out_of_range("no shot " + name);
}

// One parameter of the list test: the edition's number and the shot names it must offer, in the
// order of allShots().
struct EditionShots
{
    int32_t edition;
    std::vector<std::string> names;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditionShots. Without it a failing case would show its parameter as raw bytes.
void PrintTo(const EditionShots& e, std::ostream* os)
{
    *os << "edition " << e.edition;
}

class ScreenshotTest : public SettingsTest
{
};

// SettingsTest takes no parameter itself; the second base adds GetParam(), which TEST_P needs.
class ScreenshotList : public SettingsTest, public ::testing::WithParamInterface<EditionShots>
{
};

} // namespace

TEST_F(ScreenshotTest, AScreenshotIsAPngOfThePaintedWindowAndABlankWindowFails)
{
    edition(4);
    const std::string folder = homePath_ + "/shots";
    // takeShot gets a folder that exists already, while takeShots further down is handed one that
    // does not and has to make it.
    std::filesystem::create_directories(folder);

    // An empty string means the shot succeeded; otherwise the text returned says what went wrong.
    EXPECT_EQ(zel::shots::takeShot(shotNamed("Progress"), folder), "");
    const std::shared_ptr<plat::Picture> progress = plat::Picture::Open(folder + "/Progress.png");
    // ASSERT and not EXPECT, because the next lines dereference the picture.
    ASSERT_TRUE(progress);
    EXPECT_GE(progress->Width(), 254);
    EXPECT_FALSE(progress->IsUniform());
    EXPECT_EQ(Progress::existing(), nullptr) << "the dialog is closed after its picture";

    // The opening function returns a bare pointer, so the windows are owned here and outlive their
    // closing. It runs twice, once for takeShot and once for takeShots, and the unique_ptr keeps
    // the first window at its address when the vector grows.
    std::vector<std::unique_ptr<BlankWindow>> blanks;
    int closed = 0;
    // The fields in order: name, window code, whether the shot is offered, how to open the window,
    // how to close it.
    const zel::shots::Shot shot{"Blank", zel::WindowCode::None, [] { return true; },
                                [&blanks]() -> plat::Window* {
                                    blanks.push_back(std::make_unique<BlankWindow>());
                                    blanks.back()->Show();
                                    return blanks.back().get();
                                },
                                [&closed](plat::Window& w) {
                                    ++closed;
                                    w.Close();
                                }};
    const std::string failure = zel::shots::takeShot(shot, folder);
    EXPECT_NE(failure.find("Blank: the window is blank"), std::string::npos) << failure;
    EXPECT_TRUE(std::filesystem::exists(folder + "/Blank.png")) << "written for a look";
    // A shot that fails must still close its window, exactly once. This is checked before the run
    // below, which opens and closes another.
    EXPECT_EQ(closed, 1);

    // Through the run: only the offered shots are taken, a failure is listed, the folder is made.
    const std::vector<zel::shots::Shot> shots = {
        shot, {"NotOffered", zel::WindowCode::None, [] { return false; }, [] { return nullptr; }, {}}};
    const std::vector<std::string> failures = zel::shots::takeShots(shots, folder + "/made");
    // One failure from two shots: Blank fails again, and NotOffered is skipped without counting as
    // a failure, although its opening function gives no window.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Blank: the window is blank"), std::string::npos) << failures[0];
    EXPECT_FALSE(std::filesystem::exists(folder + "/made/NotOffered.png"));
}

TEST_F(ScreenshotTest, ACutTextOrAnErrorLineInTheLogDuringTheShotFailsIt)
{
    edition(4);
    const std::string log = openLog();
    const std::string folder = homePath_ + "/shots";
    std::filesystem::create_directories(folder);
    // Lives outside the opening function so that the window is still there when the shot closes
    // it. The second shot's make_unique destroys the first window, which has been closed by then.
    std::unique_ptr<CutLabelWindow> window;
    // One flag picks both faults: with false the label is widened and nothing is logged, with true
    // the label stays 60 wide and an error line is written.
    const auto shot = [&window](std::string name, bool logError) {
        return zel::shots::Shot{std::move(name), zel::WindowCode::None, [] { return true; },
                                [&window, logError]() -> plat::Window* {
                                    window = std::make_unique<CutLabelWindow>();
                                    // From x = 10 the label now reaches 410, beyond the 300 wide
                                    // window, and the shot is still expected to pass: the text is
                                    // measured against its label's box, not against the window.
                                    if (!logError) window->lblCut.Width(400);
                                    window->Show();
                                    // Written inside the opening function, so the line falls
                                    // within the shot's own stretch of the log.
                                    if (logError) GlobalStuff::LogLine(1, "Shot.Show: Error 7 while drawing");
                                    return window.get();
                                },
                                [](plat::Window& w) { w.Close(); }};
    };
    // Logged before any shot starts. The Fits shot must pass in spite of it, so a shot may count
    // just the lines added since it began.
    GlobalStuff::LogLine(1, "an error line before the shot is not the shot's");
    EXPECT_EQ(zel::shots::takeShot(shot("Fits", false), folder), "");

    // Both faults in one shot: the returned text has to name each of them, not stop at the first.
    const std::string failure = zel::shots::takeShot(shot("Cut", true), folder);
    EXPECT_NE(failure.find("Cut: the text \"A label whose text is much wider than its box\" of lblCut does not fit"),
              std::string::npos)
        << failure;
    EXPECT_NE(failure.find("Cut: the log got an error line: "), std::string::npos) << failure;
    EXPECT_NE(failure.find("Shot.Show: Error 7 while drawing"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("before the shot"), std::string::npos) << failure;
}

TEST_F(ScreenshotTest, EveryRegisteredViewHasAScreenshotAndEveryNameIsUnique)
{
    // A set, since several shots can show the same view, as Zel, Zel-Song and Zel-Playing suggest
    // by their names; one shot per code is enough here.
    std::set<zel::WindowCode> shown;
    std::set<std::string> names;
    for (const zel::shots::Shot& s : zel::shots::allShots()) {
        shown.insert(s.view);
        // insert() gives false in second for a name already there. The name is also the PNG's file
        // name, so two equal names would write to the same file.
        EXPECT_TRUE(names.insert(s.name).second) << s.name;
    }
    // Checked from the views to the shots and not the other way round, so a shot whose code
    // belongs to no registered view is no error. Whether an edition offers the shot plays no part.
    for (const zel::ViewKind& kind : zel::viewKinds())
        EXPECT_TRUE(shown.count(kind.code)) << "view " << zel::codeOf(kind.code) << " has no screenshot line";
}

TEST_P(ScreenshotList, EachEditionTakesTheViewsOfItsWindowMenuItsSettingsTabsAndTheDialogs)
{
    edition(GetParam().edition);
    // The menus must be set for this edition before offered() is asked below, as the expected
    // lists follow the Window menu.
    GlobalStuff::ApplyEditionMenus(GetParam().edition);
    std::vector<std::string> offered;
    for (const zel::shots::Shot& s : zel::shots::allShots())
        if (s.offered()) offered.push_back(s.name);
    // Vectors compare element by element, so the order counts too: a shot added to allShots() goes
    // at the same place in the list of each edition that offers it.
    EXPECT_EQ(offered, GetParam().names);
    // Every tab the edition's settings window keeps has its line.
    const plat::TabPanel& tabs = Preferences::instance().TabPanel1;
    int tabShots = 0;
    // rfind with position 0 tests for a prefix, and the comparison adds 1 or 0. Edition 4 has
    // Preferences-MIDIPorts, -Remote and -MIDIFiles, which makes 3, so its panel must have three
    // tabs.
    for (const std::string& name : offered)
        tabShots += name.rfind("Preferences-", 0) == 0;
    EXPECT_EQ(tabShots, tabs.TabCount());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Editions, ScreenshotList,
    ::testing::Values(
        EditionShots{1, {
            "Sequencer", "StyleEditor-Advanced", "StyleEditor", "MultiVoiceDefinition", "Live", "Live-Functions", "Live-Assigned", "Live-Lyrics",
            "Live-MIDI", "Live-Touch", "LiveRecordings", "SeqEventList", "SeqRoll", "NoteType", "SeqStaff", "SeqStaff-Song",
            "StaffInsert", "SeqArranger", "SeqArrangerEdit", "SeqArrangerEdit-Style", "SeqKaraoke", "Zel", "Zel-Song", "Zel-Playing", "Preferences-MIDIPorts",
            "Preferences-LiveControl", "Preferences-SoundControl", "Preferences-Karaoke", "Preferences-Remote",
            "Preferences-MIDIFiles", "Preferences-VoiceList", "Preferences-Keyboard", "About", "Progress",
            "PatchName", "EventType", "Timesignature", "NoteGenerator", "Part", "UndefinedVoice", "MultiVoice",
            "FunctionPicker", "VoicePicker", "NotePicker", "MenuDefinition", "MidiMessage", "Chord",
            "PresetDefinition", "StyleWizard", "StyleWizardChoice", "StyleVelocity", "StyleNewPart",
            "StyleVariationCopy", "StyleClearTrack", "LoadPart", "LoadTrack", "DrumNoteConversion", "seqAdjust",
            "seqChannels", "seqQuantize", "seqQuantize-Style", "seqCopy", "seqCopy-Style", "seqPaste", "seqPaste-Style",
            "seqDelete-Insert", "seqHumanize", "seqSlide", "seqTranspose", "seqProcessBarTriggers", "seqTweaker"}},
        EditionShots{2, {
            "Sequencer", "SeqEventList", "SeqRoll", "NoteType", "SeqStaff", "SeqStaff-Song", "StaffInsert",
            "VortelPhone", "VortelPhone-Playing", "Preferences-MIDIPorts", "Preferences-MIDIFiles", "Preferences-VoiceList",
            "Preferences-Keyboard", "About", "Progress", "PatchName", "VorEditInstr", "VorEditPerc", "EventType",
            "Timesignature", "NoteGenerator", "Part", "UndefinedVoice", "MultiVoice", "StyleWizard",
            "StyleWizardChoice", "StyleVelocity", "seqAdjust", "seqChannels", "seqQuantize", "seqCopy", "seqPaste",
            "seqDelete-Insert", "seqHumanize", "seqSlide", "seqTranspose", "seqProcessBarTriggers", "seqTweaker"}},
        EditionShots{3, {
            "Sequencer", "SeqEventList", "SeqRoll", "NoteType", "SeqStaff", "SeqStaff-Song", "StaffInsert",
            "SeqKaraoke-Editor", "SeqKaraoke-Playing", "SeqKaraoke-Playlist", "SeqKarText", "SeqKaraoke-Notice", "Preferences-MIDIPorts",
            "Preferences-Karaoke", "Preferences-Remote", "Preferences-MIDIFiles", "About", "Progress", "PatchName", "EventType",
            "Timesignature", "NoteGenerator", "Part", "UndefinedVoice", "MultiVoice", "StyleWizard",
            "StyleWizardChoice", "StyleVelocity", "seqAdjust", "seqChannels", "seqQuantize", "seqCopy", "seqPaste",
            "seqDelete-Insert", "seqSlide", "seqTranspose"}},
        EditionShots{4, {
            "Sequencer", "SeqEventList", "SeqRoll", "NoteType", "SeqStaff", "SeqStaff-Song", "StaffInsert", "Zel",
            "Zel-Song", "Zel-Playing", "Preferences-MIDIPorts", "Preferences-Remote", "Preferences-MIDIFiles", "About",
            "Progress", "PatchName", "EventType", "Timesignature", "NoteGenerator", "Part", "UndefinedVoice",
            "MultiVoice", "StyleWizard", "StyleWizardChoice", "StyleVelocity", "seqAdjust", "seqChannels",
            "seqQuantize", "seqCopy", "seqPaste", "seqDelete-Insert", "seqSlide", "seqTranspose"}}),
    [](const ::testing::TestParamInfo<EditionShots>& info) { return "Edition" + std::to_string(info.param.edition); });
// clang-format on
