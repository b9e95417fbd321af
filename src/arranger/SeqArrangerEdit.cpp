/*
 * Edits one bar of the arranger: its chords, style, variation and multivoice. Event_Open fills
 * both lists, fixes the bar from the arranger's barEdited and firstbar, and loads the bar's
 * present values. The style button only changes the choice held in memory. OK compares that choice
 * with the style found on opening, writes the bar through the engine, loads a newly picked style
 * and then updates the arranger's boxes. The event ids and both style names live in the arranger
 * window, so that window must exist while the dialog is in use.
 */
#include "arranger/SeqArrangerEdit.h"

#include "arranger/SeqArranger.h"

#include "core/Errors.h"
#include "documents/Documents.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"

#include <any>

namespace {

// Row 0 leaves the part alone. The text of any other row is handed to the engine as it stands, and
// Event_Open finds the present part by comparing texts, so rewording a row changes both.
const char* const kArrangerPartRows[] = {"Unchanged", "none",       "Main A",     "Main B",     "Main C",
                                         "Main D",    "Fill In AA", "Fill In BB", "Fill In CC", "Fill In DD",
                                         "Intro A",   "Intro B",    "Intro C",    "Ending A",   "Ending B",
                                         "Ending C",  "Fill In AB", "Fill In BA", "Break AA",   "Break BB"};

std::string arrangerEditTrim(const std::string& s)
{
    // Strips blanks only, not tabs. For "  Main A " the first other character is at 2 and the last
    // at 7, so 6 characters are taken. A text of blanks alone gives an empty string.
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

} // namespace

SeqArrangerEdit::SeqArrangerEdit()
    : StaticText1(this, "StaticText1"), txtChords(this, "txtChords"), StaticText2(this, "StaticText2"),
      btnStyle(this, "btnStyle"), StaticText3(this, "StaticText3"), Part(this, "Part"),
      StaticText4(this, "StaticText4"), MultiVoice(this, "MultiVoice"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("Sub Menu");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    SetBounds(200, 120, 312, 379);
    StaticText1.SetBounds(42, 14, 77, 20);
    StaticText1.Text("Chord:");
    txtChords.SetBounds(131, 14, 132, 22);
    txtChords.TextSize(13);
    txtChords.HelpTag("Chords, insert commas to indicate beats if chords don't start at the first beat.");
    StaticText2.SetBounds(42, 47, 77, 20);
    StaticText2.Text("Style:");
    btnStyle.SetBounds(131, 47, 132, 22);
    btnStyle.Caption("Unchanged");
    btnStyle.HelpTag("Style");
    StaticText3.SetBounds(42, 86, 77, 20);
    StaticText3.Text("Variation:");
    Part.SetBounds(131, 81, 132, 20);
    Part.HelpTag("Variation");
    StaticText4.SetBounds(42, 119, 77, 20);
    StaticText4.Text("Multivoice:");
    MultiVoice.SetBounds(131, 119, 132, 240);
    MultiVoice.ColumnCount(1);
    btnOK.SetBounds(20, 160, 80, 20);
    btnOK.Caption("OK");
    btnCancel.SetBounds(20, 203, 80, 20);
    btnCancel.Caption("Cancel");
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { btnCancel_Action(); };
    btnStyle.Action = [this] { btnStyle_Action(); };
}

SeqArranger& SeqArrangerEdit::arranger() const
{
    return zel::deref(SeqArranger::existing(), "arranger window");
}

void SeqArrangerEdit::EditBar(SeqArranger& arranger, int32_t bar)
{
    (void)arranger;
    // The bar number given here is used for the title only; Event_Open works out the bar to edit,
    // so the caller must have set barEdited to the matching slot.
    SeqArrangerEdit& dialog = instance();
    dialog.Title("Bar " + std::to_string(bar));
    dialog.ShowModal();
}

void SeqArrangerEdit::Part_Open()
{
    zel::guard("SeqArranger.Part.Open", [this] {
        Part.RemoveAllRows();
        for (const char* row : kArrangerPartRows)
            Part.AddRow(row);
    });
}

void SeqArrangerEdit::MultiVoice_Open()
{
    zel::guard("SeqArranger.Multivoice.Open", [this] {
        // The names are sorted in the arranger's hidden list, with each voice number attached to
        // its cell as a tag. That way the number follows its name through the sort.
        plat::ListBox& sorter = arranger().VoiceList;
        sorter.DeleteAllRows();
        for (int32_t voice = 0; voice < 500; ++voice) {
            const std::string name = GlobalStuff::MultiVoiceName(voice);
            // Voices whose name begins with ZZZ are not offered.
            if (name.compare(0, 3, "ZZZ") == 0) continue;
            sorter.AddRow(name);
            sorter.CellTag(sorter.ListCount() - 1, 0, voice);
        }
        sorter.SortedColumn(0);
        sorter.SortAscending(true);
        sorter.Sort();
        MultiVoice.DeleteAllRows();
        MultiVoice.AddRow("Unchanged");
        // The two fixed rows stay on top, outside the sort. The tags must be int32_t, since
        // btnOK_Action casts them back to exactly that type.
        MultiVoice.RowTag(0, int32_t(-2));
        MultiVoice.AddRow("none");
        MultiVoice.RowTag(1, int32_t(-1));
        for (int row = 0; row < sorter.ListCount(); ++row) {
            MultiVoice.AddRow(sorter.List(row));
            MultiVoice.RowTag(MultiVoice.ListCount() - 1, sorter.CellTag(row, 0));
        }
    });
}

void SeqArrangerEdit::Event_Open()
{
    // The lists must be filled before the bar is read, because its part and voice are selected by
    // searching their rows.
    Part_Open();
    MultiVoice_Open();
    zel::guard("SeqArrangerEdit", [this] {
        SeqArranger& a = arranger();
        // A slot past the end of the page means the next bar on: the arranger turns one page and
        // its first box is taken.
        if (a.barEdited >= a.numberOfBars) {
            a.YScrollBar.Value(a.YScrollBar.Value() + a.YScrollBar.PageStep());
            a.barEdited = 0;
        }
        // The bar is fixed now: OK writes this bar even when playback pages the arranger meanwhile.
        bar_ = a.barEdited + a.firstbar;
        const int32_t seq = GlobalStuff::CurrentSeqId;
        char chords[512] = {};
        int32_t event = 0;
        // The ids are cleared first, so that a value above 0 after the call means the bar has such
        // an event.
        a.styleEventId = 0;
        a.partEventId = 0;
        a.multivoiceEventId = 0;
        SmfGetArrangerBar(seq, bar_, &event, &a.styleEventId, &a.partEventId, &a.multivoiceEventId, chords);
        chords[sizeof chords - 1] = 0;
        txtChords.Text(chords);
        if (a.styleEventId > 0) {
            int32_t copy = a.styleEventId;
            a.fullStyleName = GlobalStuff::GetEventValue1(seq, copy).toUtf8();
            if (copy == -1) GlobalStuff::LogLine(1, "Invalid eventId in SeqArrangerEdit.Open fullStyleName");
            btnStyle.Caption(GlobalStuff::CleanFileName(a.fullStyleName));
        } else {
            a.fullStyleName.clear();
            btnStyle.Caption("Unchanged");
        }
        // Keeps the style found on opening; btnOK_Action compares with it to tell an added,
        // removed or replaced style from an unchanged one.
        a.fullStyleNameOriginal = a.fullStyleName;
        pickedStyle_.reset();

        int32_t partCopy = a.partEventId;
        std::string part;
        if (partCopy > 0) part = arrangerEditTrim(GlobalStuff::GetEventValue1(seq, partCopy).toUtf8());
        if (partCopy == -1) GlobalStuff::LogLine(1, "Invalid eventId in SeqArrangerEdit.Open sPart");
        // Unchanged is the default and remains selected when the bar has no part or its text
        // matches no row.
        Part.ListIndex(0);
        for (int row = 0; row < Part.ListCount(); ++row)
            if (!part.empty() && arrangerEditTrim(Part.List(row)) == part) Part.ListIndex(row);

        MultiVoice.ListIndex(0);
        if (a.multivoiceEventId > 0) {
            int32_t copy = a.multivoiceEventId;
            const std::string voice = arrangerEditTrim(GlobalStuff::GetEventValue1(seq, copy).toUtf8());
            if (copy == -1) GlobalStuff::LogLine(1, "Invalid eventId in SeqArrangerEdit.Open sMultivoice");
            for (int row = 1; row < MultiVoice.ListCount(); ++row)
                if (arrangerEditTrim(MultiVoice.List(row)) == voice) MultiVoice.ListIndex(row);
        }
        txtChords.SetFocus();
    });
}

void SeqArrangerEdit::btnStyle_Action()
{
    zel::guard("SeqArranger.btnStyle.Action", [this] {
        SeqArranger& a = arranger();
        // Without a style the file choice opens at once. With one, the first question offers
        // another style, and only a No leads to the question of removing it.
        if (a.fullStyleName.empty() ||
            plat::MsgBox("Load another style?", plat::MsgButtons::YesNo, "") == plat::MsgAnswer::Yes) {
            const std::string path = GlobalStuff::PickStyleName();
            // A cancelled pick keeps the earlier choice, its file included.
            if (path.empty()) return;
            pickedStyle_ = GlobalStuff::PickedStyle;
            a.fullStyleName = path;
            btnStyle.Caption(GlobalStuff::CleanFileName(path));
        } else if (plat::MsgBox("Remove this style?", plat::MsgButtons::YesNo, "") == plat::MsgAnswer::Yes) {
            a.fullStyleName.clear();
            pickedStyle_.reset();
            btnStyle.Caption("Unchanged");
        }
    });
}

void SeqArrangerEdit::btnOK_Action()
{
    zel::guard("SeqArranger.btnOk", [this] {
        SeqArranger& a = arranger();
        const int32_t seq = GlobalStuff::CurrentSeqId;
        // -1 removes the style and 1 adds one. Replacing one style by another stays 0, as the bar
        // keeps its style event; newStyle below covers that case.
        int32_t styleChange = 0;
        if (a.fullStyleName.empty() && !a.fullStyleNameOriginal.empty())
            styleChange = -1;
        else if (!a.fullStyleName.empty() && a.fullStyleNameOriginal.empty())
            styleChange = 1;
        const std::string chords = txtChords.Text();
        const int voiceRow = MultiVoice.ListIndex();
        // Row 0 gives -2 (unchanged) and row 1 gives -1 (none); later rows give the voice number
        // in their tag.
        const int32_t voice = voiceRow < 2 ? voiceRow - 2 : std::any_cast<int32_t>(MultiVoice.RowTag(voiceRow));
        const std::string part = Part.ListIndex() > 0 ? Part.List(Part.ListIndex()) : std::string();
        const bool newStyle = !a.fullStyleName.empty() && a.fullStyleName != a.fullStyleNameOriginal;
        // Checked before the engine is called, so a missing style file leaves the bar unwritten.
        if (newStyle && !pickedStyle_) throw zel::NilObjectException("picked style file");

        // The engine gets a local copy, so a refused edit leaves the arranger's id as it was.
        int32_t styleEvent = a.styleEventId;
        if (SmfSetArrangerBar(seq, bar_, styleChange, &styleEvent, part.c_str(), voice, chords.c_str()) < 0) {
            // Refused as a whole (chords that do not read): nothing was written; the dialog stays open.
            GlobalStuff::DisplayMessageIfAny();
            return;
        }
        a.styleEventId = styleEvent;
        if (a.styleEventId > 0 && newStyle) {
            // Starts at -1, so it still reads as a failure if LoadStyle sets no id.
            int32_t styleId = -1;
            GlobalStuff::LoadStyle(pickedStyle_, styleId, seq, a.styleEventId, std::string());
            if (styleId >= 0) {
                SmfSetEventValue1(seq, a.styleEventId, a.fullStyleName.c_str());
            } else {
                // The style did not load: the bar's edit is taken back whole.
                SmfUndo(seq);
                GlobalStuff::LogLine(1, "SeqArrangerEdit: bar " + std::to_string(bar_) + " left unchanged");
            }
        }
        // Playback may have turned the page meanwhile; a bar no longer on it needs no drawing.
        const int32_t index = bar_ - a.firstbar;
        if (index >= 0 && index < a.numberOfBars && index < SeqArranger::kSlots && a.barElement[size_t(index)]) {
            const int32_t widthBefore = a.barElement[size_t(index)]->width;
            a.eventId = 0;
            a.eof = false;
            a.CreateElement(bar_);
            // With the same width only this box is redrawn; otherwise the boxes after it move and
            // the page is built again. A box stretched to the end of its row, say from 107 to 112,
            // is measured as 107 here and so also takes the full build, which stretches it again.
            if (a.barElement[size_t(index)]->width == widthBefore)
                a.DrawElement(a.ArrangerCanvas.Graphics(), index, false);
            else
                a.ArrangerPaint();
        }
        a.barEdited = -1;
        Close();
    });
}

void SeqArrangerEdit::btnCancel_Action()
{
    Close();
}
