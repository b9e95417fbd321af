/*
 * Lets the user pick a program and bank and writes them through a PatchOpener, which hides where
 * the instrument is kept. choosePatch sets the opener and runs the window modally; activation
 * reads the current instrument and fills the lists, and a click on a patch row writes the choice
 * and closes. The lists double as the data store: columns 0 and 1 of a patch row hold program and
 * bank, and the click reads them back. Fills let other events run, so filling_ guards the entry
 * points that would disturb them.
 */
#include "patch_chooser/PatchName.h"
#include "core/NumberText.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "core/ViewRegistry.h"
#include "documents/FileTypes.h"
#include "instruments/Instruments.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/System.h"

#include <cstdio>
#include <string>

namespace {

// Zero padding makes a text sort follow the numbers: 7 at width 3 gives "007", which sorts before
// "010", while plain "7" would sort after "10".
std::string chooserPadded(int32_t n, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, n);
    return buffer;
}

// The number at the start of a cell's text; 0 for none.
int32_t chooserNumber(const std::string& text)
{
    return zel::num::wholeOf(text);
}

// Strips spaces only; tabs stay. A text of nothing but spaces gives an empty string.
std::string chooserTrimmed(const std::string& s)
{
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Changes ASCII letters only, so accented letters in names and filters must match in their own
// case.
std::string chooserUpper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

} // namespace

plat::Window& SequencePatchOpener::CallingWindow()
{
    return zel::deref(Window);
}

void SequencePatchOpener::ReadPatch(int32_t& p, int32_t& m, int32_t& l)
{
    // With no event the three values stay -1, which the chooser takes as no current instrument.
    p = m = l = -1;
    if (EventId > 0) SmfGetPatchMsbLsb(SeqId, EventId, &p, &m, &l);
}

void SequencePatchOpener::WritePatch(int32_t p, int32_t m, int32_t l, bool gm)
{
    int32_t e = EventId;
    if (e == 0) {
        const int32_t channel = NewEventChannel ? NewEventChannel() : GlobalStuff::SelectedChannel;
        // The channel is added to the status byte 192, so channel 9 gives 201. A value of 16 would
        // give 208, which is a different kind of MIDI message.
        if (channel < 0 || channel > 15) throw zel::OutOfBoundsException("no channel for a new program event");
        e = SmfAddEventNoPointer(SeqId, 0, 192 + channel, 0, 0, 0, "");
        // The id is kept before EventAdded runs, so the callback sees the new event and a later
        // choice changes it instead of adding a second one.
        EventId = e;
        if (EventAdded) EventAdded();
    }
    // A General MIDI choice stores the program alone, without a bank.
    if (gm)
        SmfSetEventDB(SeqId, e, p, 0, 0);
    else
        SmfSetPatchMsbLsb(SeqId, e, p, m, l);
    zel::patches::audition(AuditionChannel ? AuditionChannel() : GlobalStuff::SelectedChannel, m, l, p);
    if (AfterWrite) AfterWrite();
}

namespace zel::patches {

void audition(int32_t channel, int32_t msb, int32_t lsb, int32_t patch)
{
    // MIDI data bytes hold 0..127, so a missing value of -1 is stopped here as well.
    const auto data = [](int32_t v) { return v >= 0 && v <= 127; };
    if (channel < 0 || channel > 15 || !data(msb) || !data(lsb) || !data(patch)) {
        GlobalStuff::LogLine(1, "PatchName: program " + std::to_string(patch) + " bank " + std::to_string(msb) + "/" +
                                    std::to_string(lsb) + " on channel " + std::to_string(channel) +
                                    " is not sent: out of range");
        return;
    }
    // The order matters: a synthesizer applies the bank select (controllers 0 and 32) at the next
    // program change, so the program must go last.
    MidiPortSendShort(176 + channel, 0, msb);
    MidiPortSendShort(176 + channel, 32, lsb);
    MidiPortSendShort(192 + channel, patch, 0);
}

void choosePatch(PatchOpener& opener)
{
    PatchName& chooser = PatchName::instance();
    // Set before ShowModal because activation reads the current instrument through it.
    chooser.Opener = &opener;
    chooser.ShowModal();
    // The window may be gone once the modal run ends, so it is looked up again. If it still
    // exists, its pointer is cleared, because the opener may not outlive this call.
    if (PatchName* still = PatchName::existing()) still->Opener = nullptr;
}

} // namespace zel::patches

