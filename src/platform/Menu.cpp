/*
 * Keeps a tree of menu items and mirrors it in Qt menus that are built late. An item's properties
 * live in its own fields, and applyProperties copies them to the Qt action once there is one.
 * Insert links an item into the tree and hands it to attachChild, which waits for the menu's first
 * opening unless the item or one below it has a shortcut; fill then adds the rest. A triggered
 * action ends in choose, which looks for a handler by name. MenuBar shows the same menus in
 * several Qt bars and refreshes which items are enabled.
 */
#include "platform/Menu.h"

#include "platform/Application.h"
#include "platform/Window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace plat {

namespace {

MenuItem* g_chosen = nullptr;

// "Cmd+Shift+S" -> Ctrl+Shift+S; "Option" -> Alt.
QKeySequence toKeySequence(const std::string& shortcut)
{
    if (shortcut.empty()) return {};
    QString s = QString::fromStdString(shortcut);
    s.replace("Cmd", "Ctrl", Qt::CaseInsensitive);
    s.replace("Command", "Ctrl", Qt::CaseInsensitive);
    // "Option" has to be replaced before "Opt": the other way round, "Option+F1" would become
    // "Altion+F1".
    s.replace("Option", "Alt", Qt::CaseInsensitive);
    s.replace("Opt", "Alt", Qt::CaseInsensitive);
    return QKeySequence(s, QKeySequence::PortableText);
}

bool isStandardEdit(const std::string& name)
{
    return name == "EditCut" || name == "EditCopy" || name == "EditPaste";
}

// The focused text field, which serves the standard cut, copy and paste items.
QWidget* focusedTextField()
{
    QWidget* f = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(f) || qobject_cast<QTextEdit*>(f) || qobject_cast<QPlainTextEdit*>(f)) return f;
    return nullptr;
}

bool runStandardEdit(const std::string& name)
{
    QWidget* f = focusedTextField();
    if (!f) return false;
    const char* slot = name == "EditCut" ? "cut" : name == "EditCopy" ? "copy" : "paste";
    // The three field classes share no base class with these slots, so the slot is called by its
    // name.
    return QMetaObject::invokeMethod(f, slot);
}

bool hasHandler(const std::string& name)
{
    if (Window* w = Window::front(); w && w->hasMenuHandler(name)) return true;
    Application* app = Application::instance();
    return app && app->hasMenuHandler(name);
}

// Runs the menu bars' refresh before a shortcut is matched, so that shortcuts follow the current enabling.
class ShortcutRefresher : public QObject
{
  public:
    using QObject::QObject;

    static ShortcutRefresher*& instance()
    {
        static ShortcutRefresher* self = nullptr;
        return self;
    }

    static void install(MenuBar* bar)
    {
        if (!qApp) return;
        if (!instance()) {
            instance() = new ShortcutRefresher(qApp);
            qApp->installEventFilter(instance());
            // The refresher is a child of qApp and dies with it; after this reset, a bar destroyed
            // later finds no instance in remove.
            QObject::connect(instance(), &QObject::destroyed, [] { instance() = nullptr; });
        }
        instance()->bars_.push_back(bar);
    }

    static void remove(MenuBar* bar)
    {
        if (auto* self = instance())
            self->bars_.erase(std::remove(self->bars_.begin(), self->bars_.end(), bar), self->bars_.end());
    }

    // Returns false on each path, so the key event still reaches its widget. Only presses with
    // Ctrl, Alt or Meta held cause a refresh.
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() != QEvent::ShortcutOverride) return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        if (!(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
        if (ke == last_) return false; // the same press, passed on to a parent widget
        last_ = ke;
        // The loop runs over a copy, so a bar added during a refresh cannot invalidate its
        // iterators.
        const auto bars = bars_;
        for (MenuBar* b : bars)
            b->refresh();
        return false;
    }

  private:
    std::vector<MenuBar*> bars_;
    const QKeyEvent* last_ = nullptr;
};

} // namespace

