#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QObject;

namespace plat {

class MenuBar;

// A menu item; an item that holds items is a menu (or submenu). The caption marks the mnemonic with "&";
// the caption "-" makes a separator. Shortcuts are written as the program stores them ("Cmd+N",
// "Cmd+Shift+S", "Cmd+,"): Cmd is the Ctrl key on this platform, Option the Alt key.
//
// Choosing an item of a menu bar dispatches by its name: the front window's handler bound under that name
// first, else the application's. Items of a pop-up menu shown with PopUp() are returned to the caller instead.
class MenuItem
{
  public:
    enum class Kind { Normal, About, Preferences, Quit };

    explicit MenuItem(std::string text = "");
    MenuItem(std::string name, std::string text, std::string shortcut = "", bool autoEnable = true);
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const std::string& Name() const { return name_; }
    void Name(const std::string& name) { name_ = name; }
    const std::string& Text() const { return text_; }
    void Text(const std::string& text);
    const std::string& Shortcut() const { return shortcut_; }
    void Shortcut(const std::string& shortcut);
    bool AutoEnable() const { return autoEnable_; }
    void AutoEnable(bool autoEnable) { autoEnable_ = autoEnable; }
    bool Visible() const { return visible_; }
    void Visible(bool visible);
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled);
    bool Checked() const { return checked_; }
    void Checked(bool checked);
    // Position in an item array that shares one name; -1 when not in an array.
    int Index() const { return index_; }
    void Index(int index) { index_ = index; }
    Kind ItemKind() const { return kind_; }
    void ItemKind(Kind kind);
    bool IsSeparator() const { return text_ == "-"; }

    // Sub-items.
    int Count() const { return int(items_.size()); }
    MenuItem* Item(int i) const;
    MenuItem* Parent() const { return parent_; }
    MenuItem& Append(std::unique_ptr<MenuItem> item);
    MenuItem& Append(const std::string& text);
    MenuItem& Insert(int position, std::unique_ptr<MenuItem> item);
    void Remove(int position);
    // The item of that name (and index, when index >= 0) here or in any submenu; nullptr when there is none.
    MenuItem* Child(const std::string& name, int index = -1) const;

    // Shows the item's sub-items as a pop-up menu at the mouse (or at screen point x, y) and waits; returns the
    // chosen item, nullptr when the menu was dismissed.
    MenuItem* PopUp();
    MenuItem* PopUpAt(int x, int y);

    // The item being dispatched while a menu handler runs (for handlers of item arrays: its Index).
    static MenuItem* chosen();
    // Runs the command of this item as when the user chooses it.
    void choose();

    // The Qt action that shows the item (a menu's menuAction for an item with sub-items).
    QAction* qaction();
    // The Qt menu of an item with sub-items, holding all of them; nullptr for a plain item.
    QMenu* qmenu();

  protected:
    virtual void attachChild(MenuItem& child);
    virtual void replaceChildAction(QAction* before, QAction* after);

  private:
    friend class MenuBar;
    void ensureMenu();
    void fill();
    void place();
    bool needsPlace() const;
    void applyProperties();
    void forEach(const std::function<void(MenuItem&)>& f);
    MenuItem* root();

    std::string name_;
    std::string text_;
    std::string shortcut_;
    bool autoEnable_ = true;
    bool visible_ = true;
    bool enabled_ = true;
    bool checked_ = false;
    int index_ = -1;
    Kind kind_ = Kind::Normal;
    MenuItem* parent_ = nullptr;
    std::vector<std::unique_ptr<MenuItem>> items_;
    QAction* action_ = nullptr;
    QMenu* menu_ = nullptr;
    bool poppedUp_ = false; // this item's menu is shown by PopUp: choices return to the caller
    // A menu's Qt actions are made when it first opens; until then only the items with a shortcut (and the
    // submenus that hold one) are in it, so that their keys work.
    bool filled_ = false;
    bool placed_ = false; // this item's action is in its parent's Qt menu (or bars)
};

// A menu bar: its items are the menus. One bar object can serve many windows: each window shows it in a
// Qt menu bar of its own built from this one model, so a change of an item shows in every window.
class MenuBar : public MenuItem
{
  public:
    MenuBar();
    ~MenuBar() override;

    // Shows the bar's menus in a Qt menu bar (a window calls this when the bar is set on it).
    void attach(QMenuBar* bar);
    // The refresh run before a menu opens: auto-enable items enabled when a handler is bound under their
    // name (front window or application), then the application's EnableMenuItems event.
    void refresh();

  protected:
    void attachChild(MenuItem& child) override;
    void replaceChildAction(QAction* before, QAction* after) override;

  private:
    std::vector<QMenuBar*> bars_;
    QObject* context_ = nullptr; // receiver of the Qt menu bars' signals, gone with this bar
};

} // namespace plat
