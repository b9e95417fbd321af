#pragma once

#include "platform/Control.h"

#include <vector>

namespace plat {

// A tab panel. Controls are put on its pages with AddToPage; a control on a page shows only while its page is
// the current one (and its own Visible is true). Change runs when the current tab changes.
class TabPanel : public Control
{
  public:
    TabPanel(Window* window, std::string name);
    ~TabPanel() override;
    const char* Kind() const override { return "TabPanel"; }

    int TabCount() const;
    std::string Caption(int tab) const;
    void Caption(int tab, const std::string& caption);
    void AppendTab(const std::string& caption);
    // Removes the tab at that position with its page; the page's controls stay on the window, hidden.
    void RemoveTab(int tab);
    // The current tab.
    int Value() const;
    void Value(int tab);

    void AddToPage(Control& control, int page);
    // The page that holds a control, -1 when none.
    int PageOf(const Control& control) const;
    // Whether the control was put on a page, one removed since included.
    bool Holds(const Control& control) const;

    std::function<void()> Change;
    virtual void Event_Change();

    void CopyDesignFrom(const Control& other) override;

  private:
    void showPages();
    struct Member
    {
        Control* control;
        int page;
    };
    std::vector<Member> members_;
};

} // namespace plat
