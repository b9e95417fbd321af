/*
 * Implements the program's window on a Qt main window whose central widget paints the background
 * and takes mouse, wheel and key input. Qt events arrive at the two widget classes, which filter
 * them and hand them to the owner's Event_ methods through Application::runGuarded. A window goes
 * one way through its life: open, Show, then requestClose and finishClose, which leaves closed_
 * set. A handler may delete the window under the running code, so the opening, modal and closing
 * paths watch alive_ through a weak_ptr. A shared list, most recently activated first, serves to
 * find the front window and to close the windows at quit.
 */
#include "platform/Window.h"

#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/CanvasWidget.h"
#include "platform/Control.h"
#include "platform/EventMapping.h"
#include "platform/FontSetUp.h"
#include "platform/Graphics.h"
#include "platform/Menu.h"
#include "platform/WindowWidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace plat {

namespace {

// Windows, the most recently activated first.
std::vector<Window*>& windowOrder()
{
    static std::vector<Window*> order;
    return order;
}

// Also takes in a window that is not listed yet. The old entry is erased before the insert, so a
// window stands in the list once.
void toFront(Window* w)
{
    auto& order = windowOrder();
    auto it = std::find(order.begin(), order.end(), w);
    if (it != order.end()) order.erase(it);
    order.insert(order.begin(), w);
}

std::function<void()>& memoryFreedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The window whose Activate ran last and whose Deactivate has not.
Window*& activeWindow()
{
    static Window* active = nullptr;
    return active;
}

// The active pointer is cleared along with the list entry; otherwise the next activation would
// call Event_Deactivate on a window that is closed or deleted.
void forget(Window* w)
{
    if (activeWindow() == w) activeWindow() = nullptr;
    auto& order = windowOrder();
    order.erase(std::remove(order.begin(), order.end(), w), order.end());
}

} // namespace

// ---- WindowWidget ----

WindowWidget::WindowWidget(Window* owner) : owner_(owner)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// Frees the canvases' surfaces and the native window but keeps the widget objects, so the Window
// can still be asked for its size or title. The memory handler is told last, when the surfaces are
// gone.
void WindowWidget::releaseSurfaces()
{
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* canvas = dynamic_cast<CanvasWidget*>(w)) canvas->releaseSurface();
    destroy(true, true);
    if (memoryFreedHandler()) memoryFreedHandler()();
}

void WindowWidget::closeEvent(QCloseEvent* e)
{
    if (!owner_ || owner_->closed_) {
        e->accept();
        return;
    }
    // The old value is put back rather than false, so a close nested in another one leaves the
    // outer mark standing. If a close handler deleted the window, alive has expired and the owner
    // is not touched.
    const bool before = owner_->closeFromFrame_;
    owner_->closeFromFrame_ = true;
    std::weak_ptr<bool> alive = owner_->alive_;
    const bool closed = owner_->requestClose(false);
    if (!alive.expired()) owner_->closeFromFrame_ = before;
    if (closed)
        e->accept();
    else
        e->ignore();
}

void WindowWidget::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !owner_ || !owner_->opened_ || owner_->closed_) return;
    // Deactivate of the window that was active always comes before Activate of the next one.
    Window*& active = activeWindow();
    if (isActiveWindow()) {
        // A repeated activation notice for the window already recorded as active runs no second
        // Event_Activate.
        if (active == owner_) return;
        if (Window* previous = active) {
            // Cleared before the handler runs, so an activation change raised inside
            // Event_Deactivate does not deactivate the same window twice.
            active = nullptr;
            Application::runGuarded([previous] { previous->Event_Deactivate(); });
        }
        active = owner_;
        toFront(owner_);
        Application::runGuarded([this] { owner_->Event_Activate(); });
    } else if (active == owner_) {
        active = nullptr;
        Application::runGuarded([this] { owner_->Event_Deactivate(); });
    }
}

