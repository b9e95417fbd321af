#include "platform/Control.h"

#include "platform/Application.h"
#include "platform/EventMapping.h"
#include "platform/FontSetUp.h"
#include "platform/Graphics.h"
#include "platform/Menu.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace plat {

namespace {
// Written at each mouse press the filter handles, and kept until the next one or until the program
// sets it.
bool contextualClick = false;
} // namespace

namespace detail {

namespace {
// A QPointer turns null when the window is destroyed, so a new window at the same address cannot
// match it.
QPointer<const QWidget> pressWindow;
} // namespace

void notePress(const QWidget* w)
{
    pressWindow = w ? w->window() : nullptr;
}

// False too when no press was noted or its window is gone.
bool doubleClickPairs(const QWidget* w)
{
    return w && pressWindow && pressWindow == w->window();
}

} // namespace detail

bool IsContextualClick()
{
    return contextualClick;
}

void IsContextualClick(bool contextual)
{
    contextualClick = contextual;
}

// Turns the Qt events of a control's widgets into the control's events.
class ControlEventFilter : public QObject
{
  public:
    explicit ControlEventFilter(Control* c) : control_(c) {}

    // Returning true ends the event here; false lets the widget handle it as usual.
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return false;
        Control& c = *control_;
        // The two can differ: mouse, wheel and context menu events count on the widget last given
        // to watch, while keys, focus, enter and leave count on the main widget.
        const bool mouseTarget = w == c.mouseWidget_;
        const bool mainTarget = w == c.widget_;
        auto local = [&](QPointF p) {
            // Coordinates relative to the control's main widget.
            QPoint q = w->mapTo(c.widget_, p.toPoint());
            return q;
        };
        switch (ev->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (!mouseTarget) return false; // passed on from the widget that takes the mouse: seen there already
            if (ev->type() == QEvent::MouseButtonPress)
                detail::notePress(w);
            else if (!detail::doubleClickPairs(w))
                return true; // the second press of a double click begun in another window
            auto* me = static_cast<QMouseEvent*>(ev);
            QPoint p = local(me->position());
            // Forgets a claim left from an earlier press, so an unclaimed press is not followed by
            // drags.
            c.tracking_ = false;
            // Set before the handler runs, so that MouseDown can ask IsContextualClick.
            IsContextualClick(me->button() == Qt::RightButton);
            bool track = c.Event_MouseDown(p.x(), p.y());
            if (track) {
                c.tracking_ = true;
                return true; // the press is the program's: the widget does not act on it
            }
            return false;
        }
        case QEvent::MouseMove: {
            if (!mouseTarget) return false;
            auto* me = static_cast<QMouseEvent*>(ev);
            QPoint p = local(me->position());
            if (me->buttons() != Qt::NoButton) {
                // Drags reach the program only after a press it claimed; otherwise the widget has
                // them, for example to select text.
                if (c.tracking_) {
                    c.Event_MouseDrag(p.x(), p.y());
                    return true;
                }
                return false;
            }
            c.Event_MouseMove(p.x(), p.y());
            return false;
        }
        case QEvent::MouseButtonRelease: {
            if (!mouseTarget) return false;
            auto* me = static_cast<QMouseEvent*>(ev);
            if (c.tracking_) {
                QPoint p = local(me->position());
                // buttons() no longer includes the one just released. With left and right held,
                // letting go of right runs MouseUp but keeps the drag alive for left.
                if (me->buttons() == Qt::NoButton) c.tracking_ = false;
                c.Event_MouseUp(p.x(), p.y());
                return true;
            }
            return false;
        }
        case QEvent::Enter:
            if (mainTarget) c.Event_MouseEnter();
            return false;
        case QEvent::Leave:
            if (mainTarget) c.Event_MouseExit();
            return false;
        case QEvent::Wheel: {
            if (!mouseTarget) return false;
            auto* we = static_cast<QWheelEvent*>(ev);
            QPoint p = local(we->position());
            int dx = 0, dy = 0;
            detail::wheelDeltas(we, dx, dy);
            // The control's handler is asked first, then a widget that scrolls by itself, and the
            // window last.
            if (c.Event_MouseWheel(p.x(), p.y(), dx, dy)) {
                we->accept();
                return true;
            }
            if (c.usesWheel() || !c.window_) return false; // the widget scrolls itself
            // Not claimed: the window's wheel event, in the window's coordinates.
            const QPoint wp = c.widget_->mapTo(c.window_->content(), p);
            // Stays false when the window's handler does not finish, and the event is then marked
            // as not accepted.
            bool handled = false;
            Window* win = c.window_;
            Application::runGuarded([&] { handled = win->Event_MouseWheel(wp.x(), wp.y(), dx, dy); });
            we->setAccepted(handled);
            return true;
        }
        case QEvent::KeyPress: {
            if (!mainTarget) return false;
            auto* ke = static_cast<QKeyEvent*>(ev);
            std::string key = detail::keyText(ke);
            // A key without a text of its own goes to the widget unseen by KeyDown.
            if (key.empty()) return false;
            return c.Event_KeyDown(key);
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // Switching windows and opening a pop-up menu keep the field's focus: no event for them.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(ev)->reason();
            if (!mainTarget || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
            if (ev->type() == QEvent::FocusIn)
                c.Event_GotFocus();
            else
                c.Event_LostFocus();
            return false;
        }
        case QEvent::ContextMenu: {
            if (!mouseTarget) return false;
            auto* ce = static_cast<QContextMenuEvent*>(ev);
            QPoint p = local(ce->pos());
            MenuItem base("");
            // False leaves the event to the widget, which may show its own menu. True with no
            // items shows no menu at all.
            if (!c.Event_ConstructContextualMenu(base, p.x(), p.y())) return false;
            if (base.Count() == 0) return true;
            MenuItem* chosen = base.PopUpAt(ce->globalPos().x(), ce->globalPos().y());
            // Runs while base, the menu chosen from, still exists.
            if (chosen) c.Event_ContextualMenuAction(*chosen);
            return true;
        }
        default:
            break;
        }
        return false;
    }

  private:
    Control* control_;
};

