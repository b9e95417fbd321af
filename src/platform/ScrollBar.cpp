#include "platform/ScrollBar.h"

#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace plat {

namespace {

QScrollBar* bar(const Control* c)
{
    return static_cast<QScrollBar*>(c->widget());
}

// Follows the control's shape: horizontal when wider than high.
class Orienter : public QObject
{
  public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) {
            auto* b = static_cast<QScrollBar*>(o);
            b->setOrientation(b->width() > b->height() ? Qt::Horizontal : Qt::Vertical);
        }
        return false;
    }
};

} // namespace

ScrollBar::ScrollBar(Window* window, std::string name)
    : Control(window, std::move(name), new QScrollBar(Qt::Horizontal))
{
    auto* b = bar(this);
    b->setRange(0, 100);
    b->installEventFilter(new Orienter(b));
    QObject::connect(b, &QScrollBar::valueChanged, b, [this](int) {
        if (!setting_) Event_ValueChanged();
    });
}

int ScrollBar::Minimum() const
{
    return bar(this)->minimum();
}
int ScrollBar::Maximum() const
{
    return bar(this)->maximum();
}
int ScrollBar::Value() const
{
    return bar(this)->value();
}
int ScrollBar::LineStep() const
{
    return bar(this)->singleStep();
}
int ScrollBar::PageStep() const
{
    return bar(this)->pageStep();
}

void ScrollBar::setRange(int minimum, int maximum)
{
    const int before = Value();
    {
        QSignalBlocker block(widget());
        bar(this)->setRange(minimum, maximum);
    }
    if (Value() != before) Event_ValueChanged();
}

void ScrollBar::Minimum(int minimum)
{
    setRange(minimum, std::max(minimum, Maximum()));
}
void ScrollBar::Maximum(int maximum)
{
    setRange(std::min(Minimum(), maximum), maximum);
}

void ScrollBar::Value(int value)
{
    if (value == Value()) return;
    setting_ = true;
    bar(this)->setValue(value);
    setting_ = false;
    Event_ValueChanged();
}

void ScrollBar::LineStep(int step)
{
    bar(this)->setSingleStep(step);
}
void ScrollBar::PageStep(int step)
{
    bar(this)->setPageStep(step);
}

void ScrollBar::Event_ValueChanged()
{
    if (ValueChanged) guarded(ValueChanged);
}

void ScrollBar::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const ScrollBar*>(&other)) {
        QSignalBlocker block(widget());
        bar(this)->setRange(o->Minimum(), o->Maximum());
        bar(this)->setValue(o->Value());
        LineStep(o->LineStep());
        PageStep(o->PageStep());
        ValueChanged = o->ValueChanged;
    }
}

} // namespace plat
