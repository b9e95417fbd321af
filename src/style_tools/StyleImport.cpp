/*
 * Lets the user pick and preview a variation, or one of its tracks, from the style in the import
 * slot, and leaves the choice in Result. StyleImportDialog holds the common flow: openCommon fills
 * the list, btnPlay_Action makes the slot the current style and plays the variation, and
 * Event_Close takes back the preview and the mutes. LoadPart and LoadTrack add their own options
 * and fill Result on OK. SaveCurrentStyleId carries the preview state between them: it holds the
 * edited style's number while the slot is current and is negative when no preview is pending.
 */
#include "style_tools/StyleImport.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "playback/Playback.h"

#include <array>

namespace zel {

std::vector<std::string> importSlotVariations()
{
    std::vector<std::string> out;
    // Counts up from 1 until the engine answers with a negative number. The number goes in by
    // pointer and can come back changed, so each round passes a copy and leaves the counter alone.
    for (int32_t n = 1;; ++n) {
        int32_t number = n;
        std::array<char, 32> name{};
        StyleGetPartName(kImportSlot, &number, name.data());
        if (number < 0) break;
        // Ends the text inside the buffer even if all 32 bytes were filled.
        name.back() = '\0';
        out.emplace_back(name.data());
    }
    return out;
}

void endImportPreview()
{
    using namespace GlobalStuff;
    // A negative saved style means that no preview is pending, so a second call does nothing.
    if (SaveCurrentStyleId < 0) return;
    StopPlayingAndWait();
    // The play thread switches back when it sees the end; without one (or when it gave up) it is done here.
    if (SaveCurrentStyleId >= 0) {
        SwitchStyle(SaveCurrentStyleId);
        CurrentStyleId = SaveCurrentStyleId;
        SaveCurrentStyleId = -1;
    }
}

// Runs while the dialog that owns it is being built, hence before Event_Open changes the first
// mute.
SavedChannelMutes::SavedChannelMutes()
{
    for (int32_t c = 0; c < 16; ++c)
        mute_[size_t(c)] = GetChannelMute(c);
}

void SavedChannelMutes::restore() const
{
    for (int32_t c = 0; c < 16; ++c)
        SetChannelMute(c, mute_[size_t(c)] != 0 ? 1 : 0);
}

} // namespace zel

namespace {

// All notes off, all sound off and the pitch wheel to its centre on a channel.
void importSilenceChannel(int32_t c)
{
    // 176 and 224 are the MIDI status bytes for control change and pitch bend on the first
    // channel, so c = 9 sends 185 and 233. The bend value is 64 * 128 + 0 = 8192, the middle of
    // its 14-bit range.
    MidiPortSendShort(176 + c, 123, 0);
    MidiPortSendShort(176 + c, 120, 0);
    MidiPortSendShort(224 + c, 0, 64);
}

} // namespace

// Sets what both dialogs have in common; the derived constructors supply place_, the layout, the
// caption of optNo and the handlers of btnOK and PopPart. Preselecting optToControl makes
// importAction answer 2 until the user picks another option.
StyleImportDialog::StyleImportDialog()
    : StaticText1(this, "StaticText1"), PopPart(this, "PopPart"), btnPlay(this, "btnPlay"),
      optToControl(this, "optToControl"), optToVariation(this, "optToVariation"), optNo(this, "optNo"),
      btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Frame(FrameKind::MovableModal);
    StaticText1.Text("Variation:");
    PopPart.HelpTag("Select a variation in this style.");
    btnPlay.Caption("Play");
    optToControl.Caption("Copy initial controllers to initial controllers");
    optToVariation.Caption("Copy initial controllers to variation eventlist");
    optToControl.Value(true);
    btnOK.Caption("OK");
    btnCancel.Caption("Cancel");
    btnPlay.Action = [this] { btnPlay_Action(); };
    btnCancel.Action = [this] { btnCancel_Action(); };
}