void WindowWidget::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (!owner_ || !owner_->opened_ || owner_->closed_) return;
    // A size the program asked for, or a change of state (full screen, maximised), is not the user's resizing.
    const int state = int(windowState());
    // The comparison with the requested size catches resize events that arrive after programSizing
    // has ended. If the program asked for 300 by 300, a late event of 300 by 300 counts as its
    // own, while one of 310 by 300 in an unchanged window state counts as the user's and can run
    // Event_Resizing. Event_Resized runs in both cases.
    const bool own = owner_->programSizing_ > 0 || state != owner_->lastWindowState_ ||
                     (state & Qt::WindowFullScreen) != 0 ||
                     (e->size().width() == owner_->requestedWidth_ && e->size().height() == owner_->requestedHeight_);
    owner_->lastWindowState_ = state;
    if (owner_->liveResize_ && !own) Application::runGuarded([this] { owner_->Event_Resizing(); });
    Application::runGuarded([this] { owner_->Event_Resized(); });
}

// ---- ContentWidget ----

ContentWidget::ContentWidget(Window* owner) : owner_(owner)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

// Qt passes a mouse event that a child ignores on to its parent, so an event arriving here may
// belong to a control. A child widget under the point tells the two apart.
bool ContentWidget::fromControl(QPointF p) const
{
    return childAt(p.toPoint()) != nullptr;
}

void ContentWidget::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    if (owner_->hasBackColor_) {
        const Color c = owner_->backColor_;
        painter.fillRect(rect(), QColor(c.r, c.g, c.b));
    }
    // paintContent opens a painter of its own on this widget, and Qt allows one active painter per
    // paint device, so this one must end first.
    painter.end();
    owner_->paintContent(this, e->rect());
}

void ContentWidget::mousePressEvent(QMouseEvent* e)
{
    // mouseDoubleClickEvent forwards its event here with the double-click type; the test keeps the
    // second click of a pair from being noted as a new press.
    if (e->type() == QEvent::MouseButtonPress) detail::notePress(this);
    if (fromControl(e->position())) {
        e->ignore();
        return;
    }
    const QPoint p = e->position().toPoint();
    IsContextualClick(e->button() == Qt::RightButton);
    // The answer of Event_MouseDown decides the rest of the gesture: unless it is true, neither
    // Event_MouseDrag nor Event_MouseUp follows.
    bool track = false;
    Application::runGuarded([&] { track = owner_->Event_MouseDown(p.x(), p.y()); });
    owner_->tracking_ = track;
}

void ContentWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!detail::doubleClickPairs(this)) return; // begun in another window
    mousePressEvent(e);
}

void ContentWidget::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // With a button down the move belongs to the drag, even over a control. Only moves without a
    // button are held back there.
    if (e->buttons() != Qt::NoButton) {
        if (owner_->tracking_) Application::runGuarded([&] { owner_->Event_MouseDrag(p.x(), p.y()); });
        return;
    }
    if (fromControl(e->position())) return;
    Application::runGuarded([&] { owner_->Event_MouseMove(p.x(), p.y()); });
}

void ContentWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (!owner_->tracking_) return;
    // Tracking lasts until the last button is up. With left and right held, releasing one runs
    // Event_MouseUp and keeps tracking; releasing the other runs it again and ends the gesture.
    if (e->buttons() == Qt::NoButton) owner_->tracking_ = false;
    const QPoint p = e->position().toPoint();
    Application::runGuarded([&] { owner_->Event_MouseUp(p.x(), p.y()); });
}

void ContentWidget::leaveEvent(QEvent*)
{
    Application::runGuarded([&] { owner_->Event_MouseExit(); });
}

void ContentWidget::wheelEvent(QWheelEvent* e)
{
    const QPoint p = e->position().toPoint();
    int dx = 0, dy = 0;
    detail::wheelDeltas(e, dx, dy);
    bool handled = false;
    Application::runGuarded([&] { handled = owner_->Event_MouseWheel(p.x(), p.y(), dx, dy); });
    // A wheel event that the handler did not take stays unaccepted, so Qt offers it to the parent
    // widget.
    e->setAccepted(handled);
}

void ContentWidget::keyPressEvent(QKeyEvent* e)
{
    const std::string key = detail::keyText(e);
    bool handled = false;
    // A key without text from keyText is not reported and stays unaccepted, as does one the
    // handler declines, so it travels on to the parent.
    if (!key.empty()) Application::runGuarded([&] { handled = owner_->Event_KeyDown(key); });
    e->setAccepted(handled);
}

