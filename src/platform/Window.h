#pragma once

#include "platform/Color.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QRect;
class QWidget;

namespace plat {

class Control;
class Graphics;
class MenuBar;
class MenuItem;
class WindowWidget;
class ContentWidget;

// A window of the program. Each window of the program is one class derived from Window; its controls are
// members built with `this` and their name, and its constructor binds the controls' handlers. Properties keep
// the program's names; the setter is the same name with an argument: w.Title("Song"), w.Width().
//
// Open is raised once, after construction, by open() (which Show, ShowModal and the implicit-instance
// accessor call): first every control's Open, then the window's. Closing (the user, or Close() from code)
// asks Event_CancelClose first (true keeps the window open), then raises Event_Close, then the controls'
// Close, and hides the window; a closed window is not shown again (its accessor makes a new one).
class Window
{
  public:
    enum class FrameKind { Document, Modal, MovableModal, FullScreen };

    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Raises the Open events if not done yet (controls first, then the window).
    void open();
    bool isOpened() const { return opened_; }
    bool isClosed() const { return closed_; }
    // Expires when the window is destroyed.
    std::weak_ptr<const bool> lifetime() const { return alive_; }
    // Deletes a window made with new from the event loop, after the running handlers have returned.
    void deleteLater();

    void Show();
    void Hide();
    // Shows the window modally and returns when it has closed (or been hidden). Works from nested loops.
    void ShowModal();
    // Closes the window: CancelClose may refuse (then false is returned), else Close runs and the window hides.
    bool Close();

    const std::string& Title() const { return title_; }
    void Title(const std::string& title);
    FrameKind Frame() const { return frame_; }
    void Frame(FrameKind frame);

    // Position of the content area on the screen, and its size.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void Left(int left);
    void Top(int top);
    void Width(int width);
    void Height(int height);
    void SetBounds(int left, int top, int width, int height);
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }
    int MaxWidth() const { return maxWidth_; }
    int MaxHeight() const { return maxHeight_; }
    void MinWidth(int width);
    void MinHeight(int height);
    void MaxWidth(int width);
    void MaxHeight(int height);
    bool Resizable() const { return resizable_; }
    void Resizable(bool resizable);
    // Whether a document window's title bar offers to maximise it (on by default).
    bool MaximizeBox() const { return maximizeBox_; }
    void MaximizeBox(bool box);
    // Whether the title bar offers to close the window (on by default). Without it the window closes only as
    // the program closes it (the window system may still ask, through CancelClose).
    bool CloseBox() const { return closeBox_; }
    void CloseBox(bool box);
    // True while the window closes because its frame was asked to (the window system), not by Close().
    bool CloseFromFrame() const { return closeFromFrame_; }
    bool LiveResize() const { return liveResize_; }
    void LiveResize(bool live) { liveResize_ = live; }
    bool FullScreen() const;
    void FullScreen(bool fullScreen);

    bool HasBackColor() const { return hasBackColor_; }
    Color BackColor() const { return backColor_; }
    void BackColor(Color color);
    void ClearBackColor();

    // Whether the window is visible (before open(): whether it will show when opened).
    bool Visible() const;
    void Visible(bool visible);
    // Whether the window system shows it on screen now (it has placed it and it can be drawn).
    bool OnScreen() const;

    // Keyboard focus to the window itself: the focused control loses it (its LostFocus runs).
    void SetFocus();
    // The control that holds the keyboard focus, or nullptr.
    plat::Control* Focus() const;
    bool IsActive() const;

    // Repaints the window's own surface later; Refresh(true) repaints at once.
    void Refresh(bool immediately = false);

    // The menu bar shown by the window (nullptr: none). The bar is shared, not owned.
    plat::MenuBar* MenuBar() const { return menuBar_; }
    void MenuBar(plat::MenuBar* bar);

    // The window's controls in creation order.
    int ControlCount() const { return int(controls_.size()); }
    plat::Control* Control(int index) const;

    // Menu commands bound by item name on this window; asked before the application's while the window is
    // the front window. A handler returns true when it handled the command.
    using MenuHandler = std::function<bool()>;
    void bindMenuHandler(const std::string& itemName, MenuHandler handler);
    bool hasMenuHandler(const std::string& itemName) const;
    // Runs the handler bound to itemName; false when none is bound or it did not handle the command.
    bool handleMenu(const std::string& itemName);