void StyleImportDialog::openCommon()
{
    PopPart.RemoveAllRows();
    for (const std::string& name : zel::importSlotVariations())
        PopPart.AddRow(name);
    // An import slot without variations leaves no row selected, which the handlers then read as
    // variation number 0.
    PopPart.SetIndexWithoutAction(PopPart.ListCount() > 0 ? 0 : -1);
    if (zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor)) {
        const plat::Window& w = editor->ViewWindow();
        // Centres the dialog on the editor: with the editor at 100 and 1000 wide, a dialog 400
        // wide goes to 100 + 300 = 400.
        Left(w.Left() + int((w.Width() - Width()) / 2.0));
        Top(w.Top() + int((w.Height() - Height()) / 2.0));
    }
    setActive(true);
}

int32_t StyleImportDialog::importAction() const
{
    // The result is never 0, because that value marks a cancel.
    return optNo.Value() ? 1 : optToControl.Value() ? 2 : 3;
}

// The caption is the state: "Play" starts a preview, "Stop" ends it. Starting saves the edited
// style's number before the slot replaces it, since endImportPreview needs it to switch back.
void StyleImportDialog::btnPlay_Action()
{
    zel::guard(place_ + ".btnPlay.Action", [this] {
        using namespace GlobalStuff;
        if (PlayClickTooSoon()) return;
        const bool play = btnPlay.Caption() == "Play";
        bool switched = false, started = false;
        if (play) {
            SaveCurrentStyleId = CurrentStyleId;
            CurrentStyleId = zel::kImportSlot;
            SwitchStyle(zel::kImportSlot);
            StyleSimplifyPrepare(zel::kImportSlot, 0);
            switched = true;
        }
        if (PopPart.ListIndex() >= 0) {
            int32_t number = PopPart.ListIndex() + 1, offset = 0, length = 0;
            StyleGetPartBars(CurrentStyleId, &number, &offset, &length);
            if (number > 0) {
                if (play) {
                    btnPlay.Caption("Stop");
                    // offset counts the bars before the variation, while the play range counts
                    // from 1 and includes its last bar: offset 8 and length 4 play bars 9 to 12.
                    // The sequence of a style has the style's number plus 100.
                    SmfPlay(CurrentStyleId + 100, offset + 1, offset + length, 1, 0, 0, 0);
                    started = true;
                    if (zel::styleDialogHooks().playThread) zel::styleDialogHooks().playThread(offset);
                } else {
                    zel::endImportPreview();
                    btnPlay.Caption("Play");
                }
            }
        }
        // No row was selected or the engine did not know the variation. No play thread was started
        // that could switch back, so the change to the slot is undone here.
        if (switched && !started && SaveCurrentStyleId >= 0) {
            SwitchStyle(SaveCurrentStyleId);
            CurrentStyleId = SaveCurrentStyleId;
            SaveCurrentStyleId = -1;
        }
    });
}

void StyleImportDialog::btnCancel_Action()
{
    Result.action = 0;
    Close();
}

// Runs after OK as well as after Cancel, since both end in Close. The preview has to end before
// the mutes return; otherwise channels that LoadTrack muted would sound in the rest of the play.
void StyleImportDialog::Event_Close()
{
    setActive(false);
    // The import that follows goes into the edited style, and the channels sound as before the opening.
    zel::endImportPreview();
    mutes_.restore();
}

