#pragma once

#include "platform/PopupMenu.h"

namespace plat {

// An editable drop-down list: a text field joined to a list of rows, without automatic completion.
// Rows, ListIndex and Change work as in PopupMenu; Text is the field's text, and typing runs TextChange.
class ComboBox : public PopupMenu
{
  public:
    ComboBox(Window* window, std::string name);
    const char* Kind() const override { return "ComboBox"; }

    std::string Text() const;
    void Text(const std::string& text);

    std::function<void()> TextChange;
    virtual void Event_TextChange();

    void CopyDesignFrom(const Control& other) override;
};

} // namespace plat
