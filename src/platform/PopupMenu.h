#pragma once

#include "platform/Control.h"

#include <any>
#include <vector>

namespace plat {

// A pop-up menu (drop-down list of rows). Setting ListIndex from code runs Change synchronously, also when
// the index does not change; a choice by the user runs Change when it selects another row.
class PopupMenu : public Control
{
  public:
    PopupMenu(Window* window, std::string name);
    const char* Kind() const override { return "PopupMenu"; }

    void AddRow(const std::string& text);
    void InsertRow(int row, const std::string& text);
    void RemoveRow(int row);
    void RemoveAllRows();
    int ListCount() const;
    std::string List(int row) const;
    // The selected row, -1 when none.
    int ListIndex() const;
    void ListIndex(int index);
    // The text of the selected row ("" when none).
    std::string Text() const;
    std::any RowTag(int row) const;
    void RowTag(int row, std::any tag);

    std::function<void()> Change;
    virtual void Event_Change();

    void CopyDesignFrom(const Control& other) override;

  protected:
    bool usesWheel() const override { return true; }

  private:
    std::vector<std::any> tags_;
};

} // namespace plat
