/*
 * Builds a style from bars of the open song, with a grid of sixteen variation rows by sixteen MIDI
 * channels, and connects the style dialogs to the editor's hooks. The choice dialog stores an
 * action number first; on opening, the wizard reads it and fills the grid from the engine's
 * proposal or from the template in memory. Leaving a field corrects its value, and a row can be
 * previewed with the channels it leaves out muted. OK and Save both copy the grid into the
 * template; OK then starts the engine's build afresh, passes the usable rows and finishes the
 * style.
 */
#include "style_tools/StyleWizard.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/NumberText.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "playback/Playback.h"
#include "style_tools/DrumNoteConversion.h"
#include "style_tools/StyleClearTrack.h"
#include "style_tools/StyleDialogHooks.h"
#include "style_tools/StyleImport.h"
#include "style_tools/StyleNewPart.h"
#include "style_tools/StyleVariationCopy.h"
#include "style_tools/StyleVelocity.h"
#include "style_tools/StyleWizardHooks.h"
#include "style_tools/TemplateStore.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr int kWizRows = 16;
// Also the distance between the channel columns, so changing it moves the grid sideways as well as
// down. The channel fields are 23 wide and so overlap their neighbours by one.
constexpr int kWizRowStep = 22;

// The numeric value of a field's text as a whole number; 0 when it does not begin with a number.
int32_t wizNumber(const std::string& text)
{
    return zel::num::wholeOf(text);
}

// Gives a double for the range checks made when a field is left; what goes to the template and the
// engine is read with wizNumber.
double wizValue(const std::string& text)
{
    return zel::num::value(text);
}

// Rows 0 to 3 and 8 to 13 show a repeat field; 4 to 7, 14 and 15 do not. A hidden field still
// exists and is still read, so its text has to stay meaningful.
bool wizRepeatShown(int r)
{
    return r <= 3 || (r >= 8 && r <= 13);
}

} // namespace