// ---- MenuItem ----

MenuItem::MenuItem(std::string text) : text_(std::move(text)) {}

MenuItem::MenuItem(std::string name, std::string text, std::string shortcut, bool autoEnable)
    : name_(std::move(name)), text_(std::move(text)), shortcut_(std::move(shortcut)), autoEnable_(autoEnable)
{
}

MenuItem::~MenuItem()
{
    // A handler may remove the very item it runs for, and chosen() must not go on pointing to it.
    if (g_chosen == this) g_chosen = nullptr;
    items_.clear(); // children first: their actions live in this item's menu
    delete action_;
    delete menu_;
}

QAction* MenuItem::qaction()
{
    if (!items_.empty()) ensureMenu();
    if (menu_) return menu_->menuAction();
    if (!action_) {
        action_ = new QAction;
        QObject::connect(action_, &QAction::triggered, action_, [this] {
            // While the root is shown by PopUpAt, the choice goes back to the caller through
            // exec's result, so no handler runs here.
            if (!root()->poppedUp_) choose();
        });
        applyProperties();
    }
    return action_;
}

// Does nothing until an action exists. The setters may therefore be called at any time: the fields
// keep the values, and qaction or ensureMenu applies them on creating the action.
void MenuItem::applyProperties()
{
    QAction* a = menu_ ? menu_->menuAction() : action_;
    if (!a) return;
    // A separator has no text: the toolkit's style draws a separator's text as a section heading.
    a->setText(IsSeparator() ? QString() : QString::fromStdString(text_));
    a->setSeparator(IsSeparator());
    a->setShortcut(toKeySequence(shortcut_));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setVisible(visible_);
    a->setEnabled(enabled_);
    // An item becomes checkable when first checked and stays so, which lets a later Checked(false)
    // clear the mark; one never checked is left a plain item.
    if (checked_ || a->isCheckable()) {
        a->setCheckable(true);
        a->setChecked(checked_);
    }
    switch (kind_) {
    case Kind::Normal:
        // Qt's default role goes by the caption and may move an item to the application menu on
        // macOS; NoRole keeps it where it was inserted.
        a->setMenuRole(QAction::NoRole);
        break;
    case Kind::About:
        a->setMenuRole(QAction::AboutRole);
        break;
    case Kind::Preferences:
        a->setMenuRole(QAction::PreferencesRole);
        break;
    case Kind::Quit:
        a->setMenuRole(QAction::QuitRole);
        break;
    }
    if (menu_) menu_->setTitle(QString::fromStdString(text_));
}

void MenuItem::Text(const std::string& text)
{
    text_ = text;
    applyProperties();
}

void MenuItem::Shortcut(const std::string& shortcut)
{
    shortcut_ = shortcut;
    if (!shortcut_.empty()) place(); // its key works before its menu first opens
    applyProperties();
}

void MenuItem::Visible(bool visible)
{
    visible_ = visible;
    applyProperties();
}

void MenuItem::Enabled(bool enabled)
{
    enabled_ = enabled;
    applyProperties();
}

void MenuItem::Checked(bool checked)
{
    checked_ = checked;
    applyProperties();
}

void MenuItem::ItemKind(Kind kind)
{
    kind_ = kind;
    applyProperties();
}

MenuItem* MenuItem::Item(int i) const
{
    if (i < 0 || i >= int(items_.size())) return nullptr;
    return items_[std::size_t(i)].get();
}

MenuItem* MenuItem::root()
{
    MenuItem* r = this;
    while (r->parent_)
        r = r->parent_;
    return r;
}

QMenu* MenuItem::qmenu()
{
    if (!items_.empty()) fill();
    return menu_;
}

void MenuItem::ensureMenu()
{
    if (menu_) return;
    menu_ = new QMenu;
    QAction* before = action_;
    // A plain item already shown is turning into a menu. The new action takes the old one's place
    // in the parent before the old one is deleted, since the old one marks the position.
    if (before && parent_ && placed_) parent_->replaceChildAction(before, menu_->menuAction());
    delete before;
    action_ = nullptr;
    QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] {
        fill();
        // The bar's refresh runs when one of its top menus opens.
        if (auto* bar = dynamic_cast<MenuBar*>(parent_)) bar->refresh();
    });
    applyProperties();
}

