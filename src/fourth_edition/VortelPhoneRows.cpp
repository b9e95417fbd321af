// The rows' lists (loops, note generators, percussion definitions) and the exchange of the arrangement with the
// engine.

#include "fourth_edition/CVorPlay.h"
#include "fourth_edition/VorText.h"
#include "fourth_edition/VortelPhone.h"

#include "core/ProgramThread.h"
#include "engine/tqseq.h"
#include "instruments/Instruments.h"
#include "instruments/KeyName.h"

#include "platform/System.h"

#include <any>
#include <array>
#include <cstdio>
#include <vector>

namespace {

// The padding makes the sort by text agree with the sort by number: "005" comes before "040",
// whereas "40" would come before "5".
std::string vortelProgram3(int32_t program)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", program);
    return buf;
}

// The cast succeeds only for a value stored as exactly int32_t. An empty tag or one of another
// type reads as -1, which is the tag of None, so tags have to be stored with that type.
int32_t vortelTagOfAny(const std::any& a)
{
    if (const int32_t* v = std::any_cast<int32_t>(&a)) return *v;
    return -1;
}

} // namespace

int32_t VortelPhone::TagOf(const PopUpMenuTq& pop, int32_t item)
{
    // The range test also covers the index -1 of a pop-up without a selection, which SelectedTag
    // passes on as it is.
    if (item < 0 || item >= pop.ListCount()) return -1;
    return vortelTagOfAny(pop.RowTag(item));
}

int32_t VortelPhone::SelectedTag(const PopUpMenuTq& pop)
{
    return TagOf(pop, pop.ListIndex());
}

// Works in three passes: the rows' selections are noted and their lists emptied, loops and
// generators are collected in lstSort under a sorting key, and the sorted entries are dealt out to
// the rows. A key starts with two letters that are cut off before display: g or l puts generators
// ahead of loops, and the second says which rows take the entry.
void VortelPhone::PopulateInstruments()
{
    plat::SetMouseCursor(plat::AppCursor::Wait);
    VorMidiLoopsInit();
    lstSort.DeleteAllRows();
    std::vector<std::string> remembered(kChannelRows);
    for (int32_t r = 0; r < kChannelRows; ++r) {
        PopUpMenuTq& pop = *popChannelInstrument(r);
        // Selections are remembered by text, since positions shift when entries come or go. An
        // entry whose text has changed falls back to None until ShowInstruments selects by tag.
        remembered[static_cast<std::size_t>(r)] = pop.ListIndex() >= 0 ? pop.List(pop.ListIndex()) : std::string();
        // Raised around each change of the list so that popChannelInstrument_Change does not send
        // the passing state to the engine.
        ++pop.NoAction;
        pop.RemoveAllRows();
        pop.AddRow("None");
        pop.RowTag(0, int32_t(-1));
        --pop.NoAction;
    }
    auto addKey = [this](const std::string& key, int32_t tag) {
        lstSort.AddRow(key);
        lstSort.CellTag(lstSort.LastIndex(), 0, tag);
    };
    char name[512];
    // The engine has no count to ask for here: id is reset to -1 on each pass, and a negative id
    // after the call ends the list. The position k itself becomes the loop's tag.
    for (int32_t k = 0;; ++k) {
        int32_t id = -1, channel = 0, program = 0, msb = 0, lsb = 0, volume = 0;
        name[0] = 0;
        VorGetLoop(k, &id, &channel, &program, &msb, &lsb, &volume, name);
        if (id < 0) break;
        // Ends the text within the buffer even if the engine filled it to the last byte.
        name[sizeof name - 1] = 0;
        // A loop named Waltz on channel 9 gets the key "lddrums   {Waltz}". Channel 10 gets "lb",
        // and other channels "li", followed by the three-digit program and the instrument's name,
        // so these sort by program.
        if (channel == 9)
            addKey(std::string("ld") + "drums   {" + name + "}", k);
        else
            addKey(std::string(channel == 10 ? "lb" : "li") + vortelProgram3(program) + " " +
                       GlobalStuff::InstrumentName(msb, lsb, program) + ": " + name,
                   k);
    }
    std::string word;
    for (int32_t k = 0;; ++k) {
        int32_t end = -1, id = -1, program = 0, msb = 0, lsb = 0, type = 0, subtype = 0, lowest = 0, highest = 0,
                bar = 0, beat = 0, tick = 0, volume = 0, velocity = 0;
        VorGetInstr(k, &end, &id, &program, &msb, &lsb, &type, &subtype, &lowest, &highest, &bar, &beat, &tick, &volume,
                    &velocity);
        // Two different signs: a negative end closes the list, while a negative id further down
        // marks a single entry to be skipped with the search going on.
        if (end < 0) break;
        const std::string prefix = type == 3 ? "gb" : (type == 4 ? "gm" : "gi");
        if (type == 1)
            word = "chord";
        else if (type == 2 && subtype == 1)
            word = "arp,rnd";
        else if (type == 2 && subtype == 2)
            word = "arp,und";
        else if (type == 2 && subtype == 3)
            word = "arp,sin";
        else if (type == 3)
            word = "bass";
        else if (type == 4)
            word = "mel";
        if (id < 0) continue;
        // Bar, beat and tick are written as digits side by side, so 0, 8 and 0 read "080". The
        // base added to the id lifts the tag clear of the loop positions.
        addKey(prefix + vortelProgram3(program) + " " + GlobalStuff::InstrumentName(msb, lsb, program) + ": {" + word +
                   "," + std::to_string(bar) + std::to_string(beat) + std::to_string(tick) + "," +
                   GlobalStuff::NoteName(lowest) + "-" + GlobalStuff::NoteName(highest) + "," + std::to_string(volume) +
                   "," + std::to_string(velocity) + "}",
               id + kGeneratorTagBase);
    }
    lstSort.SortedColumn(0);
    lstSort.SortAscending(true);
    lstSort.Sort();
    // Every row starts on None; the remembered text, if it turns up again below, moves the
    // selection.
    for (int32_t r = 0; r < kChannelRows; ++r)
        popChannelInstrument(r)->SetIndexWithoutAction(0);
    for (int32_t k = 0; k < lstSort.ListCount(); ++k) {
        const std::string key = lstSort.List(k);
        if (key.size() < 2) continue;
        const char kind = key[1];
        const std::string text = key.substr(2);
        const int32_t tag = vortelTagOfAny(lstSort.CellTag(k, 0));
        // Row 9 takes only drum entries and row 10 only bass entries, loops and generators alike
        // where both exist; entries marked i go to the other fourteen rows.
        for (int32_t r = 0; r < kChannelRows; ++r) {
            const bool takes =
                (kind == 'd' && r == 9) || (kind == 'b' && r == 10) || (kind == 'i' && r != 9 && r != 10);
            if (!takes) continue;
            PopUpMenuTq& pop = *popChannelInstrument(r);
            ++pop.NoAction;
            pop.AddRow(text);
            pop.RowTag(pop.ListCount() - 1, tag);
            --pop.NoAction;
            // When several entries have the same text the last one wins here. ShowInstruments
            // tells them apart, as it compares tags.
            if (remembered[static_cast<std::size_t>(r)] == text) pop.SetIndexWithoutAction(pop.ListCount() - 1);
        }
    }
    plat::SetMouseCursor(plat::AppCursor::Arrow);
}