// Lays out the fixed controls and element 0 of each control array, whose position the other rows
// and columns are measured from. The handlers are given through Bind with the element's index, and
// Event_Open adds the further elements without attaching any, so the handlers have to be set up
// here.
StyleWizard::StyleWizard()
    : StaticText1(this, "StaticText1"), StaticText3(this, "StaticText3"), StaticText2(this, "StaticText2"),
      StaticText4(this, "StaticText4"), StaticText5(this, "StaticText5"), StaticText6(this, "StaticText6"),
      StaticText8(this, "StaticText8"), btnOK(this, "btnOK"), btnCancel(this, "btnCancel"), btnSave(this, "btnSave"),
      lblPart(this, "lblPart"), btnPlay(this, "btnPlay"), txtBarFrom(this, "txtBarFrom"),
      txtBarlength(this, "txtBarlength"), lblChannel(this, "lblChannel"), txtChannel(this, "txtChannel"),
      popTransposition(this, "popTransposition"), popEffect(this, "popEffect"), txtVelocity(this, "txtVelocity"),
      txtRepeat(this, "txtRepeat")
{
    Title("StyleWizard");
    Frame(FrameKind::MovableModal);
    Width(810);
    Height(425);
    BackColor(plat::Color::fromRgb(0xDADADA));
    struct Label
    {
        plat::StaticText& t;
        int l, top, w;
        const char* text;
        bool centred;
    };
    for (const Label& x :
         {Label{StaticText1, 8, 8, 60, "Variation", false}, Label{StaticText3, 118, 8, 41, "From", true},
          Label{StaticText2, 160, 8, 33, "Len", true}, Label{StaticText4, 550, 6, 88, "Transpos.", true},
          Label{StaticText5, 642, 6, 80, "Effect", true}, Label{StaticText6, 736, 6, 33, "Vel.", true},
          Label{StaticText8, 771, 6, 33, "Rep.", true}}) {
        x.t.SetBounds(x.l, x.top, x.w, 20);
        x.t.Text(x.text);
        x.t.TextAlign(x.centred ? 1 : 0);
    }
    btnOK.SetBounds(205, 395, 80, 22);
    btnOK.Caption("OK");
    btnCancel.SetBounds(318, 395, 80, 22);
    btnCancel.Caption("Cancel");
    btnSave.SetBounds(564, 395, 152, 22);
    btnSave.Caption("Save Template");
    btnSave.HelpTag("Save all the data on this screen for later editing.");
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { btnCancel_Action(); };
    btnSave.Action = [this] { btnSave_Action(); };

    lblPart->SetBounds(8, 35, 60, 20);
    lblPart->Text("Main A");
    btnPlay->SetBounds(72, 34, 50, 18);
    btnPlay->Caption("Play");
    // The common top of 32 and height of 22 keep the first row's fields in line.
    auto field = [](plat::EditField& f, int left, int width, const char* tag) {
        f.SetBounds(left, 32, width, 22);
        f.Alignment(1);
        f.HelpTag(tag);
    };
    field(*txtBarFrom, 126, 33, "Specify the first bar in the MIDI file from which the variation will be copied.");
    field(*txtBarlength, 160, 33, "Specify the length of the variation.");
    field(*txtChannel, 194, 23,
          "Specify the destiny channel for this MIDI file channel. Only channels 9 thru 16 will work in Yamaha "
          "keyboards. "
          "If no channel is specified then the channel is omitted. All specified destiny channels in a column must be "
          "the "
          "same. Type an X to erase an entire column.");
    field(*txtVelocity, 736, 33, "Adjust the velocity (loudness) of the notes from 1 to 200%.");
    txtVelocity->Text("100");
    field(*txtRepeat, 771, 33,
          "Repeat the selected bars the indicated number of times with a slight variety in note velocity and drum "
          "instruments.");
    lblChannel->SetBounds(194, 7, 23, 20);
    lblChannel->Text("1");
    lblChannel->TextAlign(1);
    popTransposition->SetBounds(549, 32, 88, 20);
    // The row order matters: the index is stored in the template and passed to the engine as it
    // is, here and for the effects below.
    popTransposition->AddRow("Chord");
    popTransposition->AddRow("Melody");
    popTransposition->ListIndex(0);
    popTransposition->HelpTag(
        "Choose the transposition type. Chord will transpose according to chordtypes. Melody will "
        "ignore chordtypes and retain the original melody, this might be usefull in intro and "
        "ending and sometimes in fill ins.");
    popEffect->SetBounds(642, 32, 92, 20);
    for (const char* e : {"None", "Fill", "FadeOut", "FadeIn"})
        popEffect->AddRow(e);
    popEffect->ListIndex(0);
    popEffect->HelpTag("Add an effect to this variation. Fill adds a drum roll. FadeOut and FadeIn: decrease/increase "
                       "volume. ");

    // Return ends an entry: the window takes the focus, so the field's rule applies at once.
    auto returnEnds = [this](plat::EditField& f, int) {
        f.KeyDown = [this](const std::string& key) {
            if (key != "\r" && key != "\n") return false;
            SetFocus();
            return true;
        };
    };
    txtBarFrom.Bind(returnEnds);
    txtBarlength.Bind([this, returnEnds](plat::EditField& f, int i) {
        returnEnds(f, i);
        f.LostFocus = [this, i] { txtBarlength_LostFocus(i); };
    });
    // The index here is a cell number from 0 to 255, sixteen to a row, not a row number as in the
    // other fields.
    txtChannel.Bind([this, returnEnds](plat::EditField& f, int i) {
        returnEnds(f, i);
        f.LostFocus = [this, i] { txtChannel_LostFocus(i); };
    });
    txtVelocity.Bind([this, returnEnds](plat::EditField& f, int i) {
        returnEnds(f, i);
        f.LostFocus = [this, i] { txtVelocity_LostFocus(i); };
    });
    txtRepeat.Bind([this, returnEnds](plat::EditField& f, int i) {
        returnEnds(f, i);
        f.LostFocus = [this, i] { txtRepeat_LostFocus(i); };
    });
    popEffect.Bind([this](plat::PopupMenu& p, int) { p.Change = [this] { SetFocus(); }; });
    btnPlay.Bind([this](plat::PushButton& b, int i) { b.Action = [this, i] { btnPlay_Action(i); }; });
}

