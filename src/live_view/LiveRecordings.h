#pragma once

#include "bar_tools/ToolDialog.h"
#include "core/SingleWindow.h"

// The live recordings dialog: lists the live window's recordings and saves one as a MIDI file.
class LiveRecordings : public ToolDialog, public zel::SingleWindow<LiveRecordings>
{
public:
    LiveRecordings() : ToolDialog(400, 300) {}
    std::string TitleForType() const override { return "Live recordings"; }
};