void MenuItem::fill()
{
    ensureMenu();
    if (filled_) return;
    // Set before the loop, because attachChild turns away items without a shortcut as long as this
    // is false.
    filled_ = true;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]->placed_) attachChild(*items_[i]);
    }
}

// True when the item or anything below it has a shortcut: Qt matches a key only if its action is
// already in a menu reachable from the window.
bool MenuItem::needsPlace() const
{
    if (!shortcut_.empty()) return true;
    return std::any_of(items_.begin(), items_.end(), [](auto& p) { return p->needsPlace(); });
}

void MenuItem::place()
{
    if (!placed_ && parent_) parent_->attachChild(*this);
}

void MenuItem::attachChild(MenuItem& child)
{
    if (action_) ensureMenu(); // a plain item shown somewhere becomes a menu
    const bool key = child.needsPlace();
    if (!filled_ && !key) return; // made when the menu first opens
    ensureMenu();
    // Climbs through attachChild of each ancestor up to the root. It ends there, or at the first
    // ancestor already placed.
    if (key) place(); // the way from the window's menu bar to the item's key
    auto it = std::find_if(items_.begin(), items_.end(), [&](auto& p) { return p.get() == &child; });
    if (it == items_.end() || child.placed_) return;
    QAction* before = nullptr;
    // Siblings not yet placed have no position in the Qt menu, so the next placed one is sought;
    // with none, the null makes insertAction append. With A, B (Cmd+B), C and D (Cmd+D), B and D
    // are placed early; fill later puts A before B and C before D, which restores the model's
    // order.
    for (++it; it != items_.end() && !before; ++it) {
        if ((*it)->placed_) before = (*it)->qaction();
    }
    menu_->insertAction(before, child.qaction());
    child.placed_ = true;
}

void MenuItem::replaceChildAction(QAction* before, QAction* after)
{
    if (!menu_) return;
    menu_->insertAction(before, after);
    menu_->removeAction(before);
}

MenuItem& MenuItem::Append(std::unique_ptr<MenuItem> item)
{
    return Insert(Count(), std::move(item));
}

MenuItem& MenuItem::Append(const std::string& text)
{
    auto item = std::make_unique<MenuItem>(text);
    // The caption doubles as the name, so Child and the handler lookup find the item under its
    // text.
    item->Name(text);
    return Append(std::move(item));
}

// Takes ownership; the item must not be null. The position is clamped: with 3 items, 99 appends
// and -1 puts the item first. The parent link and the list entry come before attachChild, which
// relies on both.
MenuItem& MenuItem::Insert(int position, std::unique_ptr<MenuItem> item)
{
    position = std::clamp(position, 0, Count());
    MenuItem& ref = *item;
    ref.parent_ = this;
    items_.insert(items_.begin() + position, std::move(item));
    attachChild(ref);
    return ref;
}

void MenuItem::Remove(int position)
{
    if (position < 0 || position >= Count()) return;
    items_.erase(items_.begin() + position); // the item's action leaves the menus with it
}

// Searches depth first: each item is tested before its own submenu, and that submenu before the
// next sibling. The item it is called on is not tested.
MenuItem* MenuItem::Child(const std::string& name, int index) const
{
    for (const auto& p : items_) {
        if (p->name_ == name && (index < 0 || p->index_ == index)) return p.get();
        if (MenuItem* found = p->Child(name, index)) return found;
    }
    return nullptr;
}

MenuItem* MenuItem::PopUp()
{
    const QPoint p = QCursor::pos();
    return PopUpAt(p.x(), p.y());
}