PatchName::PatchName()
    : BankList(this, "BankList"), PatchList(this, "PatchList"), optGM(this, "optGM"), optNumber(this, "optNumber"),
      optName(this, "optName"), optBanks(this, "optBanks"), txtFilter(this, "txtFilter"), btnFilter(this, "btnFilter"),
      btnLoad(this, "btnLoad"), btnCancel(this, "btnCancel")
{
    Title("Select Patch");
    Frame(FrameKind::Modal);
    SetBounds(200, 150, 584, 470);
    Resizable(false);
    BackColor(plat::Color(255, 255, 255));
    for (plat::ListBox* list : {&BankList, &PatchList}) {
        list->ColumnCount(3);
        // Columns 0 and 1 have zero width: they carry the numbers the code reads back, while
        // column 2 holds the visible text.
        list->ColumnWidths("0,0");
        list->HasHeading(false);
    }
    BankList.SetBounds(20, 15, 264, 307);
    PatchList.SetBounds(300, 15, 264, 307);
    struct Option
    {
        plat::RadioButton& button;
        int top;
        const char* caption;
    };
    const char* const bankHelp =
        "Select both the patchnumber and banknumber, specified by MSB (ctrl-0) and LSB (ctrl-32).";
    for (const Option& o :
         {Option{optGM, 334, "GM patches"}, Option{optNumber, 366, "Voicelist patches by number"},
          Option{optName, 398, "Voicelist patches by name"}, Option{optBanks, 430, "Banks in voicelist"}}) {
        o.button.SetBounds(20, o.top, 248, 20);
        o.button.Caption(o.caption);
        o.button.Group(1);
        o.button.HelpTag(bankHelp);
    }
    optGM.HelpTag("Select patchnumber. When using TqSynth this is all you need. Other options are for synthesizers "
                  "with more instrument banks.");
    optGM.Value(true);
    txtFilter.SetBounds(382, 362, 80, 22);
    txtFilter.TextSize(13);
    btnFilter.SetBounds(280, 396, 284, 22);
    btnFilter.Caption("Show patches containing the text above");
    btnLoad.SetBounds(280, 430, 80, 20);
    btnLoad.Caption("Load");
    btnLoad.HelpTag("Load the voicelist contained in a (Cakewalk compatible) *.ins file.");
    btnCancel.SetBounds(484, 430, 80, 20);
    btnCancel.Caption("Cancel");

    BankList.Change = [this] { BankList_Change(); };
    PatchList.CellClick = [this](int row, int column, int x, int y) { return PatchList_CellClick(row, column, x, y); };
    optGM.Action = [this] { optGM_Action(); };
    optNumber.Action = [this] { optNumber_Action(); };
    optName.Action = [this] { optName_Action(); };
    optBanks.Action = [this] { optBanks_Action(); };
    btnFilter.Action = [this] { btnFilter_Action(); };
    btnLoad.Action = [this] { btnLoad_Action(); };
    btnCancel.Action = [this] { btnCancel_Action(); };
}

void PatchName::Event_Open()
{
    // These editions get only the lists and Cancel. The shorter height cuts off the controls that
    // start at 362 or lower; the GM option starts at 334, so it has to be hidden separately.
    if (zel::isEdition(zel::Edition::KaraokePlayer) || zel::isEdition(zel::Edition::SongPlayer)) {
        Height(362);
        btnCancel.Top(332);
        optGM.Visible(false);
    }
}

