/*
 * Keeps a check box's value in value_ beside the QCheckBox, so a click and a set from code each
 * run Action once.
 */
#include "platform/CheckBox.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace plat {

CheckBox::CheckBox(Window* window, std::string name) : Control(window, std::move(name), new QCheckBox)
{
    auto* b = static_cast<QCheckBox*>(widget());
    QObject::connect(b, &QCheckBox::toggled, b, [this](bool on) {
        // Stored first, so Action reads the new value.
        value_ = on;
        Event_Action();
    });
}

std::string CheckBox::Caption() const
{
    return static_cast<QCheckBox*>(widget())->text().toStdString();
}

void CheckBox::Caption(const std::string& caption)
{
    static_cast<QCheckBox*>(widget())->setText(QString::fromStdString(caption));
}

void CheckBox::Value(bool value)
{
    // Setting the present value runs nothing.
    if (value == value_) return;
    value_ = value;
    {
        // Without the blocker toggled would run Action here, and the call below would run it
        // again.
        QSignalBlocker block(widget());
        static_cast<QCheckBox*>(widget())->setChecked(value);
    }
    Event_Action();
}

void CheckBox::Event_Action()
{
    if (Action) guarded(Action);
}

void CheckBox::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const CheckBox*>(&other)) {
        Caption(o->Caption());
        Action = o->Action;
        // Copying a checked box must not run the Action just copied.
        QSignalBlocker block(widget());
        value_ = o->value_;
        static_cast<QCheckBox*>(widget())->setChecked(value_);
    }
}

} // namespace plat