MenuItem* MenuItem::PopUpAt(int x, int y)
{
    if (items_.empty()) return nullptr;
    fill();
    poppedUp_ = true;
    QAction* a = menu_->exec(QPoint(x, y));
    poppedUp_ = false;
    if (!a) return nullptr;
    MenuItem* found = nullptr;
    // exec gives back a Qt action, so the tree is searched for its item. Items turned into menus
    // have a null action_ and cannot match.
    forEach([&](MenuItem& m) {
        if (!found && m.action_ == a) found = &m;
    });
    return found;
}

void MenuItem::forEach(const std::function<void(MenuItem&)>& f)
{
    for (auto& p : items_) {
        f(*p);
        p->forEach(f);
    }
}

MenuItem* MenuItem::chosen()
{
    return g_chosen;
}

// A handler bound in the front window wins over the application's. The built-in quit and edit
// commands run only when neither has one, so a handler named "EditCopy" replaces the standard
// copy.
void MenuItem::choose()
{
    MenuItem* previous = g_chosen;
    g_chosen = this;
    // A copy, because the handler may rename or delete this item. For the same reason no member is
    // read after a handler has run.
    const std::string name = name_;
    bool done = false;
    if (Window* w = Window::front(); w && w->hasMenuHandler(name)) {
        w->handleMenu(name);
        done = true;
    } else if (Application* app = Application::instance(); app && app->hasMenuHandler(name)) {
        app->handleMenu(name);
        done = true;
    }
    // Handlers can nest: when the inner one ends, chosen() gives the outer one's item again.
    g_chosen = previous;
    if (done) return;
    if (kind_ == Kind::Quit) {
        if (Application* app = Application::instance()) app->quit();
    } else if (isStandardEdit(name)) {
        runStandardEdit(name);
    }
}

// ---- MenuBar ----

MenuBar::MenuBar() : context_(new QObject)
{
    ShortcutRefresher::install(this);
}

MenuBar::~MenuBar()
{
    ShortcutRefresher::remove(this);
    delete context_; // no more calls from the Qt menu bars
    items_.clear();  // the menus leave the Qt menu bars
}

void MenuBar::attach(QMenuBar* bar)
{
    bars_.push_back(bar);
    QObject::connect(bar, &QObject::destroyed, context_,
                     [this, bar] { bars_.erase(std::remove(bars_.begin(), bars_.end(), bar), bars_.end()); });
    for (auto& m : items_) {
        m->ensureMenu();
        // Each Qt bar gets the same QMenu, so one change to an item shows in all windows.
        bar->addMenu(m->menu_);
    }
}

void MenuBar::attachChild(MenuItem& child)
{
    // The menus themselves are in the bar from the start: their titles show.
    child.ensureMenu();
    const auto it = std::find_if(items_.begin(), items_.end(), [&](auto& p) { return p.get() == &child; });
    if (it == items_.end() || child.placed_) return;
    QAction* before = nullptr;
    // Items of a bar are placed as soon as they are inserted, so the next sibling is a valid
    // position without a search.
    if (it + 1 != items_.end()) before = (*(it + 1))->qaction();
    for (QMenuBar* b : bars_)
        b->insertAction(before, child.qaction());
    child.placed_ = true;
}

void MenuBar::replaceChildAction(QAction* before, QAction* after)
{
    for (QMenuBar* b : bars_) {
        b->insertAction(before, after);
        b->removeAction(before);
    }
}

// Passes over menus, separators and items with auto-enabling off. Quit items stay enabled without
// a handler; the standard edit items do so while a text field has the focus.
void MenuBar::refresh()
{
    forEach([](MenuItem& m) {
        if (m.Count() > 0 || m.IsSeparator() || !m.autoEnable_) return;
        bool on = hasHandler(m.name_) || m.kind_ == Kind::Quit;
        if (!on && isStandardEdit(m.name_)) on = focusedTextField() != nullptr;
        m.Enabled(on);
    });
    // Comes last, so the application's event can overrule the automatic result.
    if (Application* app = Application::instance()) app->raiseEnableMenuItems();
}

} // namespace plat