LoadPart::LoadPart() : chkCopyTempo(this, "chkCopyTempo")
{
    // Prefixes the error reports of the shared Play handler, here "LoadPart.btnPlay.Action".
    place_ = "LoadPart";
    Title("Load style variation");
    Width(400);
    Height(262);
    StaticText1.SetBounds(20, 22, 70, 20);
    PopPart.SetBounds(90, 20, 190, 22);
    btnPlay.SetBounds(300, 20, 80, 22);
    optToControl.SetBounds(20, 66, 360, 20);
    optToControl.HelpTag("The instrument setting in this imported style will be applied to all the variations in the "
                         "edited style.");
    optToVariation.SetBounds(20, 94, 360, 20);
    optToVariation.HelpTag(
        "Place the instrument settings of the imported style (in the control area) at the start of the eventlist of "
        "this variation (before the notes). At the same time the instument settings in the current style are placed "
        "in all the other variations. The control area will be cleared. This way you create a style with different "
        "instrument settings for each variation instead of fixed instrument settings for all variations.");
    optNo.SetBounds(20, 122, 360, 20);
    optNo.Caption("Don't copy initial controllers (instrument settings)");
    optNo.HelpTag("Do not copy the style-wide instrument settings, the orginal settings in the style will apply to "
                  "this imported variation.");
    chkCopyTempo.SetBounds(20, 160, 360, 20);
    chkCopyTempo.Caption("Copy tempo to variation eventlist");
    chkCopyTempo.HelpTag("Copy the tempo of the imported style to the variation eventlist.  At the same time the tempo "
                         "of the current style will be placed in all the other variations. If unchecked the variation "
                         "will be played in the tempo of the modified style.");
    btnOK.SetBounds(20, 220, 80, 22);
    btnCancel.SetBounds(300, 220, 80, 22);
    PopPart.Change = [this] { PopPart_Change(); };
    btnOK.Action = [this] { btnOK_Action(); };
}

// The flag is up from openCommon until Event_Close.
void LoadPart::setActive(bool active)
{
    GlobalStuff::LoadPartActive = active;
}

// A whole variation is previewed, so all 16 channels are unmuted and whatever they still sound is
// cut. The mutes of before are already kept in mutes_ and come back on closing.
void LoadPart::Event_Open()
{
    zel::guard("LoadPart.Open", [this] {
        for (int32_t c = 0; c < 16; ++c) {
            SetChannelMute(c, 0);
            importSilenceChannel(c);
        }
        openCommon();
    });
}

void LoadPart::PopPart_Change()
{
    zel::guard("LoadPart.PopPart.Change", [this] {
        const int32_t number = PopPart.ListIndex() + 1;
        // Number 0 stands for no selected row; variations count from 1.
        if (number != 0) StyleSetPart(number);
    });
}

void LoadPart::btnOK_Action()
{
    zel::guard("LoadPart.btnOK.Action", [this] {
        // Result is filled before Close, because the style editor reads it once the dialog has
        // closed. The fields that belong to the track import are not touched.
        Result.action = importAction();
        Result.copyTempo = chkCopyTempo.Value();
        Result.partNr = PopPart.ListIndex() + 1;
        Close();
    });
}

LoadTrack::LoadTrack()
    : StaticText2(this, "StaticText2"), PopTrack(this, "PopTrack"), chkCopySettings(this, "chkCopySettings"),
      chkClearTrack(this, "chkClearTrack"), chkFillToLength(this, "chkFillToLength")
{
    place_ = "LoadTrack";
    Title("Load style track");
    Width(382);
    Height(376);
    StaticText1.SetBounds(20, 22, 70, 20);
    PopPart.SetBounds(90, 20, 180, 22);
    StaticText2.SetBounds(20, 56, 70, 20);
    StaticText2.Text("Track:");
    PopTrack.SetBounds(90, 54, 180, 22);
    PopTrack.HelpTag("Select a track in this variation.");
    btnPlay.SetBounds(284, 54, 80, 22);
    btnPlay.HelpTag("Play the selected track in the selected variation. ");
    optToControl.SetBounds(20, 100, 342, 20);
    optToControl.HelpTag("The track instrument setting in this imported style will be applied to the corresponding "
                         "tracks in all the variations in the edited style.");
    optToVariation.SetBounds(20, 128, 342, 20);
    optToVariation.HelpTag(
        "Place the track instrument settings of this imported style at the start of the eventlist of this variation. ");
    optNo.SetBounds(20, 156, 342, 20);
    optNo.Caption("Don't copy initial controllers");
    optNo.HelpTag("Do not copy the style-wide instrument settings, the orginal track instrument settings in the style "
                  "will apply to this imported track.");
    // One entry per check box. The reference member lets the loop set up the real controls through
    // a const Box.
    struct Box
    {
        plat::CheckBox& box;
        int top;
        const char* caption;
        const char* help;
    };
    for (const Box& b :
         {Box{chkCopySettings, 196, "Copy track settings",
              "Copy the track settings in the imported style to the edited "
              "style."},
          Box{chkClearTrack, 224, "Clear track first",
              "Remove any existing MIDI events from the track of the edited style before copying the events of the "
              "imported style."},
          Box{chkFillToLength, 252, "Fill to length",
              "If there are more bars in the imported track than in the variation where it is placed, then repeat the "
              "track events to fill the gap. "}}) {
        b.box.SetBounds(20, b.top, 342, 20);
        b.box.Caption(b.caption);
        b.box.HelpTag(b.help);
        b.box.Value(true);
    }
    btnOK.SetBounds(20, 326, 80, 22);
    btnCancel.SetBounds(282, 326, 80, 22);
    // A click on a label leaves no control with the focus.
    StaticText1.MouseDown = [this](int, int) {
        SetFocus();
        return false;
    };
    StaticText2.MouseDown = StaticText1.MouseDown;
    PopPart.Change = [this] { PopPart_Change(); };
    PopTrack.Change = [this] { PopTrack_Change(); };
    btnOK.Action = [this] { btnOK_Action(); };
}