    // The front (active, else topmost visible) window, or nullptr.
    static Window* front();
    // For the application's quit: asks every open window's CancelClose(true), front first; when none refuses,
    // closes them all (Close events) and returns true; else closes none and returns false.
    static bool closeAllForQuit();
    // For the end of the desktop session, when nothing can be asked: raises every open window's SessionEnd in
    // place of its CancelClose, then closes them all (Close events).
    static void closeAllForSessionEnd();

    // Events.
    virtual void Event_Open() {}
    virtual bool Event_CancelClose(bool appQuitting)
    {
        (void)appQuitting;
        return false;
    }
    virtual void Event_Close() {}
    // The desktop session ends and the window closes without asking: it notes (logs) what it would have asked about.
    virtual void Event_SessionEnd() {}
    virtual void Event_Activate() {}
    virtual void Event_Deactivate() {}
    virtual void Event_Resizing() {}
    virtual void Event_Resized() {}
    virtual void Event_Paint(Graphics& g) { (void)g; }
    virtual bool Event_MouseDown(int x, int y)
    {
        (void)x;
        (void)y;
        return false;
    }
    virtual void Event_MouseDrag(int x, int y)
    {
        (void)x;
        (void)y;
    }
    virtual void Event_MouseUp(int x, int y)
    {
        (void)x;
        (void)y;
    }
    virtual void Event_MouseMove(int x, int y)
    {
        (void)x;
        (void)y;
    }
    virtual void Event_MouseExit() {}
    virtual bool Event_MouseWheel(int x, int y, int deltaX, int deltaY)
    {
        (void)x;
        (void)y;
        (void)deltaX;
        (void)deltaY;
        return false;
    }
    virtual bool Event_KeyDown(const std::string& key)
    {
        (void)key;
        return false;
    }
    virtual bool Event_ConstructContextualMenu(MenuItem& base, int x, int y)
    {
        (void)base;
        (void)x;
        (void)y;
        return false;
    }
    virtual bool Event_ContextualMenuAction(MenuItem& chosen)
    {
        (void)chosen;
        return false;
    }

    // The top-level Qt widget and the content widget that holds the controls.
    QWidget* widget() const;
    QWidget* content() const;

  private:
    friend class Control;
    friend class WindowWidget;
    friend class ContentWidget;

    void addControl(plat::Control* c);
    void removeControl(plat::Control* c);
    bool requestClose(bool appQuitting);
    void finishClose();
    // Closes those of the windows that are still there and open.
    static void closeAll(const std::vector<Window*>& open);
    void applyFrame();
    void placeOverFrontWindow();
    void applySizeLimits();
    void installMenuBar();
    int menuBarHeight() const;
    void paintContent(QWidget* surface, const QRect& area);

    WindowWidget* top_ = nullptr;
    std::vector<plat::Control*> controls_;
    std::map<std::string, MenuHandler> menuHandlers_;
    plat::MenuBar* menuBar_ = nullptr;
    std::string title_;
    FrameKind frame_ = FrameKind::Document;
    int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 32000, maxHeight_ = 32000;
    bool resizable_ = true;
    bool liveResize_ = true;
    bool maximizeBox_ = true;
    bool closeBox_ = true;
    bool closeFromFrame_ = false;
    // The size changes the program makes itself: only the user's resizing raises Resizing.
    void programSizing(const std::function<void()>& change);
    int programSizing_ = 0;
    int requestedWidth_ = -1, requestedHeight_ = -1; // frame size the program last asked for
    int lastWindowState_ = 0;
    bool fullScreenWanted_ = false;
    bool hasBackColor_ = false;
    Color backColor_;
    bool visible_ = true;
    bool opened_ = false;
    bool closed_ = false;
    bool closing_ = false;
    bool tracking_ = false;
    int modalDepth_ = 0;
    std::function<void()> endModal_;
    std::shared_ptr<bool> alive_;
};

// Runs `call` from the event loop once the handlers running now have returned, as Window::deleteLater deletes (a
// handler that waits for events holds it, see Thread.h).
void callLater(std::function<void()> call);

// Called on the UI thread each time a closed window has let go of its surfaces: the program has the memory they held
// given back to the system (the C library keeps it inside its heap otherwise), off the UI thread. None by default.
void onWindowMemoryFreed(std::function<void()> handler);

} // namespace plat
