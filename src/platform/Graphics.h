#pragma once

#include "platform/Color.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFont;
class QImage;
class QPaintDevice;
class QPainter;

namespace plat {

class Picture;

// A drawing surface: a canvas's own image, a picture, a printed page or a widget during its paint.
//
// Coordinates are whole pixels from the surface's top-left corner (on a printed page: points, 1/72 inch).
// Properties keep the program's names; the setter is the same name with an argument:
//     g.ForeColor(plat::RGB(255, 0, 0));  int w = g.PenWidth();
// Drawing state (colour, pen, font) lives in the Graphics object and is applied to every operation.
// On a paint device each operation opens and closes its own QPainter, so the device may be read or
// shown between operations (a canvas blits its image at any time). A Graphics built on an active
// QPainter draws through that painter and never ends it.
//
// Text sizes are in pixels of the surface (the program's point sizes at 72 dpi); TextSize 0 is the
// default size: 12, or 10 for "SmallSystem". "System" (and an empty name) is the platform's UI font,
// "SmallSystem" the same family.
class Graphics
{
  public:
    // Draws on a paint device (QImage, QWidget during paint, QPixmap ...). The device must outlive this object.
    explicit Graphics(QPaintDevice* device);
    // Draws through an active painter that the caller owns; the surface size is the painter's device size.
    explicit Graphics(QPainter* painter);
    // Same, with the surface size given in the painter's logical units (a page scaled to points).
    Graphics(QPainter* painter, int width, int height);
    virtual ~Graphics();

    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Called after every drawing operation (a canvas schedules its screen update here).
    std::function<void()> onChanged;

    // Size of the surface (of the clipped area for a Clip surface).
    int Width() const;
    int Height() const;

    // Drawing state.
    Color ForeColor() const { return foreColor_; }
    void ForeColor(Color c) { foreColor_ = c; }
    int PenWidth() const { return penWidth_; }
    void PenWidth(int w) { penWidth_ = w < 1 ? 1 : w; }
    int PenHeight() const { return penHeight_; }
    void PenHeight(int h) { penHeight_ = h < 1 ? 1 : h; }

    std::string TextFont() const { return textFont_; }
    void TextFont(const std::string& name) { textFont_ = name; }
    double TextSize() const { return textSize_; }
    void TextSize(double size) { textSize_ = size < 0 ? 0 : size; }
    bool Bold() const { return bold_; }
    void Bold(bool b) { bold_ = b; }
    bool Italic() const { return italic_; }
    void Italic(bool b) { italic_ = b; }
    bool Underline() const { return underline_; }
    void Underline(bool b) { underline_ = b; }

    // Colour that ClearRect erases to (white unless the owner of the surface sets another).
    Color ClearColor() const { return clearColor_; }
    void ClearColor(Color c) { clearColor_ = c; }