// Creates the rest of the grid, empties it, then fills it. The order matters: ClearWindow touches
// all 16 rows and 256 channel cells, so they have to exist first, and the filling relies on the
// defaults it leaves.
void StyleWizard::Event_Open()
{
    using namespace GlobalStuff;
    // Starts at 1 because element 0 was laid out in the constructor.
    for (int r = 1; r < kWizRows; ++r) {
        lblPart.Add(r).Top(lblPart->Top() + kWizRowStep * r);
        btnPlay.Add(r).Top(btnPlay->Top() + kWizRowStep * r);
        txtBarFrom.Add(r).Top(txtBarFrom->Top() + kWizRowStep * r);
        txtBarlength.Add(r).Top(txtBarlength->Top() + kWizRowStep * r);
        popTransposition.Add(r).Top(popTransposition->Top() + kWizRowStep * r);
        popEffect.Add(r).Top(popEffect->Top() + kWizRowStep * r);
        txtVelocity.Add(r).Top(txtVelocity->Top() + kWizRowStep * r);
        txtRepeat.Add(r).Top(txtRepeat->Top() + kWizRowStep * r);
        txtRepeat(r)->Visible(wizRepeatShown(r));
    }
    // The list has to hold at least sixteen names, since each row takes one by index. The names
    // also decide the proposed velocity and effect further down.
    const std::vector<std::string>& names = StyleNewPart::StandardNames();
    for (int r = 0; r < kWizRows; ++r)
        lblPart(r)->Text(names[static_cast<std::size_t>(r)]);
    for (int c = 1; c < 16; ++c) {
        plat::StaticText& l = lblChannel.Add(c);
        l.Text(std::to_string(c + 1));
        l.Left(lblChannel->Left() + kWizRowStep * c);
    }
    // A cell's number is 16 * row + column. Cell 37 is row 2, column 5, so it lands at left 194 +
    // 110 = 304 and top 32 + 44 = 76.
    for (int i = 1; i < 256; ++i) {
        plat::EditField& f = txtChannel.Add(i);
        f.Left(txtChannel->Left() + kWizRowStep * (i % 16));
        f.Top(txtChannel->Top() + kWizRowStep * (i / 16));
    }
    ClearWindow();
    Title("StyleWizard - " +
          (OpenedMidiFile ? CleanFileName(OpenedMidiFile->AbsolutePath()) : std::string("Untitled")));
    int32_t first = 0;
    std::array<uint8_t, 16> map{};
    // Asks the engine for a first bar and a destination for each channel. The call is made for a
    // template too, though only the proposal uses the two results.
    WizardInit(&first, map.data());
    // Action 1 fills the rows from the proposal; any other value fills them from the template in
    // memory.
    if (StyleWizardAction == 1) {
        // The last two rows get no proposal. They keep empty bar fields, and OK passes over them
        // unless the user fills them in.
        for (int r = 0; r < 14; ++r) {
            txtBarFrom(r)->Text(std::to_string(first));
            txtBarlength(r)->Text("1");
            const std::string& name = names[static_cast<std::size_t>(r)];
            // Louder for higher levels: 85 for A, 100 for B, 120 for C and 150 for the rest. The
            // space in the search text keeps a capital inside a word from counting, and the first
            // match wins.
            txtVelocity(r)->Text(name.find(" A") != std::string::npos   ? "85"
                                 : name.find(" B") != std::string::npos ? "100"
                                 : name.find(" C") != std::string::npos ? "120"
                                                                        : "150");
            // The indexes are those of the effect menu: 1 Fill, 2 FadeOut, 3 FadeIn. So an intro
            // fades in and an ending fades out; other rows keep 0, None.
            if (name.find("Fill") != std::string::npos)
                popEffect(r)->ListIndex(1);
            else if (name.find("Intro") != std::string::npos)
                popEffect(r)->ListIndex(3);
            else if (name.find("Ending") != std::string::npos)
                popEffect(r)->ListIndex(2);
            if (wizRepeatShown(r)) txtRepeat(r)->Text("3");
            // A channel with destination 0 keeps its empty cell, which means it is left out of the
            // variation.
            for (int c = 0; c < 16; ++c)
                if (map[static_cast<std::size_t>(c)] > 0)
                    txtChannel(16 * r + c)->Text(std::to_string(map[static_cast<std::size_t>(c)]));
        }
    } else {
        const zel::tmpl::TemplateData t = zel::tmpl::currentTemplate();
        for (int r = 0; r < kWizRows; ++r) {
            const CTemplatePart& p = t.parts[static_cast<std::size_t>(r)];
            // Zero and negative numbers appear as an empty field, so an unused row of the template
            // looks unused rather than full of zeros.
            auto shown = [](int32_t v) { return v > 0 ? std::to_string(v) : std::string(); };
            txtBarFrom(r)->Text(shown(p.From));
            txtBarlength(r)->Text(shown(p.Length));
            txtVelocity(r)->Text(shown(p.Velocity));
            // An index outside the menu is ignored here and for the effect below, leaving the
            // first row that ClearWindow selected.
            if (p.Transposition >= 0 && p.Transposition < 2) popTransposition(r)->ListIndex(p.Transposition);
            if (p.Effect >= 0 && p.Effect < 4) popEffect(r)->ListIndex(p.Effect);
            txtRepeat(r)->Text(shown(p.Repeats));
            for (int c = 0; c < 16; ++c)
                txtChannel(16 * r + c)->Text(shown(p.DestChan[static_cast<std::size_t>(c)]));
        }
    }
}