namespace {
thread_local int showLaterDepth = 0; // ShowLater scopes alive on this thread
} // namespace

// The filter must exist before watch installs it. Since setParent hides a widget, it is shown
// explicitly at the end, unless a ShowLater is alive on this thread.
Control::Control(Window* window, std::string name, QWidget* widget)
    : window_(window), name_(std::move(name)), widget_(widget)
{
    if (window_) {
        widget_->setParent(window_->content());
        window_->addControl(this);
    }
    widget_->setObjectName(QString::fromStdString(name_));
    widget_->setMouseTracking(true);
    filter_ = new ControlEventFilter(this);
    mouseWidget_ = widget_;
    watch(widget_);
    if (showLaterDepth == 0) widget_->show();
}

// A count rather than a flag, so scopes can nest: the inner one's end leaves the outer one in
// force.
Control::ShowLater::ShowLater()
{
    ++showLaterDepth;
}

Control::ShowLater::~ShowLater()
{
    --showLaterDepth;
}

Control::Control(Window* window, std::string name, QWidget* standIn, Deferred)
    : Control(window, std::move(name), standIn)
{
    deferred_ = true;
}

QWidget* Control::widget() const
{
    if (deferred_) const_cast<Control*>(this)->ensureWidget();
    return widget_;
}

// Under a parent that is not visible the answer is false, so making the real widget is put off.
bool Control::toBeSeen() const
{
    if (!visible_ || pageHidden_) return false;
    QWidget* parent = widget_->parentWidget();
    return !parent || parent->isVisible();
}

void Control::ensureWidget()
{
    if (!deferred_) return;
    // Cleared first, so that widget() called from makeWidget or widgetMade does not come back in
    // here.
    deferred_ = false;
    QWidget* standIn = widget_;
    QWidget* w = makeWidget();
    if (!w) return;
    if (QWidget* parent = standIn->parentWidget()) {
        w->setParent(parent);
        w->stackUnder(standIn);
        QWidget::setTabOrder(standIn, w);
    }
    w->setObjectName(standIn->objectName());
    w->setMouseTracking(true);
    w->setGeometry(standIn->geometry());
    // Reads the widget's own setting. isEnabled would also be false under a disabled parent, and
    // copying that would leave the widget disabled after the parent is enabled again.
    w->setEnabled(!standIn->testAttribute(Qt::WA_ForceDisabled));
    w->setToolTip(standIn->toolTip());
    w->setFocusPolicy(standIn->focusPolicy());
    // A font or cursor is copied only if it was set; otherwise the new widget keeps its kind's
    // own.
    if (standIn->testAttribute(Qt::WA_SetFont)) w->setFont(standIn->font());
    if (standIn->testAttribute(Qt::WA_SetCursor)) w->setCursor(standIn->cursor());
    const bool hadFocus = standIn->hasFocus();
    w->installEventFilter(filter_);
    if (mouseWidget_ == standIn) mouseWidget_ = w;
    widget_ = w;
    standIn->removeEventFilter(filter_);
    // isHidden tells whether the widget itself was hidden, whatever its parent's state, so a
    // widget on a window not yet shown still appears with it.
    w->setVisible(!standIn->isHidden());
    delete standIn;
    if (hadFocus) w->setFocus(Qt::OtherFocusReason);
    widgetMade();
}

