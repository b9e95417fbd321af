/*
 * Edits the preset of the selected live key and stores it in the engine. Opening reads the stored
 * preset, splits its numbers into value and applied flag with Decode and fills the controls; OK
 * checks the entries, joins value and flag again with Encode and writes the key action, then the
 * preset. The full path of the file lives in the help tag of lblFile, whose text is just the
 * cleaned name. The hidden SortList holds the sorted voices, and its rows run parallel to those of
 * the four voice pop-ups, so a pop-up's row leads to the voice number in SortList's row tag.
 */
#include "live_keys/PresetDefinition.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "live_keys/KeyActionCommit.h"
#include "live_view/Live.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <any>
#include <cerrno>
#include <cstdlib>
#include <vector>

// These texts are also the stored form: OK writes the chosen text itself, and opening looks for a
// row with exactly the stored text. Rewording an entry therefore leaves presets saved with the old
// wording without a matching row, while reordering the entries does no harm.
const char* const PresetDefinition::kVariations[18] = {
    "Main A",  "Main B",  "Main C",   "Main D",   "Fill In AA", "Fill In BB", "Fill In CC", "Fill In DD", "Intro A",
    "Intro B", "Intro C", "Ending A", "Ending B", "Ending C",   "Fill In AB", "Fill In BA", "Break AA",   "Break BB"};

namespace {

std::string presetApplyTag(const std::string& what)
{
    return "If checked, the specified " + what + " will be selected when the preset is activated, otherwise " + what +
           " will stay unchanged.";
}

std::string presetVolumeTag(const std::string& first, const std::string& second)
{
    return "If checked, the specified \"" + first + "\"  will be selected when the preset is activated, otherwise \"" +
           second + "\"  will stay unchanged.";
}

// A whole number of at most PresetDefinition::kLargest either way; false for any other text.
bool presetNumber(const std::string& text, int32_t& value)
{
    // Blanks at both ends are cut before parsing: for " 120 " b is 1 and the last other character
    // is at 3, so three characters, "120", remain.
    const auto b = text.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    const std::string t = text.substr(b, text.find_last_not_of(' ') - b + 1);
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // Refuses overflow, text without digits (end has not moved) and anything left after the
    // digits, so "12.5" and "12 3" fail. The caller's value is untouched on refusal.
    if (errno != 0 || end == t.c_str() || *end != '\0' || v < -PresetDefinition::kLargest ||
        v > PresetDefinition::kLargest)
        return false;
    value = int32_t(v);
    return true;
}

// Gives the voice number kept in a row's tag, or -1 for a row without one. any_cast throws when
// the stored type differs, so tags must be set as int32_t, as Event_Open does.
int32_t presetTag(const plat::ListBox& list, int row)
{
    const std::any tag = list.RowTag(row);
    return tag.has_value() ? std::any_cast<int32_t>(tag) : -1;
}

} // namespace

