#pragma once

#include "platform/Control.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {

class Picture;
class CanvasWidget;

// A control the program draws itself. The canvas keeps its own drawing surface, an image the size of the
// control: Graphics() draws straight onto it at any time (from handlers and from cooperative threads), and
// the screen shows the change at its next update. A repaint erases the surface (window background, then
// Backdrop), runs Paint with a Graphics on the surface, and shows the result; so it replaces whatever was
// drawn outside Paint.
class Canvas : public Control
{
  public:
    Canvas(Window* window, std::string name);
    ~Canvas() override;
    const char* Kind() const override { return "Canvas"; }

    // The canvas's own drawing surface.
    plat::Graphics& Graphics();

    // Repaints at once: erases the surface first when eraseBackground is true, then runs Paint.
    void Refresh(bool eraseBackground);
    void Refresh() override { Refresh(true); }
    // Repaints at the event loop's next paint (erasing first); several calls before it make one paint, and a
    // Refresh in between makes it a plain copy of the surface.
    void Invalidate();
    // Refresh, unless the surface shows the present State already: it was last painted (and shown) for that
    // state, at this size, and nothing was drawn on it or invalidated since. Without State, a plain Refresh.
    void RefreshIfChanged(bool eraseBackground);
    // What Paint draws from, as a key (empty function: none); read at every repaint of the surface.
    std::function<std::string()> State;

    // A picture drawn under the Paint drawing on every repaint; null for none.
    std::shared_ptr<Picture> Backdrop() const { return backdrop_; }
    void Backdrop(std::shared_ptr<Picture> picture);

    std::function<void(plat::Graphics& g)> Paint;
    virtual void Event_Paint(plat::Graphics& g);

    // Makes the glyphs of `text` ready for the surface, in each of the fonts its Graphics draws in with the given
    // boldness (in `font` and `size` where given), in a turn of its own for each once the canvas shows (after its
    // first paint when it does not show yet; not when the canvas is gone by then): a later paint that draws them
    // does not render them first. Draws nothing and leaves the Graphics' font as it was.
    void PrepareText(std::string text, std::vector<bool> bold, std::string font = {}, double size = 0);
    // Shapes the texts `captions` gives (asked once the canvas shows) in the Graphics' font with each given boldness,
    // as PrepareCaptions of its Graphics does, in turns of the event loop of a few dozen texts each: a later paint
    // that measures and draws them does not shape them first. Leaves the Graphics' boldness as it was.
    void PrepareCaptions(std::function<std::vector<std::string>()> captions, std::vector<bool> bold);

    void CopyDesignFrom(const Control& other) override;

  private:
    friend class CanvasWidget;
    CanvasWidget* canvas() const;
    std::shared_ptr<Picture> backdrop_;
};

} // namespace plat
