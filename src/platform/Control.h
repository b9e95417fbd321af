#pragma once

#include "platform/Color.h"

#include <functional>
#include <string>

class QWidget;

namespace plat {

class Window;
class Graphics;
class MenuItem;
class ControlEventFilter;

// A control placed on a window. The concrete kinds (PushButton, EditField, Canvas, ...) derive from it.
// A control is a member of its window class (or an element of a ControlArray) and is built with its window
// and its name; its Qt widget lives inside the window's content area and is deleted with the control.
//
// Properties keep the program's names; the setter is the same name with an argument: b.Caption("Play"),
// int w = b.Width().
//
// Events: every event has a handler member (std::function) that the window binds, and a virtual Event_ method
// that runs it; a control subclass overrides the Event_ method instead. Handlers run through
// Application::runGuarded, so an exception ends the handler and reaches the application's UnhandledException.
class Control
{
  public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The kind as the program names it: "PushButton", "EditField", "Canvas", ...
    virtual const char* Kind() const = 0;

    const std::string& Name() const { return name_; }
    // Position in its control array; -1 when the control is not in an array.
    int Index() const { return index_; }
    void Index(int index) { index_ = index; }
    // The window that holds the control.
    Window* ParentWindow() const { return window_; }

    // Every control of this layer has a rectangle on its window.
    bool IsPositioned() const { return true; }
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void Left(int left);
    void Top(int top);
    void Width(int width);
    void Height(int height);
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void Visible(bool visible);
    bool Enabled() const;
    void Enabled(bool enabled);
    const std::string& HelpTag() const { return helpTag_; }
    void HelpTag(const std::string& tag);
    // Whether a click gives the control the keyboard focus.
    bool AcceptFocus() const;
    void AcceptFocus(bool accept);
    void SetFocus();
    // Puts the control in front of the window's other controls (a control made later lies in front of earlier ones).
    void BringToFront();
    bool HasFocus() const;

    // Font of the control's text.
    std::string TextFont() const;
    void TextFont(const std::string& family);
    // Text size in pixels (the design's points at 72 dpi); 0 keeps the system size.
    int TextSize() const;
    void TextSize(int size);
    bool Bold() const;
    void Bold(bool bold);
    // Family and weight in one change (a text field lays its text out again at each change).
    void TextFont(const std::string& family, bool bold);

    // The mouse pointer over the control.
    enum class Cursor { Standard, Arrow, Hidden };
    Cursor MouseCursor() const { return cursor_; }
    void MouseCursor(Cursor cursor);

    // Raises Open once (the window does it when it opens; a control made later, when it is made).
    void open();

    // Asks for a repaint (later, from the event loop).
    virtual void Refresh();

    // The control draws its own image into g with its top-left corner at (x, y).
    void DrawInto(Graphics& g, int x, int y);

    // Copies the designed properties and the bound handlers of another control of the same kind
    // (used to make new control array elements from element 0). Name and Index are not copied.
    virtual void CopyDesignFrom(const Control& other);

    // The control's Qt widget; a control that put its widget off makes it now.
    QWidget* widget() const;

    // Handlers, bound by the window.
    std::function<void()> Open;
    std::function<void()> Close;
    std::function<bool(int x, int y)> MouseDown; // true: this press's drag and release come here
    std::function<void(int x, int y)> MouseDrag;
    std::function<void(int x, int y)> MouseUp;
    std::function<void(int x, int y)> MouseMove; // no button down
    std::function<void()> MouseEnter;
    std::function<void()> MouseExit;
    std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheel; // true: handled
    std::function<bool(const std::string& key)> KeyDown;                  // true: handled
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    std::function<bool(MenuItem& base, int x, int y)> ConstructContextualMenu; // true: show the menu
    std::function<bool(MenuItem& chosen)> ContextualMenuAction;

    // Events; the defaults run the bound handlers.
    virtual void Event_Open();
    virtual void Event_Close();
    virtual bool Event_MouseDown(int x, int y);
    virtual void Event_MouseDrag(int x, int y);
    virtual void Event_MouseUp(int x, int y);
    virtual void Event_MouseMove(int x, int y);
    virtual void Event_MouseEnter();
    virtual void Event_MouseExit();
    virtual bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
    virtual bool Event_KeyDown(const std::string& key);
    virtual void Event_GotFocus();
    virtual void Event_LostFocus();
    virtual bool Event_ConstructContextualMenu(MenuItem& base, int x, int y);
    virtual bool Event_ContextualMenuAction(MenuItem& chosen);

    // While one lives, controls made on this thread leave their widget unshown, for their maker to show (a control
    // array's element shows once it has its design's bounds and visibility, so Qt never sizes it for nothing).
    class ShowLater
    {
      public:
        ShowLater();
        ~ShowLater();
        ShowLater(const ShowLater&) = delete;
        ShowLater& operator=(const ShowLater&) = delete;
    };

  protected:
    // widget: the control's Qt widget, made by the concrete class; the control takes it over.
    Control(Window* window, std::string name, QWidget* widget);
    // For a kind whose widget is costly to make and often never shown: standIn (a plain widget, with the focus
    // policy the real one has) holds the place, bounds, visibility, focus policy, font, cursor, tool tip and
    // stacking until makeWidget() is first needed: when the control is to be seen (its window shows, it is made
    // visible on a shown window) or widget() is asked for. The real widget then takes all of them over, and its
    // place in the stacking and focus order.
    struct Deferred
    {
    };
    Control(Window* window, std::string name, QWidget* standIn, Deferred);
    virtual QWidget* makeWidget() { return nullptr; }
    // After the real widget took the stand-in's place.
    virtual void widgetMade() {}
    // Makes the real widget when it was put off.
    void ensureWidget();
    // Whether the control is to be seen as things stand: visible, on a shown page of a shown window.
    bool toBeSeen() const;

    // Runs a handler guarded; the result of a handler that threw is fallback.
    static bool guardedBool(const std::function<bool()>& f, bool fallback = false);
    static void guarded(const std::function<void()>& f);

    // Whether the widget itself scrolls with the wheel (a wheel the control's handler leaves goes to the widget,
    // else to the window).
    virtual bool usesWheel() const { return false; }

    // The widget that receives the mouse events (a scroll area's viewport); key and focus events come to
    // the control's own widget.
    void watch(QWidget* w);

  private:
    friend class ControlEventFilter;
    friend class Window;
    friend class TabPanel;
    void setPageHidden(bool hidden);

    Window* window_ = nullptr;
    std::string name_;
    int index_ = -1;
    QWidget* widget_ = nullptr;
    QWidget* mouseWidget_ = nullptr;
    ControlEventFilter* filter_ = nullptr;
    bool visible_ = true;
    Cursor cursor_ = Cursor::Standard;
    bool pageHidden_ = false; // on a tab panel page that is not shown
    bool tracking_ = false;
    bool opened_ = false;
    bool deferred_ = false; // widget_ is a stand-in until makeWidget()
    std::string helpTag_;
    std::string textFont_; // the family the design named (TextFont), empty when it named none
};

// True while the mouse press being handled is a contextual click (the right button). The event routing sets
// it before each press; tests set it to stand for a right click.
bool IsContextualClick();
void IsContextualClick(bool contextual);

} // namespace plat