// Without a preview no mutes were saved, so there is nothing to put back.
void StyleWizard::Event_Close()
{
    // The channels sound again as before the first preview once the wizard has gone.
    if (mutesBeforePreview_) mutesBeforePreview_->restore();
}

// Sets every row to its neutral state: no bars, no repeats, no channels, velocity 100 and the
// first entry of both menus. Needs the whole grid to exist.
void StyleWizard::ClearWindow()
{
    for (int r = 0; r < kWizRows; ++r) {
        txtBarFrom(r)->Text("");
        txtBarlength(r)->Text("");
        txtVelocity(r)->Text("100");
        txtRepeat(r)->Text("");
        popTransposition(r)->ListIndex(0);
        popEffect(r)->ListIndex(0);
        for (int c = 0; c < 16; ++c)
            txtChannel(16 * r + c)->Text("");
    }
}

// Copies the grid into a new template and makes it the current one, replacing the former. Fields
// go in as the numbers they read as, so an empty one becomes 0, which Event_Open shows as empty
// again. Both callers ignore the result; saving checks for a MIDI file name itself.
bool StyleWizard::FillTemplate()
{
    using namespace GlobalStuff;
    zel::tmpl::TemplateData t;
    // A song without a file still builds; its template names no file.
    t.midiFile = OpenedMidiFile ? OpenedMidiFile->AbsolutePath() : std::string();
    for (int r = 0; r < kWizRows; ++r) {
        CTemplatePart& p = t.parts[static_cast<std::size_t>(r)];
        p.From = wizNumber(txtBarFrom(r)->Text());
        p.Length = wizNumber(txtBarlength(r)->Text());
        p.Transposition = popTransposition(r)->ListIndex();
        p.Effect = popEffect(r)->ListIndex();
        p.Velocity = wizNumber(txtVelocity(r)->Text());
        p.Repeats = wizNumber(txtRepeat(r)->Text());
        for (int c = 0; c < 16; ++c)
            p.DestChan[static_cast<std::size_t>(c)] = wizNumber(txtChannel(16 * r + c)->Text());
    }
    zel::tmpl::setCurrentTemplate(t);
    return true;
}