void PatchName::Event_Activate()
{
    zel::guard("PatchName.Activate", [this] {
        PatchOpener& opener = zel::deref(Opener);
        plat::Window& caller = opener.CallingWindow();
        if (caller.HasBackColor()) BackColor(caller.BackColor());
        // Restores the list mode used last, in the same numbering the option handlers store. It
        // must come before ShowPatches, which looks at the radio buttons and not at
        // PatchNameOption.
        switch (GlobalStuff::PatchNameOption) {
        case 0:
            optGM.Value(true);
            break;
        case 1:
            optNumber.Value(true);
            break;
        case 2:
            optName.Value(true);
            break;
        case 3:
            optBanks.Value(true);
            break;
        default:
            break;
        }
        opener.ReadPatch(patch, msb, lsb);
        // MSB 1 and LSB 2 give bank 130. Unless the opener skips the test, a part of -1 makes the
        // bank -1, which the fills treat as unknown.
        bankNr = opener.BankWithoutTest() || (msb >= 0 && lsb >= 0) ? msb * 128 + lsb : -1;
        ShowPatches();
    });
}

// Rebuilds the lists for the option that is on and selects the current instrument. A call that
// arrives during a running fill returns at once, and the scope guard clears the flag even when an
// exception ends the fill.
void PatchName::ShowPatches()
{
    if (filling_) return;
    filling_ = true;
    zel::ScopeExit filled([this] { filling_ = false; });
    zel::guard("PatchName.ShowPatches", [this] {
        using namespace GlobalStuff;
        zel::ins::FillTurns turns;
        BankList.DeleteAllRows();
        PatchList.DeleteAllRows();
        if (optGM.Value()) {
            PatchList.ColumnCount(3);
            char block[512];
            for (int32_t program = 0; program < 128; ++program) {
                block[0] = 0;
                GetPatchName(program, block);
                block[sizeof block - 1] = 0;
                // The row's index becomes the text of column 0, so it equals the program. Column 1
                // stays empty and reads back as bank 0.
                PatchList.AddRow(std::to_string(PatchList.ListCount()));
                PatchList.Cell(PatchList.LastIndex(), 2, block);
                turns.pass();
            }
            PatchList.ListIndex(patch >= 0 && patch < 128 ? patch : -1);
            PatchList.Left(20);
            PatchList.Width(544);
            BankList.Visible(false);
        } else if (optNumber.Value() || optName.Value()) {
            const bool byName = optName.Value();
            PatchList.ColumnCount(byName ? 4 : 3);
            for (int32_t i = 0; i < InsPatchesCount; ++i) {
                const CPatch& p = zel::deref(InsPatches.at(std::size_t(i)).get());
                if (p.Deleted) continue;
                std::string shown;
                std::string bankName;
                if (byName) {
                    shown = chooserTrimmed(p.PatchName);
                    // A patch whose bank index leads to no bank is still listed, with an empty
                    // bank name.
                    if (p.BankIndex >= 0 && p.BankIndex < InsBanksCount && InsBank[std::size_t(p.BankIndex)])
                        bankName = InsBank[std::size_t(p.BankIndex)]->BankName;
                } else {
                    // Program 5 in bank 130 shows as "005[001/002]=" and the name, so sorting this
                    // column orders by program, then MSB, then LSB.
                    shown = chooserPadded(p.PatchNr, 3) + "[" + chooserPadded(p.BankNr / 128, 3) + "/" +
                            chooserPadded(p.BankNr % 128, 3) + "]=" + p.PatchName;
                }
                std::vector<std::string> cells{std::to_string(p.PatchNr), std::to_string(p.BankNr), shown};
                if (byName) cells.push_back(bankName);
                PatchList.AddRow(cells);
                turns.pass();
            }
            PatchList.SortedColumn(2);
            PatchList.SortAscending(true);
            PatchList.Sort();
            // Searched only after the sort, because sorting moves the rows. With an unknown bank
            // the first row of the program is taken; otherwise both program and bank must match,
            // and the last such row wins. No match leaves nothing selected.
            int32_t selected = -1;
            for (int32_t row = 0; row < PatchList.ListCount(); ++row) {
                const int32_t program = chooserNumber(PatchList.Cell(row, 0));
                if (bankNr == -1) {
                    if (selected < 0 && program == patch) selected = row;
                } else if (program == patch && chooserNumber(PatchList.Cell(row, 1)) == bankNr) {
                    selected = row;
                }
            }
            PatchList.ListIndex(selected);
            PatchList.Left(20);
            PatchList.Width(544);
            BankList.Visible(false);
        } else if (optBanks.Value()) {
            PatchList.ColumnCount(3);
            for (int32_t i = 0; i < InsBanksCount; ++i) {
                const CBank& b = zel::deref(InsBank.at(std::size_t(i)).get());
                // Five digits hold the highest MIDI bank number, 16383, so the text sort is also
                // numeric.
                if (!b.Deleted) BankList.AddRow({chooserPadded(b.BankNr, 5), "", b.BankName});
                turns.pass();
            }
            BankList.SortedColumn(0);
            BankList.SortAscending(true);
            BankList.Sort();
            PatchList.Left(300);
            PatchList.Width(264);
            BankList.Visible(true);
            int32_t selected = -1;
            for (int32_t row = 0; row < BankList.ListCount(); ++row)
                if (chooserNumber(BankList.Cell(row, 0)) == bankNr) selected = row;
            // An unknown bank falls back to the first row. A known bank that is not listed selects
            // nothing, and the patch list stays empty.
            if (bankNr == -1 && BankList.ListCount() > 0) selected = 0;
            // Cleared early because selecting the row leads to fillBankPatches, which returns at
            // once while the flag is set. That method raises the flag again for its own fill.
            filling_ = false;
            BankList.ListIndex(selected); // fills the patch list
        }
    });
}