void LoadTrack::setActive(bool active)
{
    GlobalStuff::LoadTrackActive = active;
}

// Leaves the mutes alone, unlike LoadPart: here PopTrack_Change sets them to suit the chosen
// track.
void LoadTrack::Event_Open()
{
    zel::guard("LoadTrack.Open", [this] { openCommon(); });
}

// Rebuilds the track list for the chosen variation. Each of the 16 tracks gets a row, even one
// without a destination, because PopTrack_Change and btnOK_Action use the row index as the track
// number.
void LoadTrack::PopPart_Change()
{
    zel::guard("LoadTrack.PopPart.Change", [this] {
        const int32_t number = PopPart.ListIndex() + 1;
        PopTrack.RemoveAllRows();
        if (number == 0) return;
        StyleSetPart(number);
        for (int32_t t = 0; t < 16; ++t) {
            // A dest below 0 leaves the row with its number alone, such as "3.". Of the values
            // fetched here just dest and name are used; the others are there because the call
            // needs somewhere to write them.
            int32_t dest = -1, opaque = 0, drum = 0, rule[8] = {};
            std::array<char, 32> name{};
            std::array<uint8_t, 2> noteMute{};
            std::array<uint8_t, 5> chordMute{};
            StyleGetTrack(zel::kImportSlot, number, t, &dest, name.data(), &opaque, noteMute.data(), &drum,
                          chordMute.data(), &rule[0], &rule[1], &rule[2], &rule[3], &rule[4], &rule[5], &rule[6],
                          &rule[7]);
            name.back() = '\0';
            PopTrack.AddRow(std::to_string(t + 1) + "." + (dest >= 0 ? std::string(name.data()) : std::string()));
        }
        // Row 9 is track 10. With track t on channel t, that is MIDI channel 10, the percussion
        // channel of General MIDI.
        PopTrack.ListIndex(9);
    });
}

void LoadTrack::PopTrack_Change()
{
    // Track t plays on channel t: only the chosen track's channel sounds.
    const int32_t chosen = PopTrack.ListIndex();
    for (int32_t c = 0; c < 16; ++c) {
        if (c == chosen) {
            SetChannelMute(c, 0);
        } else {
            SetChannelMute(c, 1);
            // Cuts what the channel still sounds from a track chosen before.
            importSilenceChannel(c);
        }
    }
}

void LoadTrack::btnOK_Action()
{
    zel::guard("LoadTrack.btnOK.Action", [this] {
        Result.action = importAction();
        Result.copyTrackSettings = chkCopySettings.Value();
        Result.clearTrack = chkClearTrack.Value();
        Result.fillToLength = chkFillToLength.Value();
        // partNr counts from 1 but trackNr from 0: the tenth track of the second variation gives 2
        // and 9. Without a selection they are 0 and -1.
        Result.partNr = PopPart.ListIndex() + 1;
        Result.trackNr = PopTrack.ListIndex();
        Close();
    });
}
