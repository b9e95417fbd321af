#include "platform/Slider.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace plat {

namespace {

QSlider* bar(const Control* c)
{
    return static_cast<QSlider*>(c->widget());
}

// Follows the control's shape: horizontal when wider than high.
class Orienter : public QObject
{
  public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) {
            auto* b = static_cast<QSlider*>(o);
            b->setOrientation(b->width() > b->height() ? Qt::Horizontal : Qt::Vertical);
        }
        return false;
    }
};

} // namespace

Slider::Slider(Window* window, std::string name) : Control(window, std::move(name), new QSlider(Qt::Horizontal))
{
    auto* b = bar(this);
    b->setRange(0, 100);
    b->installEventFilter(new Orienter(b));
    QObject::connect(b, &QSlider::valueChanged, b, [this](int) {
        if (!setting_) Event_ValueChanged();
    });
}

int Slider::Minimum() const
{
    return bar(this)->minimum();
}
int Slider::Maximum() const
{
    return bar(this)->maximum();
}
int Slider::Value() const
{
    return bar(this)->value();
}
int Slider::LineStep() const
{
    return bar(this)->singleStep();
}
int Slider::PageStep() const
{
    return bar(this)->pageStep();
}

void Slider::setRange(int minimum, int maximum)
{
    const int before = Value();
    {
        QSignalBlocker block(widget());
        bar(this)->setRange(minimum, maximum);
    }
    if (Value() != before) Event_ValueChanged();
}

void Slider::Minimum(int minimum)
{
    setRange(minimum, std::max(minimum, Maximum()));
}
void Slider::Maximum(int maximum)
{
    setRange(std::min(Minimum(), maximum), maximum);
}

void Slider::Value(int value)
{
    if (value == Value()) return;
    setting_ = true;
    bar(this)->setValue(value);
    setting_ = false;
    Event_ValueChanged();
}

void Slider::LineStep(int step)
{
    bar(this)->setSingleStep(step);
}
void Slider::PageStep(int step)
{
    bar(this)->setPageStep(step);
}

void Slider::Event_ValueChanged()
{
    if (ValueChanged) guarded(ValueChanged);
}

void Slider::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const Slider*>(&other)) {
        QSignalBlocker block(widget());
        bar(this)->setRange(o->Minimum(), o->Maximum());
        bar(this)->setValue(o->Value());
        LineStep(o->LineStep());
        PageStep(o->PageStep());
        ValueChanged = o->ValueChanged;
    }
}

} // namespace plat