void ContentWidget::contextMenuEvent(QContextMenuEvent* e)
{
    MenuItem base("");
    bool show = false;
    const QPoint p = e->pos();
    Application::runGuarded([&] { show = owner_->Event_ConstructContextualMenu(base, p.x(), p.y()); });
    // A false answer or an empty menu shows nothing. Both are needed: the handler may add items
    // and still decline.
    if (!show || base.Count() == 0) return;
    MenuItem* chosen = base.PopUpAt(e->globalPos().x(), e->globalPos().y());
    if (chosen) Application::runGuarded([&] { owner_->Event_ContextualMenuAction(*chosen); });
}

// ---- Window ----

Window::Window() : alive_(std::make_shared<bool>(true))
{
    // A window's controls ask for fonts from the start.
    FontSetUp::wait();
    top_ = new WindowWidget(this);
    auto* content = new ContentWidget(this);
    top_->setCentralWidget(content);
    programSizing([this] { top_->resize(300, 300); });
    // A new window goes to the back of the list, behind those already activated; Show or an
    // activation brings it forward.
    windowOrder().push_back(this);
}

Window::~Window()
{
    *alive_ = false;
    // A ShowModal of this window may still be waiting further up the stack. Its loop is told to
    // quit here, and when control gets back there it finds alive_ expired and returns without
    // touching members.
    if (endModal_) endModal_();
    forget(this);
    // Controls that outlive the window keep their widgets.
    for (plat::Control* c : controls_) {
        c->window_ = nullptr;
        c->widget_->setParent(nullptr);
    }
    // The WindowWidget handlers test owner_, so close, activation and resize events raised while
    // Qt tears the widget down do not reach the half-destroyed window.
    top_->owner_ = nullptr;
    static_cast<ContentWidget*>(top_->centralWidget())->owner_ = nullptr;
    delete top_;
}

QWidget* Window::widget() const
{
    return top_;
}
QWidget* Window::content() const
{
    return top_->centralWidget();
}

void Window::addControl(plat::Control* c)
{
    controls_.push_back(c);
}

void Window::removeControl(plat::Control* c)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

plat::Control* Window::Control(int index) const
{
    if (index < 0 || index >= int(controls_.size())) return nullptr;
    return controls_[std::size_t(index)];
}

void Window::open()
{
    if (opened_ || closed_) return;
    // Set before any handler runs, so a Show called from Event_Open goes straight to showing and
    // does not open the window a second time.
    opened_ = true;
    // Iterates over a copy, since opening a control may add or remove controls and so invalidate
    // iterators into controls_.
    const auto controls = controls_;
    for (plat::Control* c : controls)
        c->open();
    std::weak_ptr<bool> alive = alive_;
    Application::runGuarded([this] { Event_Open(); });
    if (alive.expired() || closed_) return;
    // visible_ is read after Event_Open, so a Hide in that handler keeps the window off the
    // screen.
    if (visible_) Show();
}

void Window::applyFrame()
{
    Qt::WindowFlags flags = Qt::Window;
    switch (frame_) {
    case FrameKind::Document:
    case FrameKind::FullScreen:
        flags = Qt::Window;
        if (!maximizeBox_)
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        break;
    case FrameKind::Modal:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case FrameKind::MovableModal:
        flags = Qt::Dialog;
        break;
    }
    // Without CustomizeWindowHint the platform chooses the title bar buttons, so the wanted ones
    // must be spelled out before the close button can be taken away. A Document window with a
    // maximise box and no close box ends with title, minimise and maximise.
    if (!closeBox_) {
        if (!(flags & Qt::CustomizeWindowHint))
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     (frame_ == FrameKind::Document || frame_ == FrameKind::FullScreen
                          ? Qt::WindowMinimizeButtonHint | (maximizeBox_ ? Qt::WindowMaximizeButtonHint : Qt::Widget)
                          : Qt::Widget);
        flags &= ~Qt::WindowCloseButtonHint;
    }
    // setWindowFlags hides a visible window, so its state is noted first and the window is shown
    // again at the end.
    const bool shown = top_->isVisible();
    top_->setWindowFlags(flags);
    top_->setWindowModality(frame_ == FrameKind::Modal || frame_ == FrameKind::MovableModal ? Qt::ApplicationModal
                                                                                            : Qt::NonModal);
    if (shown) top_->show();
}

void Window::MaximizeBox(bool box)
{
    maximizeBox_ = box;
    applyFrame();
}

