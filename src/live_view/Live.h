#pragma once

#include "core/ViewRegistry.h"
#include "core/CWindowWithItems.h"
#include "core/SingleWindow.h"
#include "karaoke/Karaoke.h"

#include "platform/ControlArray.h"
#include "platform/OvalShape.h"

// The live window (window code 4); its layouts and keys arrive with the live subsystems. Playback lights
// its beat lamps and drives its lyrics display.
class Live : public CWindowWithItems, public zel::SingleWindow<Live>, public zel::View
{
public:
    zel::WindowCode Code() const override { return zel::WindowCode::Live; }
    plat::Window& ViewWindow() override { return *this; }
    Live();
    void PlayPassStarting() override;
    void LiveDisplayStep(zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    // Lights the beat lamp of a position text ("bar:beat"): beat 1 red, beats 2 to 4 green.
    void UpdateBeatLamps(const std::string& timeText);

    // Beat lamps 1 to 4 (element 0 is the hidden design element).
    plat::ControlArray<plat::OvalShape> BeatDisplay;
    ::Karaoke Karaoke;
    bool LyricsIsFullSize = false;

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;

private:
    int32_t lastBeat_ = 0;
};