void VortelPhone::PopulatePercussion()
{
    // Unlike the channel rows nothing is remembered, so each row is left on a fresh list and the
    // caller follows with ShowPercussion.
    for (int32_t r = 0; r < kPercussionRows; ++r) {
        PopUpMenuTq& pop = *popPercussion(r);
        ++pop.NoAction;
        pop.RemoveAllRows();
        pop.AddRow("None");
        pop.RowTag(0, int32_t(-1));
        --pop.NoAction;
    }
    // The sorting list is shared with PopulateInstruments and may still hold its entries.
    lstSort.DeleteAllRows();
    for (int32_t k = 0;; ++k) {
        int32_t end = -1, tag = -1, drum = 0, bar = 0, beat = 0, tick = 0, velocity = 0;
        VorGetPerc(k, &end, &tag, &drum, &bar, &beat, &tick, &velocity);
        if (end < 0) break;
        lstSort.AddRow(GlobalStuff::PercussionName(drum) + " [" + std::to_string(bar) + std::to_string(beat) +
                       std::to_string(tick) + "," + std::to_string(velocity) + "]");
        lstSort.CellTag(lstSort.LastIndex(), 0, tag);
    }
    lstSort.SortedColumn(0);
    lstSort.SortAscending(true);
    lstSort.Sort();
    for (int32_t k = 0; k < lstSort.ListCount(); ++k) {
        const int32_t tag = vortelTagOfAny(lstSort.CellTag(k, 0));
        // All rows get the same items, so any definition can be chosen in any percussion row.
        for (int32_t r = 0; r < kPercussionRows; ++r) {
            PopUpMenuTq& pop = *popPercussion(r);
            ++pop.NoAction;
            pop.AddRow(lstSort.List(k));
            pop.RowTag(pop.ListCount() - 1, tag);
            --pop.NoAction;
        }
    }
}

void VortelPhone::ShowInstruments()
{
    for (int32_t i = 0; i < kChannelRows; ++i) {
        PopUpMenuTq& pop = *popChannelInstrument(i);
        const int32_t tag = VorGetChannelIdent(i);
        // A negative tag means the row plays nothing, and item 0 is None in every list. If a tag
        // is not among the items, the pop-up keeps the selection it had.
        if (tag < 0) {
            pop.SetIndexWithoutAction(0);
            continue;
        }
        for (int32_t item = 0; item < pop.ListCount(); ++item)
            if (TagOf(pop, item) == tag) pop.SetIndexWithoutAction(item);
    }
}

