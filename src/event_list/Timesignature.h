#pragma once

#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <string>

// Shows and sets the time signature and the ticks per quarter note of the song (current window 1) or of the
// style being edited (current window 2).
class Timesignature : public plat::Window, public zel::SingleWindow<Timesignature>
{
  public:
    Timesignature();

    plat::StaticText StaticText1;
    plat::EditField txtNominator;
    plat::StaticText StaticText2;
    plat::EditField txtDenominator;
    plat::StaticText StaticText3;
    plat::EditField txtDivision;
    plat::PushButton btnOK;
    plat::PushButton btnCancel;

    // Set by the opener: what shows the new values (the sequencer's tempo and time signature), and what gives
    // the opener the focus again.
    std::function<void()> Applied;
    std::function<void()> ReturnFocus;

    void Event_Open() override;
    void btnOK_Action();
    void btnCancel_Action();

    // The number a field's text begins with, cut to its whole part; 0 when it begins with none.
    static int32_t LeadingNumber(const std::string& text);
    // Whether a Standard MIDI File can hold the signature.
    static bool ValidSignature(int32_t numerator, int32_t denominator);
};