// Sets only captions, places, help texts and handlers; the rows and the preset's values are filled
// in by Event_Open.
PresetDefinition::PresetDefinition()
    : StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"), labelKey(this, "labelKey"),
      lblFile(this, "lblFile"), lblLyrics(this, "lblLyrics"), Label(this, "Label"),
      Description1(this, "Description1", true), PopFileType(this, "PopFileType"), PopPart(this, "PopPart"),
      PopVoice1(this, "PopVoice1"), PopVoice2(this, "PopVoice2"), PopVoice3(this, "PopVoice3"),
      PopVoice4(this, "PopVoice4"), popHighestChordKey(this, "popHighestChordKey"), PopSplit(this, "PopSplit"),
      chkPart(this, "chkPart"), chkVoice1(this, "chkVoice1"), chkVoice2(this, "chkVoice2"),
      chkVoice3(this, "chkVoice3"), chkVoice4(this, "chkVoice4"), chkTempo(this, "chkTempo"),
      chkTransposition(this, "chkTransposition"), chkRightVolume(this, "chkRightVolume"),
      chkLeftVolume(this, "chkLeftVolume"), chkLeftMute(this, "chkLeftMute"), chkAccompVolume(this, "chkAccompVolume"),
      chkHighestChordKey(this, "chkHighestChordKey"), chkKeyboardSplit(this, "chkKeyboardSplit"),
      chkDrumsVolume(this, "chkDrumsVolume"), chkDrumsMute(this, "chkDrumsMute"), chkBassVolume(this, "chkBassVolume"),
      chkBassMute(this, "chkBassMute"), chkOtherVolume(this, "chkOtherVolume"), chkOtherMute(this, "chkOtherMute"),
      txtTempo(this, "txtTempo"), txtTransposition(this, "txtTransposition"), txtRightVolume(this, "txtRightVolume"),
      txtLeftVolume(this, "txtLeftVolume"), txtAccompVolume(this, "txtAccompVolume"),
      txtDrumsVolume(this, "txtDrumsVolume"), txtBassVolume(this, "txtBassVolume"),
      txtOtherVolume(this, "txtOtherVolume"), Lyrics(this, "Lyrics", true), SortList(this, "SortList"),
      btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Title("Preset");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(800);
    Height(418);

    StaticText1.Text("Label:");
    StaticText1.SetBounds(20, 14, 80, 20);
    Label.SetBounds(110, 14, 180, 22);
    Label.TextSize(13);
    // labelKey previews the key: it repeats the label while it is typed, and Event_Open gives it
    // the size and text size of the real key.
    Label.TextChange = [this] { labelKey.Text(Label.Text()); };
    labelKey.SetBounds(300, 10, 60, 40);
    labelKey.TextFont("Arial");
    labelKey.Bold(true);
    labelKey.TextAlign(1);
    labelKey.MultiLine(true);
    StaticText2.Text("Description:");
    StaticText2.SetBounds(20, 58, 80, 20);
    Description1.SetBounds(110, 58, 250, 50);
    Description1.TextSize(13);
    Description1.HelpTag("Optional description for this preset.");
    PopFileType.SetBounds(20, 120, 130, 20);
    PopFileType.HelpTag("Select a style, MIDI or karaoke file to play with this preset.");
    PopFileType.Change = [this] { PopFileType_Change(); };
    lblFile.SetBounds(160, 120, 200, 20);
    lblFile.Text("filename");

    // Places a box that governs other controls and has a click pass it to enableFor. The handler
    // keeps a reference to the box, which stays valid after place returns because the callers hand
    // in members of the dialog.
    const auto place = [this](plat::CheckBox& box, const char* caption, int left, int top, int width,
                              const std::string& tag) {
        box.Caption(caption);
        box.SetBounds(left, top, width, 20);
        if (!tag.empty()) box.HelpTag(tag);
        box.Action = [this, &box] { enableFor(box); };
    };
    place(chkPart, "Variation:", 20, 152, 120, presetApplyTag("variation"));
    PopPart.SetBounds(150, 152, 150, 20);
    const char* voiceCaptions[] = {"Voice 1:", "Voice 2:", "Voice 3:", "Voice 4:"};
    // The voice rows are 30 apart below the variation row: voice 3 (i = 2) has its box and its
    // pop-up at 182 + 60 = 242.
    for (int i = 0; i < 4; ++i) {
        place(*voiceBoxes()[size_t(i)], voiceCaptions[i], 20, 182 + 30 * i, 120,
              "If checked, the specified voice " + std::to_string(i + 1) +
                  " will be selected when the preset is activated, otherwise voice " + std::to_string(i + 1) +
                  " will stay unchanged.");
        voicePops()[size_t(i)]->SetBounds(150, 182 + 30 * i, 210, 20);
    }
    place(chkTempo, "Tempo:", 400, 14, 190, presetApplyTag("tempo"));
    place(chkTransposition, "Transposition:", 400, 40, 190, presetApplyTag("transposition"));
    place(chkRightVolume, "Right hand volume:", 400, 66, 190,
          presetVolumeTag("right hand volume", "right hand volume"));
    place(chkLeftVolume, "Left hand volume:", 400, 92, 190, presetVolumeTag("left hand volume", "left hand volume"));
    place(chkAccompVolume, "Accompaniment volume:", 400, 118, 190,
          presetVolumeTag("accompaniment volume", "accompaniment  volume"));
    place(chkDrumsVolume, "Drums volume:", 400, 144, 190, presetVolumeTag("drums volume", "drums volume"));
    place(chkBassVolume, "Bass volume:", 400, 170, 190, presetVolumeTag("bass volume", "bass volume"));
    place(chkOtherVolume, "Other volume:", 400, 196, 190, presetVolumeTag("other volume", "other volume"));
    place(chkHighestChordKey, "Highest chord key:", 400, 222, 190, presetApplyTag("highest chord key"));
    place(chkKeyboardSplit, "Keyboard split:", 400, 248, 190, presetApplyTag("keyboard split"));
    int row = 0;
    // The fields must be listed in the order of the boxes placed above, as the row alone sets
    // their height: the boxes start at 14 and are 26 apart, so txtOtherVolume in row 7 lands at 14
    // + 182 = 196, beside its box.
    for (plat::EditField* f : {&txtTempo, &txtTransposition, &txtRightVolume, &txtLeftVolume, &txtAccompVolume,
                               &txtDrumsVolume, &txtBassVolume, &txtOtherVolume}) {
        f->SetBounds(600, 14 + 26 * row++, 60, 22);
        f->TextSize(13);
    }
    int muteRow = 0;
    // The mute boxes do not go through place, so a click on one enables or disables nothing. Their
    // tops repeat those of the left hand, drums, bass and other volume rows.
    for (plat::CheckBox* mute : {&chkLeftMute, &chkDrumsMute, &chkBassMute, &chkOtherMute}) {
        mute->Caption("Mute");
        const int top[] = {92, 144, 170, 196};
        mute->SetBounds(680, top[muteRow++], 80, 20);
    }
    popHighestChordKey.SetBounds(600, 222, 120, 20);
    popHighestChordKey.HelpTag(
        "Specifies the split between left hand chord area and right hand melody area of the MIDI keyboard "
        "controller connected to the MIDI In port. Be aware that the numbering of the notes may be not the same as "
        "the ones printed on your keyboard. The C0 listed here is the MIDI Note with databyte1 = 0. If your 61 keys "
        "keyboard lists a C0 as lowest key then this corresponds with the C2 in this software.");
    PopSplit.SetBounds(600, 248, 120, 20);
    PopSplit.HelpTag(
        "Specifies an optional range of the keyboard for a second melody instrument. It uses the same instrument "
        "as the bass channel, which is defined in the multivoice. If none, there is no range of the keyboard "
        "assigned to this. If the value is lower than the highest chordkey then the split area is to the left of "
        "the chord area. If the value is higher than the highest chordkey then the split area is to the right of "
        "the melody area.");
    lblLyrics.Text("Show text below in Live window");
    lblLyrics.SetBounds(400, 278, 380, 20);
    Lyrics.SetBounds(400, 298, 380, 80);
    Lyrics.TextFont("Courier New");
    Lyrics.TextSize(13);
    // SortList is a working list for ordering the voices by name and remembering their numbers;
    // the user picks from the pop-ups instead.
    SortList.Visible(false);
    SortList.SortedColumn(0);
    btnOK.Caption("OK");
    btnOK.SetBounds(20, 388, 80, 20);
    btnCancel.Caption("Cancel");
    btnCancel.SetBounds(280, 388, 80, 20);
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

