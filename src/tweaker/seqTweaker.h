#pragma once

#include "bar_tools/ToolDialog.h"
#include "core/SingleWindow.h"

// The tweaker window: converts the song, the style or a folder of files by the engine's tweaker scheme.
class seqTweaker : public ToolDialog, public zel::SingleWindow<seqTweaker>
{
public:
    seqTweaker() : ToolDialog(805, 447) {}
    std::string TitleForType() const override { return "Tweak"; }
};
