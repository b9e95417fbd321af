#pragma once

#include <QProxyStyle>

namespace plat {

// The toolkit's painter hands a fill of 96 rows or more (spans) to its thread pool and waits for the helper to
// wake up and do it. A tall vertical scroll bar's groove, slider and edges are such fills: waiting for the helper
// (once per fill) costs many times their painting, most of a scroll bar's repaint. This style paints a vertical
// scroll bar as its base style does, on an image of the bar's pixels, in bands of fewer rows than that, each band
// an image of its own (the base style's drawing may leave a clip), and lays the image down at once. The pixels are
// the same; a bar the base style leaves partly transparent, or a painter that is scaled by a fraction of a pixel,
// turned or faded, is painted as the base style paints it. A scroll bar widget painted opaque is marked so
// (Qt::WA_OpaquePaintEvent): nothing under it is repainted with it. All else is the base style's.
class BandedScrollBars : public QProxyStyle
{
  public:
    // The fewest spans (rows of a fill) the painter hands to its pool.
    static constexpr int kPoolRows = 96;
    // Device pixel rows of one band: fewer spans than that for a shape of two spans a row (a rectangle's outline).
    static constexpr int kBandRows = 47;
    // Pixels around a band within which a part of the bar is drawn with it: a style may draw a part's edge just
    // outside its area.
    static constexpr int kPartMargin = 4;

    // Over `base` (taken over), or over the application's default style when null.
    explicit BandedScrollBars(QStyle* base = nullptr);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// Makes the application's style a BandedScrollBars over the style it has (the platform's, or the one the user
// chose). Once, after the application object exists and before any window.
void paintScrollBarsInBands();

} // namespace plat