// The order is a contract: stored[] in Event_Open and the values[] indexes in btnOK_Action follow
// it, so moving or inserting an entry means changing both. The array is built anew on each call,
// but its pointers lead to the dialog's own controls.
std::array<PresetDefinition::NumberSetting, 8> PresetDefinition::numbers()
{
    return {NumberSetting{&chkTempo, &txtTempo, nullptr, "tempo"},
            {&chkTransposition, &txtTransposition, nullptr, "transposition"},
            {&chkRightVolume, &txtRightVolume, nullptr, "right hand volume"},
            {&chkLeftVolume, &txtLeftVolume, &chkLeftMute, "left hand volume"},
            {&chkAccompVolume, &txtAccompVolume, nullptr, "accompaniment volume"},
            {&chkDrumsVolume, &txtDrumsVolume, &chkDrumsMute, "drums volume"},
            {&chkBassVolume, &txtBassVolume, &chkBassMute, "bass volume"},
            {&chkOtherVolume, &txtOtherVolume, &chkOtherMute, "other volume"}};
}

// Finds the controls a box governs by comparing addresses and enables them to match its state. It
// runs on a click and also after Event_Open sets a box. Disabling does not empty a control: its
// value is still stored, marked as unapplied, and comes back at the next opening.
void PresetDefinition::enableFor(plat::CheckBox& box)
{
    const bool on = box.Value();
    if (&box == &chkPart) PopPart.Enabled(on);
    if (&box == &chkHighestChordKey) popHighestChordKey.Enabled(on);
    if (&box == &chkKeyboardSplit) PopSplit.Enabled(on);
    for (size_t i = 0; i < 4; ++i)
        if (&box == voiceBoxes()[i]) voicePops()[i]->Enabled(on);
    for (const NumberSetting& n : numbers())
        if (&box == n.box) {
            n.field->Enabled(on);
            if (n.mute) n.mute->Enabled(on);
        }
}