void Window::CloseBox(bool box)
{
    closeBox_ = box;
    applyFrame();
}

void Window::Frame(FrameKind frame)
{
    frame_ = frame;
    applyFrame();
}

void Window::Show()
{
    if (closed_) return;
    // Set before open(), which calls Show again only when visible_ is true. That second call finds
    // opened_ set and does the showing.
    visible_ = true;
    if (!opened_) {
        open(); // shows the window at its end
        return;
    }
    // Controls that put their widgets off and are to be seen get them before the window shows.
    const auto controls = controls_;
    for (plat::Control* c : controls)
        if (c->deferred_ && c->visible_ && !c->pageHidden_) c->ensureWidget();
    if (!top_->isVisible()) placeOverFrontWindow();
    programSizing([this] {
        if (frame_ == FrameKind::FullScreen || fullScreenWanted_)
            top_->showFullScreen();
        else
            top_->show();
    });
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) top_->raise();
    top_->activateWindow();
    toFront(this);
}

void Window::placeOverFrontWindow()
{
    // A dialog the code never placed opens centred over the window in front, inside that window's screen.
    if (frame_ != FrameKind::Modal && frame_ != FrameKind::MovableModal) return;
    if (top_->testAttribute(Qt::WA_Moved)) return;
    QWidget* over = QApplication::activeWindow();
    // Qt reports no active window while another program is in front, and it may report this dialog
    // itself. The most recently activated visible window of the program then stands in.
    if (!over || over == top_) {
        const auto& order = windowOrder();
        auto it = std::find_if(order.begin(), order.end(),
                               [this](Window* w) { return w != this && w->top_ && w->top_->isVisible(); });
        over = it != order.end() ? (*it)->top_ : nullptr;
    }
    if (!over || over == top_ || !over->isVisible()) return;
    const QRect around = over->frameGeometry();
    QRect mine(QPoint(0, 0), top_->frameGeometry().size());
    mine.moveCenter(around.center());
    if (const QScreen* screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is left plus width minus 1, hence the + 1. On a screen from 0 to 1919 a
        // dialog 400 wide keeps its left edge between 0 and 1520. One 2000 wide would give an
        // upper bound of -80; std::max raises it to 0, so the bounds stay in order and the left
        // edge stays on screen.
        mine.moveLeft(std::clamp(mine.left(), room.left(), std::max(room.left(), room.right() + 1 - mine.width())));
        mine.moveTop(std::clamp(mine.top(), room.top(), std::max(room.top(), room.bottom() + 1 - mine.height())));
    }
    top_->move(mine.topLeft());
}

void Window::Hide()
{
    visible_ = false;
    top_->hide();
    if (endModal_) endModal_();
}

bool Window::Visible() const
{
    // Before opening, the answer is the wish that Show or Hide left behind; afterwards it is the
    // widget's real state.
    return opened_ ? top_->isVisible() : visible_;
}

bool Window::OnScreen() const
{
    // The native handle is null until Qt has created the window, and a window that is shown but
    // not yet exposed also gives false. This is stricter than Visible.
    const QWindow* handle = top_->windowHandle();
    return handle && handle->isExposed();
}

void Window::Visible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

void Window::ShowModal()
{
    if (closed_) return;
    std::weak_ptr<bool> alive = alive_;
    const Qt::WindowModality before = top_->windowModality();
    // Qt applies a change of modality only to a hidden window, so it is made before Show.
    if (!top_->isVisible()) top_->setWindowModality(Qt::ApplicationModal);
    Show();
    // Event_Open may have deleted, closed or hidden the window. Entering the loop then would wait
    // for an endModal_ call that has already had its chance.
    if (alive.expired() || closed_ || !top_->isVisible()) return;
    QEventLoop loop;
    // ShowModal may be called again on a window already in a modal loop. The inner call installs
    // its own closer and puts the outer one back when its loop ends.
    auto previous = endModal_;
    endModal_ = [&loop] { loop.quit(); };
    ++modalDepth_;
    loop.exec(QEventLoop::DialogExec);
    if (alive.expired()) return; // the window was deleted while it was shown
    --modalDepth_;
    endModal_ = previous;
    if (!top_->isVisible()) top_->setWindowModality(before);
}

