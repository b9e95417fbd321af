#pragma once

#include "bar_tools/ToolDialog.h"
#include "core/SingleWindow.h"

// The new-variation dialog of the style editor.
class StyleNewPart : public ToolDialog, public zel::SingleWindow<StyleNewPart>
{
public:
    StyleNewPart() : ToolDialog(400, 200) {}
    std::string TitleForType() const override { return "New variation"; }
};