// Lists the patches of the selected bank in the same column layout as ShowPatches, so UpdatePatch
// can read either. The first row is selected when the bank lacks the current program. Selecting a
// row here writes nothing, as only a cell click does that.
void PatchName::fillBankPatches()
{
    using namespace GlobalStuff;
    const int32_t row = BankList.ListIndex();
    if (row < 0 || filling_) return;
    filling_ = true;
    zel::ScopeExit filled([this] { filling_ = false; });
    zel::ins::FillTurns turns;
    // The bank number is read once before the loop, so the fill stays on one bank even if the
    // selection changes while events run.
    const int32_t b = chooserNumber(BankList.Cell(row, 0));
    PatchList.DeleteAllRows();
    for (int32_t i = 0; i < InsPatchesCount; ++i) {
        const CPatch& p = zel::deref(InsPatches.at(std::size_t(i)).get());
        if (p.BankNr == b && !p.Deleted)
            PatchList.AddRow(
                {std::to_string(p.PatchNr), std::to_string(b), chooserPadded(p.PatchNr, 3) + "=" + p.PatchName});
        turns.pass();
    }
    PatchList.SortedColumn(2);
    PatchList.SortAscending(true);
    PatchList.Sort();
    int32_t selected = PatchList.ListCount() > 0 ? 0 : -1;
    for (int32_t r = 0; r < PatchList.ListCount(); ++r)
        if (chooserNumber(PatchList.Cell(r, 0)) == patch) selected = r;
    PatchList.ListIndex(selected);
}

void PatchName::BankList_Change()
{
    zel::guard("BankList.Change", [this] { fillBankPatches(); });
}

