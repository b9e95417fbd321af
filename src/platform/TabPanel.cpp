/*
 * Shows a window's controls page by page under a Qt tab bar. A page is no widget of its own:
 * members_ records the page number of each control, and showPages hides those whose number differs
 * from the bar's current index, which is the one record of the current tab. A switch by the user
 * or by Value(int) arrives through the bar's currentChanged signal, which updates the pages and
 * then runs Change. Edits to the list of tabs block that signal, and AppendTab and RemoveTab then
 * update the pages themselves.
 */
#include "platform/TabPanel.h"

#include "platform/Window.h"

#include <QFrame>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace plat {

namespace {

// The tab bar above a framed page area.
class TabPanelWidget : public QWidget
{
  public:
    TabPanelWidget()
    {
        bar = new QTabBar(this);
        bar->setDrawBase(false);
        bar->setExpanding(false);
        frame = new QFrame(this);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->lower();
    }
    // The bar at the top with the height of its tabs, the page frame below it (placed here: a layout of a
    // widget that the window places itself is not always run before the first paint).
    void placeParts()
    {
        const int h = bar->sizeHint().height();
        bar->setGeometry(0, 0, width(), h);
        // A panel 20 high with a bar of 30 gets a frame of height 0, not -10.
        frame->setGeometry(0, h, width(), std::max(0, height() - h));
    }
    void resizeEvent(QResizeEvent*) override { placeParts(); }
    QTabBar* bar;
    QFrame* frame;
};

// The cast is unchecked and relies on the constructor handing Control a TabPanelWidget.
TabPanelWidget* panel(const Control* c)
{
    return static_cast<TabPanelWidget*>(c->widget());
}

} // namespace

TabPanel::TabPanel(Window* window, std::string name) : Control(window, std::move(name), new TabPanelWidget)
{
    // Goes beneath its sibling widgets, so that it does not cover the controls shown on its pages.
    widget()->lower();
    QObject::connect(panel(this)->bar, &QTabBar::currentChanged, widget(), [this](int) {
        // Pages are switched first, so a Change handler finds the new page already showing.
        showPages();
        Event_Change();
    });
}

TabPanel::~TabPanel() = default;

int TabPanel::TabCount() const
{
    return panel(this)->bar->count();
}

std::string TabPanel::Caption(int tab) const
{
    return panel(this)->bar->tabText(tab).toStdString();
}

void TabPanel::Caption(int tab, const std::string& caption)
{
    panel(this)->bar->setTabText(tab, QString::fromStdString(caption));
}

void TabPanel::AppendTab(const std::string& caption)
{
    // The first tab added becomes current by itself, which would otherwise run Change.
    QSignalBlocker block(panel(this)->bar);
    panel(this)->bar->addTab(QString::fromStdString(caption));
    // The height of the bar can change with its tabs, and no resize event follows to place the
    // parts again.
    panel(this)->placeParts();
    showPages();
}

void TabPanel::RemoveTab(int tab)
{
    if (tab < 0 || tab >= TabCount()) return;
    // Read before the removal, after which the bar may have a different index.
    const int before = Value();
    // Page numbers follow tab positions: when tab 1 of three goes, its members get -1, those of
    // page 2 move to 1 and page 0 is unchanged.
    for (auto& m : members_) {
        if (m.page == tab)
            m.page = -1; // pageless: hidden for good
        else if (m.page > tab)
            --m.page;
    }
    {
        QSignalBlocker block(panel(this)->bar);
        panel(this)->bar->removeTab(tab);
    }
    showPages();
    // Removing tab 0 while tab 2 is current turns Value into 1, but the same page still shows, so
    // Change does not run.
    if (tab == before) Event_Change();
}

int TabPanel::Value() const
{
    return panel(this)->bar->currentIndex();
}

void TabPanel::Value(int tab)
{
    if (tab < 0 || tab >= TabCount() || tab == Value()) return;
    panel(this)->bar->setCurrentIndex(tab); // currentChanged shows the page and runs Change
}

void TabPanel::AddToPage(Control& control, int page)
{
    // A control has one entry at most; adding it again moves it to the other page.
    auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.control == &control; });
    if (it != members_.end())
        it->page = page;
    else
        members_.push_back({&control, page});
    control.widget()->raise();
    showPages();
}

int TabPanel::PageOf(const Control& control) const
{
    for (const auto& m : members_) {
        if (m.control == &control) return m.page;
    }
    // Also the stored answer for a control whose tab was removed; Holds tells the two cases apart.
    return -1;
}

bool TabPanel::Holds(const Control& control) const
{
    return std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return m.control == &control; });
}

void TabPanel::showPages()
{
    // Members that left the window are dropped.
    Window* w = ParentWindow();
    // Compares pointers with the window's list without touching the control, and must come before
    // the loop below, which calls each member. Without a window every member is dropped.
    members_.erase(std::remove_if(members_.begin(), members_.end(),
                                  [&](const Member& m) {
                                      if (!w) return true;
                                      for (int i = 0; i < w->ControlCount(); ++i) {
                                          if (w->Control(i) == m.control) return false;
                                      }
                                      return true;
                                  }),
                   members_.end());
    const int current = Value();
    for (auto& m : members_)
        m.control->setPageHidden(m.page != current || !Visible());
}

void TabPanel::Event_Change()
{
    if (Change) guarded(Change);
}

void TabPanel::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const TabPanel*>(&other)) {
        // Rebuilding the tabs and selecting one must not run Change. Members are not copied, as
        // they point to the other panel's controls.
        QSignalBlocker block(panel(this)->bar);
        while (TabCount() > 0)
            panel(this)->bar->removeTab(0);
        for (int i = 0; i < o->TabCount(); ++i)
            panel(this)->bar->addTab(QString::fromStdString(o->Caption(i)));
        panel(this)->bar->setCurrentIndex(o->Value());
        Change = o->Change;
    }
}

} // namespace plat
