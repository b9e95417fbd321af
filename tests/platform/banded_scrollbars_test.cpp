// Tall vertical scroll bars are painted in bands: the base style's pixels, and no fill waits for a helper thread.

#include "platform/BandedScrollBars.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"
#include "support/EventCount.h"
#include "support/PoolStarts.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct BarCase
{
    const char* name;
    Qt::Orientation orientation;
    int length;  // rows of a vertical bar, columns of a horizontal one
    qreal ratio; // the device's pixel ratio
    int value;   // 0-100, page 10
    QStyle::State state;
    QStyle::SubControls active;
    bool pooledWhole; // painted whole, some of its fills go through the pool
    bool bandedHere;  // painted in bands here (a whole scale): none does
};

void PrintTo(const BarCase& c, std::ostream* os)
{
    *os << c.name;
}

QImage paintBar(const QStyle& style, const BarCase& c)
{
    const int extent = style.pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize size = c.orientation == Qt::Vertical ? QSize(extent, c.length) : QSize(c.length, extent);
    QImage image(size * c.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.ratio);
    image.fill(Qt::white);
    QStyleOptionSlider o;
    o.rect = QRect(QPoint(0, 0), size);
    o.orientation = c.orientation;
    o.minimum = 0;
    o.maximum = 100;
    o.pageStep = 10;
    o.singleStep = 1;
    o.sliderPosition = o.sliderValue = c.value;
    o.state = c.state | (c.orientation == Qt::Horizontal ? QStyle::State_Horizontal : QStyle::State_None);
    o.subControls = QStyle::SC_All;
    o.activeSubControls = c.active;
    o.palette = QApplication::palette();
    QPainter p(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &o, &p);
    return image;
}

class Bars : public ::testing::TestWithParam<BarCase>
{
};

TEST_P(Bars, BandedPaintIsTheBaseStylesWithoutThePool)
{
    const BarCase& c = GetParam();
    const std::unique_ptr<QStyle> base(QStyleFactory::create("Fusion"));
    plat::BandedScrollBars banded(QStyleFactory::create("Fusion"));
    ASSERT_TRUE(base);

    testsupport::poolStarts = 0;
    const QImage whole = paintBar(*base, c);
    const long wholeStarts = testsupport::poolStarts;
    testsupport::poolStarts = 0;
    const QImage bands = paintBar(banded, c);

    EXPECT_EQ(bands, whole) << "the same pixels as the base style";
    if (c.bandedHere) {
        EXPECT_EQ(testsupport::poolStarts, 0) << "every fill done on the painting thread";
    }
    if (c.pooledWhole) {
        EXPECT_GT(wholeStarts, 0) << "painted whole, the bar's fills go through the pool";
    }
}

const QStyle::State on = QStyle::State_Enabled;

