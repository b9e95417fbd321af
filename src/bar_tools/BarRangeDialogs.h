#pragma once

#include "bar_tools/ToolDialog.h"
#include "core/SingleWindow.h"

#include <string>

// The bar-range edit dialogs. A command sets Type (the mode) on the one instance before showing it.

class seqAdjust : public ToolDialog, public zel::SingleWindow<seqAdjust>
{
public:
    seqAdjust() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return "Adjust events"; }
};

class seqChannels : public ToolDialog, public zel::SingleWindow<seqChannels>
{
public:
    seqChannels() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return "Switch channels"; }
};

class seqHumanize : public ToolDialog, public zel::SingleWindow<seqHumanize>
{
public:
    seqHumanize() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return "Humanizer"; }
};

class seqQuantize : public ToolDialog, public zel::SingleWindow<seqQuantize>
{
public:
    seqQuantize() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return "Quantize"; }
};

class seqSlide : public ToolDialog, public zel::SingleWindow<seqSlide>
{
public:
    seqSlide() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return "Slide Events"; }
};

class seqTranspose : public ToolDialog, public zel::SingleWindow<seqTranspose>
{
public:
    seqTranspose() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return "Transpose"; }
};

class seqProcessBarTriggers : public ToolDialog, public zel::SingleWindow<seqProcessBarTriggers>
{
public:
    seqProcessBarTriggers() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return "Process bar triggers"; }
};

// Delete, insert or clear bars by Type: "delete", "insert", "clear".
class seqDelete : public ToolDialog, public zel::SingleWindow<seqDelete>
{
public:
    seqDelete() : ToolDialog(400, 160) {}
    std::string TitleForType() const override;
};

// Cut or copy events by Type: "cut", "copy".
class seqCopy : public ToolDialog, public zel::SingleWindow<seqCopy>
{
public:
    seqCopy() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return Type + " events"; }
};

// Paste the clipboard ("paste") or the imported file in sequence 98 ("import").
class seqPaste : public ToolDialog, public zel::SingleWindow<seqPaste>
{
public:
    seqPaste() : ToolDialog(400, 160) {}
    std::string TitleForType() const override { return Type == "import" ? "Import events" : "Paste events"; }
};

namespace GlobalStuff {
// Cut, copy and paste of events through their dialog (the Edit menu's and the style editor's track commands):
// playback stops, then the dialog shows in its mode. An error is reported as "App.CutEvents" and so on.
void CutEvents();
void CopyEvents();
void PasteEvents();
} // namespace GlobalStuff