void PresetDefinition::Event_Open()
{
    zel::guard("PresetDefinition.Open", [this] {
        Live& live = Live::instance();
        for (const char* t : {"Style", "MIDI file", "Karaoke file"})
            PopFileType.AddRow(t);
        for (const char* v : kVariations)
            PopPart.AddRow(v);
        // Without a key text the preview keeps the size given in the constructor.
        if (plat::StaticText* keyText = live.KeyText(live.SelectedKey)) {
            labelKey.Width(keyText->Width());
            labelKey.Height(keyText->Height());
            labelKey.TextSize(keyText->TextSize());
            labelKey.FitTextSize(keyText->FitTextSize());
        }
        // The live window's label and description are taken over only if the key already holds a
        // preset; for a key of another type they describe that other action.
        if (live.type1 == 6) {
            Label.Text(live.KeyLabel);
            Description1.Text(live.KeyDescription);
        }

        int32_t fileType = 0;
        std::array<char, 512> path{};
        std::array<char, 80> variation{}, font{};
        std::vector<char> text(10000, '\0');
        std::array<int32_t, 21> v{};
        // The places in v follow the engine's argument order: 0 tempo, 1 to 4 the voices, 5
        // transposition, 6 to 11 mute and volume in turn for drums, bass and other, 12 and 13 left
        // hand mute and volume, 14 accompaniment, 15 right hand, 19 highest chord key and 20
        // split. LiveSetPreset in btnOK_Action takes them in the same order, so the two calls must
        // change together.
        LiveGetPreset(live.SelectedKey, &fileType, path.data(), variation.data(), &v[0], &v[1], &v[2], &v[3], &v[4],
                      &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16],
                      font.data(), &v[17], &v[18], text.data(), &v[19], &v[20]);
        // The texts are read as C strings below, so a zero in the last place keeps a completely
        // filled buffer from being read past its end.
        path.back() = variation.back() = 0;
        text.back() = 0;
        // A type outside 0 to 2 falls back to row 0, a style.
        PopFileType.SetIndexWithoutAction(fileType >= 0 && fileType <= 2 ? fileType : 0);
        // The help tag carries the whole path because btnOK_Action reads it back from there; the
        // cleaned name could not be turned back into a path.
        lblFile.HelpTag(path.data());
        lblFile.Text(GlobalStuff::CleanFileName(path.data()));

        std::string part = variation.data();
        // A leading "*" marks a variation that is not applied: "*Main B" selects Main B with the
        // box off, "Main B" selects it with the box on. An empty text counts as applied and
        // matches no row.
        const bool partApplied = part.empty() || part[0] != '*';
        if (!partApplied) part.erase(0, 1);
        chkPart.Value(partApplied);
        enableFor(chkPart);
        for (int r = 0; r < PopPart.ListCount(); ++r)
            if (PopPart.List(r) == part) PopPart.ListIndex(r);

        for (size_t i = 0; i < 4; ++i) {
            bool applied = true;
            // Decode splits number and flag: a stored -999988 lies below -500000, so it is voice
            // 12 with the box off, while a stored 12 is voice 12 with the box on. The voices must
            // be known before the list is built below, which keeps a voice in use whatever its
            // name.
            openedVoices_[i] = Decode(v[1 + i], applied);
            voiceBoxes()[i]->Value(applied);
            enableFor(*voiceBoxes()[i]);
        }
        // The voices set up (a name not beginning with "ZZZ"), and any other voice the preset already uses, by its
        // number.
        for (int32_t voice = 0; voice < 500; ++voice) {
            std::string name = GlobalStuff::MultiVoiceName(voice);
            if (name.compare(0, 3, "ZZZ") == 0) {
                if (std::find(openedVoices_.begin(), openedVoices_.end(), voice) == openedVoices_.end()) continue;
                // The shown number counts from 1, so voice 41 reads "Multi voice 42"; the row tag
                // keeps 41.
                name = "Multi voice " + std::to_string(voice + 1);
            }
            SortList.AddRowNoAction(name);
            // Sorting separates row and voice number, so the number has to go with the row as its
            // tag.
            SortList.RowTag(SortList.LastIndex(), voice);
        }
        // Sorting must come before the copy into the pop-ups: row r of a pop-up has to be row r of
        // SortList, or OK would store another voice than the one shown. For the same reason the
        // pop-ups must not be sorted or filtered by themselves.
        SortList.Sort();
        for (PopUpMenuTq* pop : voicePops())
            for (int r = 0; r < SortList.ListCount(); ++r)
                pop->AddRow(SortList.List(r));
        // A voice number outside 0 to 499 finds no row here; btnOK_Action then falls back on
        // openedVoices_ for a pop-up without a selection.
        for (int r = 0; r < SortList.ListCount(); ++r)
            for (size_t i = 0; i < 4; ++i)
                if (presetTag(SortList, r) == openedVoices_[i]) voicePops()[i]->ListIndex(r);

        // tempo, transposition, right, left, accompaniment, drums, bass, other as the engine orders them
        const size_t stored[] = {0, 5, 15, 13, 14, 7, 9, 11};
        const auto settings = numbers();
        // The index i runs in the order of numbers(), and stored[i] gives the place in v: the left
        // hand volume is entry 3 and comes from v[13].
        for (size_t i = 0; i < settings.size(); ++i) {
            bool applied = true;
            const int32_t value = Decode(v[stored[i]], applied);
            settings[i].box->Value(applied);
            settings[i].field->Text(std::to_string(value));
            // Must follow the setting of the box, whose state it reads; it also enables or
            // disables the mute box of the setting.
            enableFor(*settings[i].box);
        }
        // The mutes carry no applied flag of their own and are plain 0 or 1; they count along with
        // the volume they stand beside.
        chkDrumsMute.Value(v[6] == 1);
        chkBassMute.Value(v[8] == 1);
        chkOtherMute.Value(v[10] == 1);
        chkLeftMute.Value(v[12] == 1);
        Lyrics.SetTextNoAction(text.data());

        popHighestChordKey.RemoveAllRows();
        PopSplit.RemoveAllRows();
        // "None" takes row 0 of the split list, so a note stands one row lower there than in the
        // chord key list: note 36 is row 36 in popHighestChordKey and row 37 in PopSplit. The
        // preset stores the row, which is why the split may reach 128 and the chord key only 127.
        PopSplit.AddRow("None");
        for (int32_t n = 0; n < 128; ++n) {
            popHighestChordKey.AddRow(GlobalStuff::NoteName(n));
            PopSplit.AddRow(GlobalStuff::NoteName(n));
        }
        bool applied = true;
        const int32_t highest = Decode(v[19], applied);
        chkHighestChordKey.Value(applied);
        if (highest >= 0 && highest < 128) popHighestChordKey.SetIndexWithoutAction(highest);
        enableFor(chkHighestChordKey);
        // Decode sets applied afresh on each call, so the flag of the chord key does not carry
        // over to the split.
        const int32_t split = Decode(v[20], applied);
        chkKeyboardSplit.Value(applied);
        if (split >= 0 && split <= 128) PopSplit.SetIndexWithoutAction(split);
        enableFor(chkKeyboardSplit);
    });
}