namespace {

// Runs a function from the event loop, once no handler of the loop level that asked for it is running (Qt's
// deferred delete).
class LaterCall : public QObject
{
  public:
    explicit LaterCall(std::function<void()> call) : call_(std::move(call)) {}
    // The destructor is the trigger: callLater creates the object and at once asks for its
    // deferred delete, so call_ runs once, when Qt deletes it.
    ~LaterCall() override { call_(); }

  private:
    std::function<void()> call_;
};

} // namespace

void callLater(std::function<void()> call)
{
    (new LaterCall(std::move(call)))->deleteLater();
}

void onWindowMemoryFreed(std::function<void()> handler)
{
    memoryFreedHandler() = std::move(handler);
}

// Lets a handler of this window ask for its deletion while that handler is still on the stack.
void Window::deleteLater()
{
    callLater([this] { delete this; });
}

bool Window::Close()
{
    return requestClose(false);
}

bool Window::requestClose(bool appQuitting)
{
    if (closed_) return true;
    // Event_Close is running; a close asked for from inside it is refused instead of starting
    // over. A window that is already closed reports success.
    if (closing_) return false;
    bool keep = false;
    Application::runGuarded([&] { keep = Event_CancelClose(appQuitting); });
    if (keep) return false;
    finishClose();
    return true;
}

// Closes without asking Event_CancelClose; callers settle that first. The window's Event_Close
// runs before those of its controls, and closed_ is set before hide(), so the loss of activation
// that hiding causes runs no further handler.
void Window::finishClose()
{
    closing_ = true;
    std::weak_ptr<bool> alive = alive_;
    Application::runGuarded([this] { Event_Close(); });
    if (alive.expired()) return;
    const auto controls = controls_;
    for (plat::Control* c : controls)
        c->Event_Close();
    closed_ = true;
    closing_ = false;
    visible_ = false;
    forget(this);
    top_->hide();
    // A closed window is not shown again; a handler that closed it may still be painting into its surfaces.
    callLater([top = QPointer<WindowWidget>(top_)] {
        if (top && !top->isVisible()) top->releaseSurfaces();
    });
    // Done last, so ShowModal returns to its caller with the window already closed and hidden.
    if (endModal_) endModal_();
}

void Window::Title(const std::string& title)
{
    title_ = title;
    top_->setWindowTitle(QString::fromStdString(title));
}

int Window::menuBarHeight() const
{
    QMenuBar* mb = top_->menuWidget() ? qobject_cast<QMenuBar*>(top_->menuWidget()) : nullptr;
    if (!mb || mb->isHidden()) return 0;
    // A bar in a window not shown yet has no laid-out height, so its size hint stands in. A bar
    // hidden on purpose counts as 0.
    return mb->isVisible() ? mb->height() : mb->sizeHint().height();
}

int Window::Left() const
{
    return top_->geometry().x();
}
int Window::Top() const
{
    return top_->geometry().y() + menuBarHeight();
}
int Window::Width() const
{
    return top_->width();
}
int Window::Height() const
{
    return top_->height() - menuBarHeight();
}

void Window::Left(int left)
{
    SetBounds(left, Top(), Width(), Height());
}
void Window::Top(int top)
{
    SetBounds(Left(), top, Width(), Height());
}
namespace {

// A size alone leaves the place to the system: a window that code never placed opens where the window
// manager puts it, title bar on the screen, never at the screen's corner with its frame beyond it.
void resizeTop(QWidget* top, bool resizable, int width, int height)
{
    // A fixed size holds minimum and maximum at the old value, which would undo the resize below;
    // the limits therefore move first.
    if (!resizable) top->setFixedSize(width, height);
    top->resize(width, height);
}

} // namespace

void Window::Width(int width)
{
    width = std::clamp(width, std::max(1, minWidth_), std::max(1, maxWidth_));
    const int height = std::clamp(Height(), std::max(1, minHeight_), std::max(1, maxHeight_));
    programSizing([&] { resizeTop(top_, resizable_, width, height + menuBarHeight()); });
}
void Window::Height(int height)
{
    const int width = std::clamp(Width(), std::max(1, minWidth_), std::max(1, maxWidth_));
    height = std::clamp(height, std::max(1, minHeight_), std::max(1, maxHeight_));
    programSizing([&] { resizeTop(top_, resizable_, width, height + menuBarHeight()); });
}