// Builds the style from the grid and closes the window only on success. After a failure the grid
// stays as typed, so the user can correct it and press OK again.
void StyleWizard::btnOK_Action()
{
    using namespace GlobalStuff;
    // The message boxes below may let events through while the build is still under way, so the
    // flag turns away a second call even if the button's state does not.
    if (building_) return; // one build at a time
    building_ = true;
    btnOK.Enabled(false);
    // Tells a finished build from an early return: leaving the block by a plain return is no error
    // to the guard, so its result alone would not show that a style exists.
    bool built = false;
    const bool ok = zel::guard("StyleWizard.btnOK.Action", [&] {
        // A fresh start of the engine's rows, so that a second OK after a failure passes each row once. An empty
        // song (no channel has notes) builds nothing: the rows name bars of a song that is not there.
        int32_t first = 0;
        std::array<uint8_t, 16> proposal{};
        WizardInit(&first, proposal.data());
        if (std::all_of(proposal.begin(), proposal.end(), [](uint8_t d) { return d == 0; })) {
            plat::MsgBox("The song has no notes. Close the style wizard and start it again with the MIDI file to "
                         "build the style from.");
            return;
        }
        FillTemplate();
        int failed = 0;
        for (int r = 0; r < kWizRows; ++r) {
            const int32_t from = wizNumber(txtBarFrom(r)->Text());
            const int32_t length = wizNumber(txtBarlength(r)->Text());
            // A row without a first bar or a length is unused; it is passed over and not counted
            // as failed.
            if (from < 1 || length < 1) continue;
            std::array<uint8_t, 16> map{};
            for (int c = 0; c < 16; ++c) {
                const int32_t v = wizNumber(txtChannel(16 * r + c)->Text());
                // The range is checked before narrowing to a byte, since 257 would otherwise wrap
                // round to 1. Anything outside 1 to 16 becomes 0, the channel left out.
                map[static_cast<std::size_t>(c)] = static_cast<uint8_t>(v >= 1 && v <= 16 ? v : 0);
            }
            // A refused row is only counted and the others still go in; the user hears of it after
            // the style is built.
            if (WizardPartAdd(lblPart(r)->Text().c_str(), from, length, map.data(), popTransposition(r)->ListIndex(),
                              popEffect(r)->ListIndex(), wizNumber(txtVelocity(r)->Text()),
                              wizNumber(txtRepeat(r)->Text())) != 0)
                ++failed;
        }
        const int32_t id = WizardFinish();
        if (id < 0) {
            plat::MsgBox("The style could not be built.");
            return;
        }
        CurrentStyleId = id;
        // The previous file is replaced only if one was open, so building twice in a row does not
        // lose it. The new style has no file yet, hence the reset that follows.
        if (OpenedStyleFile) PrevStyleFile = OpenedStyleFile;
        OpenedStyleFile.reset();
        if (failed > 0) plat::MsgBox(std::to_string(failed) + " row(s) could not be used; see the log.");
        built = true;
    });
    // Done outside the guarded block so that it happens after early returns and caught errors too.
    building_ = false;
    // The window may have been closed while a message was showing, and its button is then left
    // alone.
    if (!isClosed()) btnOK.Enabled(true);
    if (ok && built) Close();
}

// Edits made since the last OK or Save are dropped, because only FillTemplate carries the grid
// into the template in memory.
void StyleWizard::btnCancel_Action()
{
    Close();
}

// Writes the grid to a template file of the user's choice. FillTemplate goes first because the
// save call is given only a path and so writes the template in memory; that template stays updated
// even if the dialog is cancelled.
void StyleWizard::btnSave_Action()
{
    zel::guard("StyleWizard.btnSave.Action", [this] {
        FillTemplate();
        if (GlobalStuff::TemplateMidiFile.empty()) {
            plat::MsgBox("The song has no MIDI file: save the song as a MIDI file first, so the template can name it.");
            return;
        }
        plat::SaveFileDialog dlg;
        dlg.Title = "Save Style Wizard Template";
        dlg.Filter = {FileTypes::Template()};
        const std::optional<plat::FolderItem> file = dlg.ShowModal();
        if (!file) return;
        // A name without the template's extension gets it, so that the wizard's Load Template offers the file;
        // the new file replaces an old one only once it is written.
        const std::string path = GlobalStuff::FileNameCorrectedExtension(file->AbsolutePath(), ".tmp");
        std::string error;
        if (!zel::tmpl::saveTemplateFile(path, error)) {
            GlobalStuff::LogLine(1, "StyleWizard.btnSave.Action: " + error);
            plat::MsgBox(error);
            return;
        }
        // Reached only after a successful write, so a failed or cancelled save keeps the earlier
        // path.
        savedTemplatePath = path;
    });
}

