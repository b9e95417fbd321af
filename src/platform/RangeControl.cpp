/*
 * Gives a Qt slider-like widget, passed to the constructor, a range, a value, steps and a
 * ValueChanged callback. The user's movements reach the callback through the widget's signal.
 * Value and setRange silence that path and call Event_ValueChanged themselves, while
 * CopyDesignFrom runs no callback.
 */
#include "platform/RangeControl.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace plat {

namespace {

QAbstractSlider* slider(const Control* c)
{
    return static_cast<QAbstractSlider*>(c->widget());
}

// Follows the control's shape: horizontal when wider than high.
class Orienter : public QObject
{
  public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) {
            auto* b = static_cast<QAbstractSlider*>(o);
            // A control of 100 by 20 turns horizontal; a square one counts as vertical.
            b->setOrientation(b->width() > b->height() ? Qt::Horizontal : Qt::Vertical);
        }
        return false;
    }
};

} // namespace

RangeControl::RangeControl(Window* window, std::string name, QWidget* widget) : Control(window, std::move(name), widget)
{
    auto* b = slider(this);
    b->setRange(0, 100);
    // The slider is the filter's parent and frees it.
    b->installEventFilter(new Orienter(b));
    QObject::connect(b, &QAbstractSlider::valueChanged, b, [this](int) {
        if (!setting_) Event_ValueChanged();
    });
}

int RangeControl::Minimum() const
{
    return slider(this)->minimum();
}
int RangeControl::Maximum() const
{
    return slider(this)->maximum();
}
int RangeControl::Value() const
{
    return slider(this)->value();
}
int RangeControl::LineStep() const
{
    return slider(this)->singleStep();
}
int RangeControl::PageStep() const
{
    return slider(this)->pageStep();
}

void RangeControl::setRange(int minimum, int maximum)
{
    const int before = Value();
    {
        QSignalBlocker block(widget());
        slider(this)->setRange(minimum, maximum);
    }
    // Qt pulls the value into the new range: 80 becomes 50 when the maximum drops to 50, and that
    // is reported as a change.
    if (Value() != before) Event_ValueChanged();
}

void RangeControl::Minimum(int minimum)
{
    // A minimum above the maximum takes the maximum along: 150 on a range of 0 to 100 gives 150 to
    // 150.
    setRange(minimum, std::max(minimum, Maximum()));
}
void RangeControl::Maximum(int maximum)
{
    setRange(std::min(Minimum(), maximum), maximum);
}

void RangeControl::Value(int value)
{
    if (value == Value()) return;
    // Mutes the constructor's handler while setValue sends its signal; otherwise the callback
    // would run twice.
    setting_ = true;
    slider(this)->setValue(value);
    setting_ = false;
    Event_ValueChanged();
}

void RangeControl::LineStep(int step)
{
    slider(this)->setSingleStep(step);
}
void RangeControl::PageStep(int step)
{
    slider(this)->setPageStep(step);
}

void RangeControl::Event_ValueChanged()
{
    if (ValueChanged) guarded(ValueChanged);
}

void RangeControl::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const RangeControl*>(&other)) {
        QSignalBlocker block(widget());
        slider(this)->setRange(o->Minimum(), o->Maximum());
        // Follows the range, or a value of 300 would be cut to an old maximum of 100.
        slider(this)->setValue(o->Value());
        LineStep(o->LineStep());
        PageStep(o->PageStep());
        ValueChanged = o->ValueChanged;
    }
}

} // namespace plat
