/*
 * Lets the user pick a multivoice and writes its number into one sequence event. pick stores the
 * target event in the shared instance, marks the row matching the current text and shows the
 * dialog modally. Event_Open fills the list with numbers kept as cell tags, and a click writes the
 * clicked row's tag to the target, runs the optional afterWrite callback and closes. Cancel closes
 * without writing.
 */
#include "multivoice/MultiVoice.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"

#include <stdexcept>

namespace {

std::string multiVoicePickerTrim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

MultiVoice::MultiVoice() : VoiceList(this, "VoiceList"), btnCancel(this, "btnCancel")
{
    Name = "MultiVoice";
    Title("Select Multivoice");
    Frame(FrameKind::MovableModal);
    Width(300);
    Height(374);
    Resizable(false);
    MinWidth(64);
    MinHeight(64);
    MaxWidth(32000);
    MaxHeight(32000);
    VoiceList.SetBounds(20, 15, 264, 307);
    VoiceList.ColumnCount(1);
    VoiceList.CellClick = [this](int row, int column, int, int) { return VoiceList_CellClick(row, column); };
    btnCancel.SetBounds(204, 334, 80, 20);
    btnCancel.Caption("Cancel");
    btnCancel.Action = [this] { btnCancel_Action(); };
}

void MultiVoice::Event_Open()
{
    zel::guard("MultiVoice.Open", [&] {
        for (int32_t n = 0; n < 500; ++n) {
            const std::string name = GlobalStuff::MultiVoiceName(n);
            // Names starting with "ZZZ" are left out, so a row's position is not its voice number;
            // the tag carries the number instead.
            if (name.compare(0, 3, "ZZZ") == 0) continue;
            VoiceList.AddRow(name);
            VoiceList.CellTag(VoiceList.ListCount() - 1, 0, n);
        }
        VoiceList.SortedColumn(0);
        VoiceList.Sort();
        // Inserted after sorting so that "none" stays on top. Its tag is an int32_t like the
        // others, because the click handler's any_cast needs that exact type.
        VoiceList.InsertRow(0, "none");
        VoiceList.CellTag(0, 0, int32_t(-1));
    });
}

void MultiVoice::markRowsNamed(const std::string& text)
{
    const std::string wanted = multiVoicePickerTrim(text);
    // The loop doesn't stop at a match, so with duplicate names the last one is set last. Without
    // a match the selection is left alone.
    for (int row = 0; row < VoiceList.ListCount(); ++row)
        if (multiVoicePickerTrim(VoiceList.List(row)) == wanted) VoiceList.ListIndex(row);
}

bool MultiVoice::VoiceList_CellClick(int32_t row, int32_t column)
{
    zel::guard("MultiVoice.VoiceList.CellClick", [&] {
        if (row < 0 || row >= VoiceList.ListCount()) throw std::out_of_range("no row " + std::to_string(row));
        // A negative column falls back to column 0, where Event_Open puts the tags.
        const std::any tag = VoiceList.CellTag(row, column < 0 ? 0 : column);
        const int32_t voice = std::any_cast<int32_t>(tag);
        // The number is written as decimal text; choosing "none" writes "-1".
        SmfSetEventValue1(target.seqId, target.eventId, std::to_string(voice).c_str());
        // Runs after the event has its new value, so the callback can read it.
        if (target.afterWrite) target.afterWrite();
        Close();
    });
    return false;
}

void MultiVoice::btnCancel_Action()
{
    Close();
}

void MultiVoice::pick(Target target, const std::string& currentText)
{
    MultiVoice& picker = instance();
    picker.target = std::move(target);
    picker.markRowsNamed(currentText);
    picker.ShowModal();
}