    // Shapes, all in ForeColor. Framed shapes draw their border inside the rectangle, PenWidth wide on
    // the left and right edges and PenHeight high on the top and bottom edges. A line covers both end
    // points; with a wider pen the pen rectangle's top-left corner follows the line.
    void DrawLine(int x1, int y1, int x2, int y2);
    void FillRect(int x, int y, int width, int height);
    void DrawRect(int x, int y, int width, int height);
    void FillOval(int x, int y, int width, int height);
    void DrawOval(int x, int y, int width, int height);
    void FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight);
    void DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight);
    void ClearRect(int x, int y, int width, int height);
    // Shapes through points given in real coordinates (x0, y0, x1, y1, ...), drawn smoothly: a filled polygon,
    // and an open line `lineWidth` wide with round ends.
    void FillPolygon(const std::vector<double>& xy);
    void DrawPolyline(const std::vector<double>& xy, double lineWidth);

    // Text (UTF-8). y is the baseline of the first line. With wrapWidth > 0 the text is kept within that
    // width: with condense, on one line shortened with an ellipsis; without, wrapped onto further lines
    // TextHeight apart. With wrapWidth 0 it is one line of any width.
    void DrawString(const std::string& text, double x, double y, double wrapWidth = 0, bool condense = false);
    // The text in ForeColor four times, `distance` pixels to the right of, below, to the left of and above
    // (x, y): an outline for text drawn over it at (x, y).
    void DrawStringOutline(const std::string& text, double x, double y, int distance);
    double StringWidth(const std::string& text) const;
    // Renders the glyphs of `text` in the current font as this surface draws them, at every place within a pixel
    // that they are kept for, so that drawing them here later, anywhere, does not render them first. Draws
    // nothing on the surface.
    void PrepareText(const std::string& text);
    // The characters ' ' to '~', for PrepareText.
    static const std::string& PrintableAscii();
    // Shapes and measures each text in the current font as StringWidth and a one-line DrawString do, and keeps it
    // with the texts drawn before, so that measuring and drawing it later does not shape it first. Draws nothing.
    void PrepareCaptions(const std::vector<std::string>& texts);
    int TextHeight() const; // distance between two lines
    int TextAscent() const; // height above the baseline

    // Pictures. At natural size with the top-left corner at (x, y); or the source rectangle
    // (sourceX, sourceY, sourceWidth, sourceHeight) scaled into (x, y, width, height). A negative
    // source width or height means the destination's, so a rectangle of the picture is copied unscaled.
    // A picture marked Transparent leaves the surface unchanged where its pixels are white.
    // A null picture draws nothing.
    void DrawPicture(const Picture* picture, int x, int y);
    void DrawPicture(const Picture* picture, int x, int y, int width, int height, int sourceX = 0, int sourceY = 0,
                     int sourceWidth = -1, int sourceHeight = -1);
    void DrawPicture(const std::shared_ptr<Picture>& picture, int x, int y) { DrawPicture(picture.get(), x, y); }
    void DrawPicture(const std::shared_ptr<Picture>& picture, int x, int y, int width, int height, int sourceX = 0,
                     int sourceY = 0, int sourceWidth = -1, int sourceHeight = -1)
    {
        DrawPicture(picture.get(), x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    }

    // The area a window's paint must draw: the system shows the rest as it was and cuts off drawing outside it.
    // The whole surface unless the owner sets it. A paint may skip what lies wholly outside.
    void PaintArea(int x, int y, int width, int height);
    bool NeedsDrawing(int x, int y, int width, int height) const;

    // A surface whose origin is (x, y) of this one and which draws only inside width by height.
    // It shares this surface (which must outlive it) and starts with a copy of its drawing state;
    // it reports changes through its own onChanged, which starts as a copy of this one's.
    std::unique_ptr<Graphics> Clip(int x, int y, int width, int height);

    // Keeps one painter open on the surface while it lives, so that a run of many small drawing operations
    // does not open a painter for each. Nested holds share the outer one. Nothing else may paint on the same
    // device meanwhile.
    class Hold
    {
      public:
        explicit Hold(Graphics& g);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        Graphics& root_;
        std::unique_ptr<QPainter> painter_;
    };

  protected:
    // Runs before every drawing operation (a printer starts a pending new page here).
    virtual void beforeDraw() {}

  private:
    friend class Picture;
    class PainterScope;

    void changed();
    QFont font() const;

    QPaintDevice* device_ = nullptr;
    QPainter* painter_ = nullptr; // not owned
    Hold* hold_ = nullptr;        // the hold in force on this root surface
    bool changedWhileHeld_ = false;
    int width_ = -1, height_ = -1;  // explicit size, -1: the device's
    Graphics* root_ = this;         // the surface a Clip was made from, through any number of Clips
    int originX_ = 0, originY_ = 0; // offset of a Clip surface in the root surface
    bool clipped_ = false;
    bool paintArea_ = false;
    int areaX_ = 0, areaY_ = 0, areaW_ = 0, areaH_ = 0; // the paint area in this surface's coordinates
    int clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0; // clip rectangle in root coordinates
    std::function<void()> touched_;                     // the owner's own change hook (a picture's revision)
    std::unique_ptr<QImage> layer_;                     // an outline's text, kept for the next outline
    std::unique_ptr<QPainter> layerPainter_;            // kept on the layer from one outline to the next

    Color foreColor_;
    Color clearColor_ = Color(255, 255, 255);
    int penWidth_ = 1, penHeight_ = 1;
    std::string textFont_ = "System";
    double textSize_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
};

} // namespace plat