// Starts or stops the preview of a row; the button's caption is the state. The starting call stays
// in its waiting loop while the song plays, and a second click arrives as a nested call through
// DoEvents, finds "Stop" and ends the playing. Both calls then set the caption back to "Play".
void StyleWizard::btnPlay_Action(int row)
{
    using namespace GlobalStuff;
    zel::guard("StyleWizard.btnPlay().Action", [this, row] {
        const int32_t from = wizNumber(txtBarFrom(row)->Text());
        const int32_t length = wizNumber(txtBarlength(row)->Text());
        // A row with no first bar or no length has nothing to play.
        if (from == 0 || length == 0) return;
        plat::PushButton* b = btnPlay(row);
        if (b->Caption() == "Play") {
            b->Caption("Stop");
            // Saved once only: a later preview would otherwise store the mutes set by the one
            // before, and closing would restore those.
            if (!mutesBeforePreview_) mutesBeforePreview_.emplace();
            // A channel sounds if its cell in this row holds any text, and is muted if the cell is
            // empty, so the preview leaves out what the variation leaves out.
            for (int c = 0; c < 16; ++c)
                SetChannelMute(c, txtChannel(16 * row + c)->Text().empty() ? 1 : 0);
            SequencerSetBar(from);
            SequencerSendChannels();
            // The last bar is included: from 5 with length 4 plays bars 5 to 8.
            SmfPlay(CurrentSeqId, from, from + length - 1, 0, 0, 0, 0);
            // Handling events here keeps the window alive, so that Stop and closing work; closing
            // ends the wait even if the song is still playing.
            while (IsPlaying() == 1 && !isClosed())
                plat::DoEvents(10);
        } else {
            StopPlaying();
            while (IsPlaying() == 1)
                plat::DoEvents(10);
        }
        // Events have run in the meantime, so the window is checked and the button looked up again
        // rather than used through the earlier pointer.
        if (!isClosed())
            if (plat::PushButton* again = btnPlay(row)) again->Caption("Play");
    });
}

// Keeps the length within 1 to 16. A length below 1, including a text that reads as 0, switches
// the row off by emptying its first bar as well.
void StyleWizard::txtBarlength_LostFocus(int row)
{
    const double v = wizValue(txtBarlength(row)->Text());
    if (v < 1) {
        txtBarlength(row)->Text("");
        txtBarFrom(row)->Text("");
    }
    if (v > 16) txtBarlength(row)->Text("16");
}

// Keeps the rule that a channel column has one destination in all rows that use it. The column is
// the cell number modulo 16, so cell 37 belongs to column 5.
void StyleWizard::txtChannel_LostFocus(int cell)
{
    zel::guard("StyleWizard.txtChannel().LostFocus", [this, cell] {
        const int c = cell % 16;
        plat::EditField* f = txtChannel(cell);
        std::string text = f->Text();
        // An X empties the whole column, taking the song's channel out of every variation.
        if (text == "x" || text == "X") {
            for (int r = 0; r < kWizRows; ++r)
                txtChannel(16 * r + c)->Text("");
            return;
        }
        const double v = wizValue(text);
        // A number outside 1 to 16 empties this cell only; the rest of the column keeps its
        // destination.
        if (v < 1 || v > 16) {
            f->Text("");
            return;
        }
        // Column 9 is MIDI channel 10, the usual drum channel, so any accepted number there
        // becomes 10.
        if (c == 9) f->Text("10");
        text = f->Text();
        // Changes only rows that have a length and already use this channel. If 12 is typed where
        // other rows hold 11, those become 12, while an empty cell stays empty and its row goes on
        // leaving the channel out.
        for (int r = 0; r < kWizRows; ++r)
            if (wizValue(txtBarlength(r)->Text()) > 0 && wizValue(txtChannel(16 * r + c)->Text()) > 0)
                txtChannel(16 * r + c)->Text(text);
    });
}

// Limits the percentage at both ends: a text that reads as 0 becomes 1, and 250 becomes 200.
void StyleWizard::txtVelocity_LostFocus(int row)
{
    const double v = wizValue(txtVelocity(row)->Text());
    if (v == 0)
        txtVelocity(row)->Text("1");
    else if (v > 200)
        txtVelocity(row)->Text("200");
}