// Asks about unsaved changes before another file is opened. Cancel stops the opening, No lets it
// go on without saving, and Yes makes it depend on the outcome of SaveFileAs.
bool PresetDefinition::changedFileMayGo(bool style)
{
    using namespace GlobalStuff;
    // The engine is asked for a style under its id plus 100 and for a song under its plain id; any
    // answer but 1 goes on without a question.
    if (SmfIsDirty(style ? CurrentStyleId + 100 : CurrentSeqId) != 1) return true;
    const plat::MsgAnswer a = style ? plat::MsgBox("Style has been changed, do you want to save it?",
                                                   plat::MsgButtons::YesNoCancel, "Style changed")
                                    : plat::MsgBox("Sequence has been changed, do you want to save it?",
                                                   plat::MsgButtons::YesNoCancel, "Sequence changed");
    if (a == plat::MsgAnswer::Cancel) return false;
    // A save dialog cancelled after Yes keeps the changed file too.
    return a != plat::MsgAnswer::Yes || SaveFileAs(style ? 2 : 1);
}

// Fits the dialog to the chosen file type, then has the user open a file of that type and takes
// over its path. The path reaches the preset only through the help tag of lblFile.
void PresetDefinition::PopFileType_Change()
{
    zel::guard("PresetDefinition.PopFileType.Change", [this] {
        const int row = PopFileType.ListIndex();
        const bool style = row == 0;
        // These controls are shown for a style only. Hiding leaves their contents alone, and
        // btnOK_Action still checks and stores them for a MIDI or karaoke file.
        std::vector<plat::Control*> styleControls = {
            &chkPart, &PopPart, &chkHighestChordKey, &popHighestChordKey, &chkKeyboardSplit, &PopSplit};
        for (size_t i = 0; i < 4; ++i) {
            styleControls.push_back(voiceBoxes()[i]);
            styleControls.push_back(voicePops()[i]);
        }
        for (const NumberSetting& n : numbers()) {
            styleControls.push_back(n.box);
            styleControls.push_back(n.field);
            if (n.mute) styleControls.push_back(n.mute);
        }
        for (plat::Control* c : styleControls)
            c->Visible(style);
        // The text and its caption are hidden for a karaoke file, row 2.
        lblLyrics.Visible(row != 2);
        Lyrics.Visible(row != 2);
        // When the row is set by code, as on opening, the work ends with the visibility; without
        // this test, filling in the dialog could ask for a file.
        if (PopFileType.NoAction > 0) return;
        if (changedFileMayGo(style)) {
            if (style) {
                GlobalStuff::OpenStyle();
                if (GlobalStuff::OpenedStyleFile) {
                    lblFile.HelpTag(GlobalStuff::OpenedStyleFile->AbsolutePath());
                    lblFile.Text(GlobalStuff::CleanFileName(GlobalStuff::OpenedStyleFile->AbsolutePath()));
                }
            } else {
                GlobalStuff::OpenMidiFile();
                if (GlobalStuff::OpenedMidiFile) {
                    lblFile.HelpTag(GlobalStuff::OpenedMidiFile->AbsolutePath());
                    lblFile.Text(GlobalStuff::CleanFileName(GlobalStuff::OpenedMidiFile->AbsolutePath()));
                }
            }
        }
        // Runs after each choice by the user, even if no file was opened, so a tempo typed earlier
        // gives way to the engine's current one.
        txtTempo.Text(std::to_string(LiveGetTempo()));
    });
}