// Bounds describe the area below the menu bar. With a bar 20 high, top 120 and height 300 become a
// widget at y 100 with height 320, and Top() and Height() turn that back into 120 and 300.
void Window::SetBounds(int left, int top, int width, int height)
{
    const int mbh = menuBarHeight();
    width = std::clamp(width, std::max(1, minWidth_), std::max(1, maxWidth_));
    height = std::clamp(height, std::max(1, minHeight_), std::max(1, maxHeight_));
    programSizing([&] {
        if (!resizable_) top_->setFixedSize(width, height + mbh);
        top_->setGeometry(left, top - mbh, width, height + mbh);
    });
}

void Window::applySizeLimits()
{
    programSizing([this] {
        const int mbh = menuBarHeight();
        if (!resizable_) {
            // A window that cannot be resized is locked at its present size; the stored minimum
            // and maximum take effect on it only through the size setters.
            top_->setFixedSize(top_->size());
            return;
        }
        top_->setMinimumSize(minWidth_, minHeight_ + mbh);
        top_->setMaximumSize(std::min(maxWidth_, QWIDGETSIZE_MAX), std::min(maxHeight_ + mbh, QWIDGETSIZE_MAX));
    });
}

// Marks size changes as the program's own for resizeEvent. A counter lets calls nest, and the
// local object's destructor undoes the mark even when change throws. It records the size the
// widget really has: asking for 50 under a minimum of 100 stores 100, which is what a late resize
// event will report.
void Window::programSizing(const std::function<void()>& change)
{
    ++programSizing_;
    struct Done
    {
        Window& w;
        ~Done()
        {
            --w.programSizing_;
            w.requestedWidth_ = w.top_->width();
            w.requestedHeight_ = w.top_->height();
        }
    } done{*this};
    change();
}

void Window::MinWidth(int width)
{
    minWidth_ = std::max(0, width);
    applySizeLimits();
}

void Window::MinHeight(int height)
{
    minHeight_ = std::max(0, height);
    applySizeLimits();
}

void Window::MaxWidth(int width)
{
    maxWidth_ = std::max(1, width);
    applySizeLimits();
}

void Window::MaxHeight(int height)
{
    maxHeight_ = std::max(1, height);
    applySizeLimits();
}

void Window::Resizable(bool resizable)
{
    resizable_ = resizable;
    // A fixed size has left minimum and maximum equal, so both are opened fully before the stored
    // limits are applied.
    if (resizable) {
        programSizing([this] {
            top_->setMinimumSize(0, 0);
            top_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        });
    }
    applySizeLimits();
}

bool Window::FullScreen() const
{
    // While the window is hidden or unopened this returns the stored wish, which Show carries out
    // later.
    return opened_ && top_->isVisible() ? top_->isFullScreen() : fullScreenWanted_;
}

void Window::FullScreen(bool fullScreen)
{
    fullScreenWanted_ = fullScreen;
    if (!top_->isVisible()) return;
    programSizing([&] {
        if (fullScreen)
            top_->showFullScreen();
        else
            top_->showNormal();
    });
}

void Window::BackColor(Color color)
{
    hasBackColor_ = true;
    backColor_ = color;
    content()->update();
}

void Window::ClearBackColor()
{
    hasBackColor_ = false;
    content()->update();
}

void Window::SetFocus()
{
    // Read before the focus moves, since Focus() would no longer find the field afterwards.
    plat::Control* before = Focus();
    const bool active = top_->isActiveWindow();
    QWidget* c = content();
    c->setFocusPolicy(Qt::StrongFocus);
    c->setFocus(Qt::OtherFocusReason);
    // In an active window Qt's focus change runs the field's LostFocus; in an inactive one it moves the
    // focus silently, so the field is told here.
    if (!active && before) before->Event_LostFocus();
}

plat::Control* Window::Focus() const
{
    QWidget* f = top_->focusWidget();
    if (!f) return nullptr;
    for (plat::Control* c : controls_) {
        // The focus may sit on an inner widget of a compound control, so ancestors count as well.
        if (c->widget_ == f || c->widget_->isAncestorOf(f)) return c;
    }
    return nullptr;
}

bool Window::IsActive() const
{
    return top_->isActiveWindow();
}

