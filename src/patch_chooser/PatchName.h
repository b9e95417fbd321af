#pragma once

// The patch chooser: a modal window in which the user picks a program with a bank for the window that
// opened it, from the 128 General MIDI programs or from the instrument definitions.

#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>

// What the opener of the chooser gives it: its window, its current instrument and where a choice goes.
class PatchOpener
{
  public:
    virtual ~PatchOpener() = default;
    virtual plat::Window& CallingWindow() = 0;
    // The opener's program and bank select MSB and LSB; -1 for none.
    virtual void ReadPatch(int32_t& patch, int32_t& msb, int32_t& lsb) = 0;
    // Whether the bank number is msb * 128 + lsb even when one of them is -1.
    virtual bool BankWithoutTest() const { return false; }
    // Writes the chosen program and bank; gm: chosen from the General MIDI list.
    virtual void WritePatch(int32_t patch, int32_t msb, int32_t lsb, bool gm) = 0;
};

// An opener whose instrument is a program-change event of a sequence (the song or a style).
class SequencePatchOpener : public PatchOpener
{
  public:
    plat::Window* Window = nullptr;
    int32_t SeqId = 0;
    int32_t EventId = 0;                      // the program-change event; 0 for none
    std::function<int32_t()> NewEventChannel; // the channel (or track) of a new event at tick 0
    std::function<void()> EventAdded;         // right after that new event was added
    std::function<int32_t()> AuditionChannel; // the channel on which the choice is heard
    std::function<void()> AfterWrite;         // shows the new value (lists the events again)

    plat::Window& CallingWindow() override;
    void ReadPatch(int32_t& patch, int32_t& msb, int32_t& lsb) override;
    void WritePatch(int32_t patch, int32_t msb, int32_t lsb, bool gm) override;
};

namespace zel::patches {
// Sends bank select MSB, LSB and the program change on channel 0..15; nothing (and a log line) for a channel
// or a value out of range.
void audition(int32_t channel, int32_t msb, int32_t lsb, int32_t patch);
// Shows the chooser modally for the opener; the choice is written by the time it returns.
void choosePatch(PatchOpener& opener);
} // namespace zel::patches

class PatchName : public plat::Window, public zel::SingleWindow<PatchName>
{
  public:
    PatchName();

    plat::ListBox BankList;
    plat::ListBox PatchList;
    plat::RadioButton optGM;
    plat::RadioButton optNumber;
    plat::RadioButton optName;
    plat::RadioButton optBanks;
    plat::EditField txtFilter;
    plat::PushButton btnFilter;
    plat::PushButton btnLoad;
    plat::PushButton btnCancel;

    int32_t patch = 0;
    int32_t msb = 0;
    int32_t lsb = 0;
    int32_t bankNr = 0;
    PatchOpener* Opener = nullptr; // the window that opened the chooser, through its exchange

    void BankList_Change();
    void btnCancel_Action();
    void optGM_Action();
    void optNumber_Action();
    void optBanks_Action();
    void optName_Action();
    void btnFilter_Action();
    bool PatchList_CellClick(int32_t row, int32_t column, int32_t x, int32_t y);
    void btnLoad_Action();
    void Event_Activate() override;
    void Event_Open() override;
    void UpdatePatch(int32_t row);
    void ShowPatches();
    // True while a list is being filled (a click or a cancel that comes in then is not taken).
    bool Filling() const { return filling_; }

  private:
    void fillBankPatches();
    // Set while a list is filled: the fill loops let other events run, and an activation, a mode change or a
    // click that comes in then must not refill or close the window under the running fill.
    bool filling_ = false;
};