INSTANTIATE_TEST_SUITE_P(
    ScrollBars, Bars,
    ::testing::Values(BarCase{"short", Qt::Vertical, 60, 1, 50, on, QStyle::SC_None, false, true},
                      BarCase{"under_the_pools_rows", Qt::Vertical, 95, 1, 0, on, QStyle::SC_None, false, true},
                      BarCase{"tall", Qt::Vertical, 400, 1, 50, on, QStyle::SC_None, true, true},
                      BarCase{"tall_at_the_end", Qt::Vertical, 401, 1, 100, on, QStyle::SC_None, true, true},
                      BarCase{"very_tall", Qt::Vertical, 1500, 1, 30, on, QStyle::SC_None, true, true},
                      BarCase{"slider_under_the_mouse", Qt::Vertical, 400, 1, 20, on | QStyle::State_MouseOver,
                              QStyle::SC_ScrollBarSlider, true, true},
                      BarCase{"slider_pressed", Qt::Vertical, 400, 1, 70, on | QStyle::State_Sunken,
                              QStyle::SC_ScrollBarSlider, true, true},
                      BarCase{"arrow_pressed", Qt::Vertical, 400, 1, 70, on | QStyle::State_Sunken,
                              QStyle::SC_ScrollBarAddLine, true, true},
                      BarCase{"disabled", Qt::Vertical, 400, 1, 40, QStyle::State_None, QStyle::SC_None, true, true},
                      BarCase{"double_density", Qt::Vertical, 300, 2, 50, on, QStyle::SC_None, true, true},
                      BarCase{"one_and_a_half_density", Qt::Vertical, 333, 1.5, 50, on, QStyle::SC_None, false, false},
                      BarCase{"horizontal_untouched", Qt::Horizontal, 600, 1, 50, on, QStyle::SC_None, false, false}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

// A window with a tall vertical scroll bar down its right edge, over a range of 10.
struct TallBarWindow
{
    plat::Window w;
    plat::ScrollBar sb{&w, "YScrollBar"};
    TallBarWindow()
    {
        w.Width(200);
        w.Height(500);
        sb.SetBounds(184, 0, 16, 480);
        sb.Minimum(0);
        sb.Maximum(10);
    }
    QScrollBar* bar() { return static_cast<QScrollBar*>(sb.widget()); }
};

// A window's tall scroll bar, repainted as an open changes its range, waits for no helper thread: the programs'
// style is the banded one over the style they had.
TEST(BandedScrollBars, AWindowsScrollBarRepaintsWithoutThePool)
{
    uitest::RecordingApp app;
    ASSERT_NE(dynamic_cast<plat::BandedScrollBars*>(QApplication::style()), nullptr);
    TallBarWindow tall;
    plat::ScrollBar& sb = tall.sb;
    tall.w.Show();
    QScrollBar* q = tall.bar();
    ASSERT_EQ(q->orientation(), Qt::Vertical);
    q->repaint();
    testsupport::poolStarts = 0;
    sb.Maximum(300);
    sb.PageStep(20);
    q->repaint();
    EXPECT_EQ(testsupport::poolStarts, 0);
    const QImage shown = q->grab().toImage();
    EXPECT_EQ(testsupport::poolStarts, 0);
    EXPECT_EQ(shown.height(), int(480 * shown.devicePixelRatio()));
}

// A style whose scroll bars leave their lower half see-through.
class HalfBars : public QProxyStyle
{
  public:
    HalfBars() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control != CC_ScrollBar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const QRect r = option->rect;
        painter->fillRect(QRect(r.x(), r.y(), r.width(), r.height() / 2), Qt::darkGray);
    }
};

// A tall bar painted opaque needs nothing painted under it: its repaint repaints neither the window's content nor a
// control it overlaps. A bar that comes out partly transparent is painted over what is under it again.
TEST(BandedScrollBars, AnOpaqueBarRepaintsNothingUnderIt)
{
    uitest::RecordingApp app;
    plat::BandedScrollBars halfBars(new HalfBars); // outlives the bar that uses it
    TallBarWindow tall;
    QScrollBar* q = tall.bar();
    QWidget under(q->parentWidget()); // a control the bar overlaps
    under.setGeometry(180, 100, 20, 20);
    under.lower();
    tall.w.Show();
    QApplication::processEvents();
    q->repaint(); // the first paint finds the bar opaque
    QApplication::processEvents();
    EXPECT_TRUE(q->testAttribute(Qt::WA_OpaquePaintEvent));

    testsupport::EventCount content, control; // paints
    q->parentWidget()->installEventFilter(&content);
    under.installEventFilter(&control);
    tall.sb.Maximum(300); // an open changes the range
    q->repaint();
    EXPECT_EQ(content.count, 0);
    EXPECT_EQ(control.count, 0);

    // Half see-through, the bar blends with what is under it, which is painted with it again.
    q->setStyle(&halfBars);
    q->repaint();
    QApplication::processEvents();
    EXPECT_FALSE(q->testAttribute(Qt::WA_OpaquePaintEvent));
    content.count = control.count = 0;
    q->repaint();
    EXPECT_GT(content.count, 0);
    EXPECT_GT(control.count, 0);
}

} // namespace