void Window::paintContent(QWidget* surface, const QRect& area)
{
    QPainter painter(surface);
    Graphics g(&painter);
    g.PaintArea(area.x(), area.y(), area.width(), area.height());
    Application::runGuarded([&] { Event_Paint(g); });
}

void Window::Refresh(bool immediately)
{
    // The canvases repaint their surfaces too.
    for (plat::Control* c : controls_) {
        if (auto* canvas = dynamic_cast<Canvas*>(c)) static_cast<CanvasWidget*>(canvas->widget())->invalidate();
    }
    // repaint() paints before it returns; update() leaves the painting to the event loop, which
    // merges several requests into one.
    if (immediately)
        content()->repaint();
    else
        content()->update();
}

void Window::MenuBar(plat::MenuBar* bar)
{
    menuBar_ = bar;
    installMenuBar();
}

void Window::installMenuBar()
{
    // Taken before the bar changes, because Height() subtracts the present bar. Content 300 high
    // without a bar, given one of 20, makes the widget 320 high and keeps the content at 300.
    const int width = Width();
    const int height = Height();
    if (!menuBar_) {
        if (QWidget* old = top_->menuWidget()) {
            top_->setMenuWidget(nullptr);
            delete old;
        }
    } else {
        auto* qbar = new QMenuBar;
        menuBar_->attach(qbar);
        top_->setMenuBar(qbar); // deletes the previous one
    }
    // The content area keeps its size (a window of fixed size too).
    programSizing([&] {
        if (!resizable_) top_->setFixedSize(width, height + menuBarHeight());
        top_->resize(width, height + menuBarHeight());
    });
}

void Window::bindMenuHandler(const std::string& itemName, MenuHandler handler)
{
    menuHandlers_[itemName] = std::move(handler);
}

bool Window::hasMenuHandler(const std::string& itemName) const
{
    auto it = menuHandlers_.find(itemName);
    // An empty function bound to a name counts as no handler, as it does in handleMenu.
    return it != menuHandlers_.end() && it->second;
}

bool Window::handleMenu(const std::string& itemName)
{
    auto it = menuHandlers_.find(itemName);
    if (it == menuHandlers_.end() || !it->second) return false;
    MenuHandler h = it->second; // the handler may rebind or close the window
    bool handled = false;
    Application::runGuarded([&] { handled = h(); });
    return handled;
}

Window* Window::front()
{
    if (QWidget* active = QApplication::activeWindow()) {
        // The active Qt window may be one that is no WindowWidget, or a window already closed; the
        // search then falls through to the list.
        if (auto* ww = qobject_cast<WindowWidget*>(active); ww && ww->owner_ && !ww->owner_->closed_) return ww->owner_;
    }
    for (Window* w : windowOrder()) {
        if (!w->closed_ && w->opened_ && w->top_->isVisible()) return w;
    }
    return nullptr;
}

} // namespace plat

namespace plat {

// Asks the open windows first and closes afterwards, so a refusal from the last one still leaves
// the others open. closeAll goes to finishClose, which does not ask a second time.
bool Window::closeAllForQuit()
{
    std::vector<Window*> open;
    for (Window* w : windowOrder()) {
        if (w->opened_ && !w->closed_) open.push_back(w);
    }
    for (Window* w : open) {
        bool keep = false;
        Application::runGuarded([&] { keep = w->Event_CancelClose(true); });
        if (keep) return false;
    }
    closeAll(open);
    return true;
}

// Event_SessionEnd returns no answer that could stop the closing. The list is checked before each
// call because an earlier handler may have closed or deleted the window.
void Window::closeAllForSessionEnd()
{
    std::vector<Window*> open;
    for (Window* w : windowOrder()) {
        if (w->opened_ && !w->closed_) open.push_back(w);
    }
    for (Window* w : open) {
        auto& order = windowOrder();
        if (std::find(order.begin(), order.end(), w) != order.end())
            Application::runGuarded([w] { w->Event_SessionEnd(); });
    }
    closeAll(open);
}

void Window::closeAll(const std::vector<Window*>& open)
{
    for (Window* w : open) {
        // A Close event may have closed or deleted other windows: only those still listed are closed.
        auto& order = windowOrder();
        // The search compares pointer values only, so w is dereferenced for closed_ only after it
        // was found in the list.
        if (std::find(order.begin(), order.end(), w) != order.end() && !w->closed_) w->finishClose();
    }
}

} // namespace plat