// Unlike the velocity, 0 is allowed here. An empty field that reads as 0 stays empty and reaches
// the engine as 0 repeats.
void StyleWizard::txtRepeat_LostFocus(int row)
{
    const double v = wizValue(txtRepeat(row)->Text());
    if (v < 0)
        txtRepeat(row)->Text("0");
    else if (v > 200)
        txtRepeat(row)->Text("200");
}

// --- Choice dialog ---

StyleWizardChoice::StyleWizardChoice()
    : optMidiFile(this, "optMidiFile"), optTemplate(this, "optTemplate"), optContinue(this, "optContinue"),
      btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Title("Style Wizard");
    Frame(FrameKind::MovableModal);
    Width(379);
    Height(168);
    optMidiFile.SetBounds(20, 14, 339, 20);
    optMidiFile.Caption("Load a midfile");
    optTemplate.SetBounds(20, 46, 339, 20);
    optTemplate.Caption("Load a previously saved template");
    optContinue.SetBounds(20, 78, 339, 20);
    optContinue.Caption("Continue editing current template");
    // The choice that stands unless Event_Open finds a template to continue.
    optMidiFile.Value(true);
    btnOK.SetBounds(90, 126, 80, 22);
    btnOK.Caption("OK");
    btnCancel.SetBounds(206, 126, 80, 22);
    btnCancel.Caption("Cancel");
    // These numbers are the ones Ask returns; 0 serves both for Cancel and for no option set.
    btnOK.Action = [this] { choose(optMidiFile.Value() ? 1 : optTemplate.Value() ? 2 : optContinue.Value() ? 3 : 0); };
    btnCancel.Action = [this] { choose(0); };
}

// Continuing is possible only if the template in memory names a MIDI file, and is then
// preselected. Otherwise the option is disabled and loading a MIDI file stays selected.
void StyleWizardChoice::Event_Open()
{
    if (!GlobalStuff::TemplateMidiFile.empty())
        optContinue.Value(true);
    else
        optContinue.Enabled(false);
}

// Stores the action before closing, because Ask reads it as soon as the modal call returns.
void StyleWizardChoice::choose(int32_t action)
{
    GlobalStuff::StyleWizardAction = action;
    Close();
}

int32_t StyleWizardChoice::Ask()
{
    // Cleared first, so that a window closed without either button counts as a cancel instead of
    // repeating the last choice.
    GlobalStuff::StyleWizardAction = 0;
    instance().ShowModal();
    return GlobalStuff::StyleWizardAction;
}

namespace zel {

// Fills in the hooks through which the style editor reaches these dialogs, so it has to run before
// the first of them is called. The functions capture nothing and fetch the dialog's instance at
// each call, so no window is created here.
void registerStyleTools()
{
    styleWizardHooks().choose = [] { return StyleWizardChoice::Ask(); };
    styleWizardHooks().run = [] { StyleWizard::instance().ShowModal(); };
    styleDialogHooks().velocity = [](const std::string& title, int32_t part, int32_t track) {
        // The word class is needed because the engine has a function of the same name, which would
        // otherwise hide the type.
        class StyleVelocity& v = SingleWindow<class StyleVelocity>::instance();
        v.Title(title);
        // Part and track are set before the modal call, since OK reads them while the window is
        // still showing.
        v.Part = part;
        v.Track = track;
        v.ShowModal();
    };
    styleDialogHooks().loadPart = [] {
        LoadPart& d = LoadPart::instance();
        d.ShowModal();
        // Read after the modal call has returned, when the user's choice is known; loading a track
        // below works the same way.
        return d.Result;
    };
    styleDialogHooks().loadTrack = [] {
        LoadTrack& d = LoadTrack::instance();
        d.ShowModal();
        return d.Result;
    };
    styleDialogHooks().clearTrack = [] { StyleClearTrack::instance().ShowModal(); };
    styleDialogHooks().variationCopy = [] { StyleVariationCopy::instance().ShowModal(); };
    styleDialogHooks().drumNotes = [](const std::string& title) {
        class DrumNoteConversion& d = SingleWindow<class DrumNoteConversion>::instance();
        d.Title(title);
        d.ShowModal();
    };
}

} // namespace zel