// Leaves the window's list first, then removes the filter so that the widget's last events do not
// call into a half-destroyed control. The filter goes last.
Control::~Control()
{
    if (window_) window_->removeControl(this);
    widget_->removeEventFilter(filter_);
    delete widget_;
    delete filter_;
}

// The widget given last takes over the mouse events; earlier ones keep the filter, but their
// presses no longer count.
void Control::watch(QWidget* w)
{
    w->installEventFilter(filter_);
    w->setMouseTracking(true);
    mouseWidget_ = w;
}

bool Control::guardedBool(const std::function<bool()>& f, bool fallback)
{
    // Changes only if f returns, so a handler that is cut short yields the fallback.
    bool result = fallback;
    Application::runGuarded([&] { result = f(); });
    return result;
}

void Control::guarded(const std::function<void()>& f)
{
    Application::runGuarded(f);
}

// Position and size work on widget_, so laying out a deferred control does not build it;
// ensureWidget hands the geometry on.
int Control::Left() const
{
    return widget_->x();
}
int Control::Top() const
{
    return widget_->y();
}
int Control::Width() const
{
    return widget_->width();
}
int Control::Height() const
{
    return widget_->height();
}
void Control::Left(int left)
{
    widget_->move(left, widget_->y());
}
void Control::Top(int top)
{
    widget_->move(widget_->x(), top);
}
void Control::Width(int width)
{
    // Negative sizes count as 0 here, in Height and in SetBounds.
    widget_->resize(std::max(0, width), widget_->height());
}
void Control::Height(int height)
{
    widget_->resize(widget_->width(), std::max(0, height));
}

void Control::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// The program's wish and the page's state are kept apart, and both must allow showing.
// Visible(true) on a hidden page shows nothing yet, but setPageHidden(false) then does.
void Control::Visible(bool visible)
{
    visible_ = visible;
    if (deferred_ && toBeSeen()) ensureWidget();
    widget_->setVisible(visible && !pageHidden_);
}

void Control::setPageHidden(bool hidden)
{
    pageHidden_ = hidden;
    if (deferred_ && toBeSeen()) ensureWidget();
    widget_->setVisible(visible_ && !pageHidden_);
}

bool Control::Enabled() const
{
    // Also false while a parent is disabled, even if this control was set enabled.
    return widget_->isEnabled();
}
void Control::Enabled(bool enabled)
{
    widget_->setEnabled(enabled);
}

void Control::HelpTag(const std::string& tag)
{
    helpTag_ = tag;
    widget_->setToolTip(QString::fromStdString(tag));
}

bool Control::AcceptFocus() const
{
    // Tests the click bit: a widget reached by Tab alone reads as false.
    return (widget_->focusPolicy() & Qt::ClickFocus) != 0;
}

void Control::AcceptFocus(bool accept)
{
    widget_->setFocusPolicy(accept ? Qt::StrongFocus : Qt::NoFocus);
}

void Control::SetFocus()
{
    // Through widget(), because the focus has to land on the real widget.
    widget()->setFocus(Qt::OtherFocusReason);
}

void Control::BringToFront()
{
    widget_->raise();
}

bool Control::HasFocus() const
{
    // True as well when a widget inside this one has the focus.
    return widget_->hasFocus() || (widget_->focusWidget() && widget_->isAncestorOf(widget_->focusWidget()) &&
                                   widget_->focusWidget()->hasFocus());
}

std::string Control::TextFont() const
{
    // The name as it was set, which may differ from the family of the face drawn; the widget's own
    // family if none was set.
    return textFont_.empty() ? widget_->font().family().toStdString() : textFont_;
}

void Control::TextFont(const std::string& family)
{
    // The design's name is kept; the text is drawn with the program's face for it.
    textFont_ = family;
    QFont f = widget_->font();
    f.setFamily(QString::fromStdString(FontSetUp::face(family)));
    widget_->setFont(f);
}

int Control::TextSize() const
{
    const QFont f = widget_->font();
    // pixelSize is -1 for a font sized in points; QFontInfo gives the pixels it comes to.
    return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
}

void Control::TextSize(int size)
{
    if (size <= 0) return; // 0 means the system size: keep the current one
    // A text size counts pixels, as the program's layouts (and Graphics.TextSize) do.
    QFont f = widget_->font();
    f.setPixelSize(size);
    widget_->setFont(f);
}

bool Control::Bold() const
{
    return widget_->font().bold();
}

void Control::Bold(bool bold)
{
    QFont f = widget_->font();
    f.setBold(bold);
    widget_->setFont(f);
}