// Each refusal returns before Close, so the dialog stays open with its entries. The order is
// check, encode, remember the old action, write the action, write the preset.
void PresetDefinition::btnOK_Action()
{
    using namespace zel::livekeys;
    zel::guard("PresetDefinition.btnOK.Action", [this] {
        Live& live = Live::instance();
        const int32_t key = live.SelectedKey;
        const std::string label = Label.Text(), description = Description1.Text(), path = lblFile.HelpTag(),
                          lyrics = Lyrics.Text();
        if (label.empty()) {
            plat::MsgBox("You must enter a label name.");
            return;
        }
        // The || chain stops at the first text that does not fit.
        if (!fitsBuffer(label, kMaxLabel, "label") || !fitsBuffer(description, kMaxDescription, "description") ||
            !fitsBuffer(path, kMaxPath, "file path") || !fitsBuffer(lyrics, kMaxLyrics, "text"))
            return;
        // Every entry is checked before anything is written.
        const auto settings = numbers();
        std::array<int32_t, 8> values{};
        for (size_t i = 0; i < settings.size(); ++i) {
            // A number is checked even when its box is off, since it is stored all the same; an
            // empty field therefore stops OK in either case.
            if (!presetNumber(settings[i].field->Text(), values[i])) {
                plat::MsgBox("The " + std::string(settings[i].name) + " must be a whole number from " +
                             std::to_string(-kLargest) + " to " + std::to_string(kLargest) + ".");
                settings[i].field->SetFocus();
                return;
            }
            // An unapplied 120 becomes 120 - 1000000 = -999880. The limits keep the two ranges
            // apart: the lowest applied number is -499999 and the highest unapplied one is 499999
            // - 1000000 = -500001, on either side of the -500000 that Decode tests.
            values[i] = Encode(values[i], settings[i].box->Value());
        }
        std::array<int32_t, 4> voices{};
        for (size_t i = 0; i < 4; ++i) {
            const int row = voicePops()[i]->ListIndex();
            // Turns the pop-up's row into a voice number through SortList. Without a selection the
            // voice read on opening is stored again.
            const int32_t voice = row >= 0 ? presetTag(SortList, row) : openedVoices_[i];
            voices[i] = Encode(voice, voiceBoxes()[i]->Value());
        }
        // Mirrors the reading in Event_Open: with the box off, Main B is stored as "*Main B".
        const std::string variation = (chkPart.Value() ? std::string() : std::string("*")) + PopPart.Text();
        // The save information of the file when it exists; the path goes as it stands.
        std::string saveInfo;
        if (!path.empty()) {
            std::string resolved = path;
            const auto file = GlobalStuff::GetFolderItemWithSaveInfo(resolved, saveInfo);
            // Save information for a file that does not exist, or of more than 4000 bytes, is
            // dropped whole rather than cut; the preset is then stored with size 0 and a null
            // pointer.
            if (!GlobalStuff::FileExists(file) || saveInfo.size() > 4000) saveInfo.clear();
        }
        // No selection gives an index of -1, which max turns into row 0: the lowest note here and
        // "None" for the split below.
        const int32_t highest = Encode(std::max(0, popHighestChordKey.ListIndex()), chkHighestChordKey.Value());
        const int32_t split = Encode(std::max(0, PopSplit.ListIndex()), chkKeyboardSplit.Value());

        // The key's action as it was, to put back when the preset is refused.
        int32_t oldType = 0, oldFunc = 0, oldVoice = 0, oldNote = 0, oldRoot = 0, oldChordType = 0, oldBass = 0,
                unused = 0, menu = 0, oldAutoReturn = 0, paste = 0;
        std::array<char, 512> oldDown{}, oldUp{}, oldLabel{}, unusedText{};
        std::array<char, 1024> oldDescription{};
        // Has to be read before the write below, which replaces the action.
        LiveGetKeyAction(key, &oldType, &oldFunc, &oldVoice, &oldNote, &oldRoot, &oldChordType, &oldBass,
                         oldDown.data(), oldUp.data(), &unused, &menu, &oldAutoReturn, oldLabel.data(),
                         unusedText.data(), oldDescription.data(), &paste);
        // The action goes first, so a refusal here returns with the preset untouched.
        if (LiveSetKeyAction(key, 6, 0, 0, 0, 0, 0, 0, "", "", 0, 0, label.c_str(), description.c_str()) != 0) {
            plat::MsgBox("The preset could not be stored.");
            return;
        }
        const auto* info = reinterpret_cast<const uint8_t*>(saveInfo.data());
        // values[] is in the order of numbers(), not in that of the arguments: values[5] is the
        // drums volume, values[3] the left hand, values[4] the accompaniment and values[2] the
        // right hand. The compiler would not notice a swap, as these are all int32_t.
        if (LiveSetPreset(key, PopFileType.ListIndex(), path.c_str(), int32_t(saveInfo.size()),
                          saveInfo.empty() ? nullptr : info, variation.c_str(), values[0], voices[0], voices[1],
                          voices[2], voices[3], values[1], chkDrumsMute.Value() ? 1 : 0, values[5],
                          chkBassMute.Value() ? 1 : 0, values[6], chkOtherMute.Value() ? 1 : 0, values[7],
                          chkLeftMute.Value() ? 1 : 0, values[3], values[4], values[2], 0, "Monaco", 13, 1,
                          lyrics.c_str(), highest, split) != 0) {
            // Puts the remembered action back, so that a refused preset does not leave the key
            // marked as type 6.
            LiveSetKeyAction(key, oldType, oldFunc, oldVoice, oldNote, oldRoot, oldChordType, oldBass, oldDown.data(),
                             oldUp.data(), 0, oldAutoReturn, oldLabel.data(), oldDescription.data());
            plat::MsgBox("The preset could not be stored.");
            return;
        }
        // Reached only when both writes succeeded; the redraw shows the new label on the key.
        live.DisplayKeyLabels();
        Close();
    });
}