void PatchName::btnFilter_Action()
{
    if (filling_) return;
    zel::guard("PatchName.btnFilter.action", [this] {
        // Refilling first applies the filter to the full list, not to what an earlier filter left.
        // It has to happen before filling_ is set, since both fill methods return while it is on.
        // An empty filter thus brings all rows back.
        if (optBanks.Value())
            fillBankPatches();
        else
            ShowPatches();
        const std::string filter = chooserUpper(chooserTrimmed(txtFilter.Text()));
        if (filter.empty()) return;
        filling_ = true;
        zel::ScopeExit filled([this] { filling_ = false; });
        zel::ins::FillTurns turns;
        // Removing a row moves the next one into its place, so the index advances only past rows
        // that are kept. The search covers the whole visible text: "pia" finds "Grand Piano", and
        // in number mode digits match too.
        for (int32_t row = 0; row < PatchList.ListCount();) {
            if (chooserUpper(PatchList.Cell(row, 2)).find(filter) == std::string::npos)
                PatchList.RemoveRow(row);
            else
                ++row;
            turns.pass();
        }
    });
}

bool PatchName::PatchList_CellClick(int32_t row, int32_t, int32_t, int32_t)
{
    zel::guard("PatchList.CellClick", [&] { UpdatePatch(row); });
    return false;
}

// Takes over the clicked row, writes it through the opener and closes. Clicks during a fill or
// outside the rows are ignored.
void PatchName::UpdatePatch(int32_t row)
{
    zel::guard("PatchName.UpdatePatches", [&] {
        if (filling_ || row < 0 || row >= PatchList.ListCount()) return;
        PatchOpener& opener = zel::deref(Opener);
        const int32_t program = chooserNumber(PatchList.Cell(row, 0));
        const int32_t b = chooserNumber(PatchList.Cell(row, 1));
        // A definition file may name programs or banks no MIDI message can carry: they are not written.
        if (program < 0 || program > 127 || b < 0 || b > 127 * 128 + 127) {
            GlobalStuff::LogLine(1, "PatchName: program " + std::to_string(program) + " of bank " + std::to_string(b) +
                                        " is out of range; nothing is changed");
            return;
        }
        // The combined bank number is split back into its two parts: 130 gives MSB 1 and LSB 2.
        patch = program;
        msb = b / 128;
        lsb = b % 128;
        // Written before closing: if WritePatch throws, for instance because there is no channel
        // for a new event, Close is skipped and the chooser stays open.
        opener.WritePatch(patch, msb, lsb, optGM.Value());
        // Fetched before Close, so that nothing of the chooser is needed afterwards to show the
        // caller.
        plat::Window& caller = opener.CallingWindow();
        Close();
        caller.Show();
    });
}

void PatchName::btnLoad_Action()
{
    // The fill loops read the instrument definitions by index, so no file is loaded while one
    // runs.
    if (filling_) return;
    zel::guard("PatchName.btnLoad.Action", [this] {
        plat::OpenFileDialog dialog;
        dialog.Title = "Select an instrument definition file";
        dialog.Filter = {FileTypes::InsFiles()};
        dialog.InitialFolder = GlobalStuff::fDocuments;
        const auto file = dialog.ShowModal();
        // A cancelled dialog gives no file, and the definitions and lists stay as they are.
        if (!file || !GlobalStuff::FileExists(file)) return;
        plat::SetMouseCursor(plat::AppCursor::Wait);
        // Restores the arrow on every way out, including an exception from loading.
        zel::ScopeExit arrow([] { plat::SetMouseCursor(plat::AppCursor::Arrow); });
        GlobalStuff::LoadIns(*file);
        ShowPatches();
    });
}

void PatchName::btnCancel_Action()
{
    if (!filling_) Close();
}

// The four option handlers refill from the radio buttons and then store their number, which
// Event_Activate uses to restore the mode. The number is stored even if a running fill turned the
// refill away.
void PatchName::optGM_Action()
{
    ShowPatches();
    GlobalStuff::PatchNameOption = 0;
}
void PatchName::optNumber_Action()
{
    ShowPatches();
    GlobalStuff::PatchNameOption = 1;
}
void PatchName::optName_Action()
{
    ShowPatches();
    GlobalStuff::PatchNameOption = 2;
}
// Here the patch list is filled indirectly: ShowPatches fills the banks, and selecting one brings
// in its patches.
void PatchName::optBanks_Action()
{
    ShowPatches();
    GlobalStuff::PatchNameOption = 3;
}