// Sets family and boldness in one setFont, so the widget handles one font change instead of two.
void Control::TextFont(const std::string& family, bool bold)
{
    textFont_ = family;
    QFont f = widget_->font();
    f.setFamily(QString::fromStdString(FontSetUp::face(family)));
    f.setBold(bold);
    widget_->setFont(f);
}

void Control::MouseCursor(Cursor cursor)
{
    cursor_ = cursor;
    switch (cursor) {
    case Cursor::Standard:
        // Goes back to the cursor inherited from the parent, unlike Arrow, which sets an arrow of
        // its own.
        widget_->unsetCursor();
        break;
    case Cursor::Arrow:
        widget_->setCursor(Qt::ArrowCursor);
        break;
    case Cursor::Hidden:
        widget_->setCursor(Qt::BlankCursor);
        break;
    }
}

void Control::Refresh()
{
    widget_->update();
}

void Control::DrawInto(Graphics& g, int x, int y)
{
    // Grabs the real widget, building it if need be, and this also works while it is hidden.
    const QImage image = widget()->grab().toImage();
    Picture picture(image);
    g.DrawPicture(&picture, x, y);
}

void Control::CopyDesignFrom(const Control& o)
{
    // Goes through widget_ on both sides, so copying a deferred control builds neither at this
    // point.
    SetBounds(o.Left(), o.Top(), o.Width(), o.Height());
    Enabled(o.Enabled());
    HelpTag(o.helpTag_);
    // The focus as the original takes it: each kind's own (none for a label or a canvas, Qt's wheel focus for a
    // combo box) unless the design set it.
    widget_->setFocusPolicy(o.widget_->focusPolicy());
    widget_->setFont(o.widget_->font());
    textFont_ = o.textFont_;
    // The pointer as the original shows it: a kind's own (an edit field's text cursor) unless the design set one.
    cursor_ = o.cursor_;
    if (o.widget_->testAttribute(Qt::WA_SetCursor))
        widget_->setCursor(o.widget_->cursor());
    else
        widget_->unsetCursor();
    Open = o.Open;
    Close = o.Close;
    MouseDown = o.MouseDown;
    MouseDrag = o.MouseDrag;
    MouseUp = o.MouseUp;
    MouseMove = o.MouseMove;
    MouseEnter = o.MouseEnter;
    MouseExit = o.MouseExit;
    MouseWheel = o.MouseWheel;
    KeyDown = o.KeyDown;
    GotFocus = o.GotFocus;
    LostFocus = o.LostFocus;
    ConstructContextualMenu = o.ConstructContextualMenu;
    ContextualMenuAction = o.ContextualMenuAction;
    Visible(o.visible_);
}

void Control::open()
{
    if (opened_) return;
    // Set before the handler runs, so an open() from inside Open does not run it twice.
    opened_ = true;
    Event_Open();
}

void Control::Event_Open()
{
    if (Open) guarded(Open);
}

void Control::Event_Close()
{
    if (Close) guarded(Close);
}

bool Control::Event_MouseDown(int x, int y)
{
    // Without a handler the answer is false, and the press stays the widget's. The wheel, key and
    // contextual menu events below follow the same rule.
    return MouseDown && guardedBool([&] { return MouseDown(x, y); });
}

void Control::Event_MouseDrag(int x, int y)
{
    if (MouseDrag) guarded([&] { MouseDrag(x, y); });
}

void Control::Event_MouseUp(int x, int y)
{
    if (MouseUp) guarded([&] { MouseUp(x, y); });
}

void Control::Event_MouseMove(int x, int y)
{
    if (MouseMove) guarded([&] { MouseMove(x, y); });
}

void Control::Event_MouseEnter()
{
    if (MouseEnter) guarded(MouseEnter);
}

void Control::Event_MouseExit()
{
    if (MouseExit) guarded(MouseExit);
}

bool Control::Event_MouseWheel(int x, int y, int deltaX, int deltaY)
{
    return MouseWheel && guardedBool([&] { return MouseWheel(x, y, deltaX, deltaY); });
}

bool Control::Event_KeyDown(const std::string& key)
{
    return KeyDown && guardedBool([&] { return KeyDown(key); });
}

void Control::Event_GotFocus()
{
    if (GotFocus) guarded(GotFocus);
}

void Control::Event_LostFocus()
{
    if (LostFocus) guarded(LostFocus);
}

bool Control::Event_ConstructContextualMenu(MenuItem& base, int x, int y)
{
    return ConstructContextualMenu && guardedBool([&] { return ConstructContextualMenu(base, x, y); });
}

bool Control::Event_ContextualMenuAction(MenuItem& chosen)
{
    return ContextualMenuAction && guardedBool([&] { return ContextualMenuAction(chosen); });
}

} // namespace plat