void VortelPhone::ShowPercussion()
{
    for (int32_t j = 0; j < kPercussionRows; ++j) {
        PopUpMenuTq& pop = *popPercussion(j);
        int32_t tag = -1, drum = 0, bar = 0, beat = 0, tick = 0, velocity = 0;
        // Here the tag comes from the slot's full definition; the other values are fetched only
        // because the call returns them together.
        VorGetSlotPerc(j, &tag, &drum, &bar, &beat, &tick, &velocity);
        if (tag < 0) {
            pop.SetIndexWithoutAction(0);
            continue;
        }
        for (int32_t item = 0; item < pop.ListCount(); ++item)
            if (TagOf(pop, item) == tag) pop.SetIndexWithoutAction(item);
    }
}

void VortelPhone::SetArrangement()
{
    const std::string chords = txtChordsSequence.Text();
    // The bar is always sent as a whole. A tempo text without a leading number goes out as 0, and
    // the metre indices are turned back into values by adding 2.
    VorSetArrangement(chkRecord.Value() ? 1 : 0, chkAuto.Value() ? 1 : 0, sliderGeneratorLoops.Value(),
                      zel::vorfields::textNumber(txtTempo.Text()), popBeats.ListIndex() + 2, popTicks.ListIndex() + 2,
                      chords.c_str());
    // The field shows the tempo the arrangement plays (a typed text that is no tempo, or one out of range,
    // is taken as the nearest the engine plays).
    if (!chkAuto.Value()) {
        std::array<char, 2048> used{};
        int32_t tempo = 0, beats = 0, ticks = 0;
        VorGetArrangement(used.data(), &tempo, &beats, &ticks);
        // The field is rewritten only when it differs from the engine's tempo: if "120.4" was
        // typed and the engine answers 120, it then reads "120".
        if (tempo > 0 && txtTempo.Text() != std::to_string(tempo)) txtTempo.Text(std::to_string(tempo));
    }
    // The play thread may not exist; if it does, it is woken so that it need not sleep on with the
    // old arrangement.
    if (auto& play = zel::programThread<CVorPlay>()) play->Wake();
}

void VortelPhone::SetArrangementChannel(int32_t channel, int32_t volume)
{
    // The row's two switches are read from the window each time, so a volume change sends them
    // along. The last value says whether the volume also goes into the loop or instrument
    // definition.
    VorSetArrangementChannel(channel, chkAutoInstrument(channel)->Value() ? 1 : 0, chkMute(channel)->Value() ? 1 : 0,
                             volume, chkVolEdit.Value() ? 1 : 0);
}

void VortelPhone::ShowArrangement()
{
    // A counter rather than a flag, so that showings may nest. There must be no return before the
    // matching decrement at the end, or the handlers would stay silent.
    ++showing_;
    int32_t record = 0, autoConductor = 1, balance = 50;
    VorGetArrangementSwitches(&record, &autoConductor, &balance);
    chkRecord.Value(record != 0);
    chkAuto.Value(autoConductor != 0);
    sliderGeneratorLoops.Value(balance);
    std::vector<char> chords(2048, 0);
    int32_t tempo = 120, beats = 4, steps = 4;
    VorGetArrangement(chords.data(), &tempo, &beats, &steps);
    // Closes the chord text within its 2048 bytes whatever the engine wrote.
    chords.back() = 0;
    txtTempo.Text(std::to_string(tempo));
    // 4 beats select index 2. A value outside the rows on offer leaves the pop-up as it was.
    if (beats - 2 >= 0 && beats - 2 < popBeats.ListCount()) popBeats.SetIndexWithoutAction(beats - 2);
    if (steps - 2 >= 0 && steps - 2 < popTicks.ListCount()) popTicks.SetIndexWithoutAction(steps - 2);
    txtChordsSequence.Text(chords.data());
    for (int32_t row = 0; row < kChannelRows; ++row) {
        int32_t autoInstrument = 0, mute = 0, volume = -1;
        VorGetArrangementChannel(row, &autoInstrument, &mute, &volume);
        chkAutoInstrument(row)->Value(autoInstrument != 0);
        chkMute(row)->Value(mute != 0);
        // A negative volume means the engine gave none, and the slider stays where it is.
        if (volume >= 0) sliderVolume(row)->Value(volume);
    }
    ShowInstruments();
    ShowPercussion();
    // A row whose loop or generator is no longer listed shows None and has nothing to edit.
    for (int32_t row = 0; row < kChannelRows; ++row) {
        // Read from the pop-up after ShowInstruments, so that text and button match what the row
        // really shows: above 9999 a generator, from 0 a loop, below 0 no button.
        const int32_t tag = SelectedTag(*popChannelInstrument(row));
        btnEdit(row)->HelpTag(tag > 9999 ? "Edit the note generator definitions"
                                         : "Edit the MIDI loop in the sequencer windows.");
        btnEdit(row)->Visible(tag >= 0);
    }
    for (int32_t slot = 0; slot < kPercussionRows; ++slot)
        btnEditPercussion(slot)->Visible(SelectedTag(*popPercussion(slot)) >= 0);
    // Called directly, because putting an unchanged value into the auto box need not run its
    // handler.
    ShowAutoConductor();
    --showing_;
}
