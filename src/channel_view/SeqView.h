#pragma once

#include "core/CCanvasWithLock.h"

// The sequencer window's channel overview. Its grid of channel cells arrives with the channel overview.
class SeqView : public CCanvasWithLock
{
public:
    SeqView(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}
    void Event_Paint(plat::Graphics& g) override;

private:
    bool painting_ = false;
};
