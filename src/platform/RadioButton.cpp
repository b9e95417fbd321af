/*
 * Groups Qt radio buttons by window and group number instead of leaving that to Qt. value_ holds
 * the state, and apply makes the widget follow it without running Action. Clicks and code meet in
 * Value, which selects this button, clears the others of its group and then runs Action.
 */
#include "platform/RadioButton.h"

#include "platform/Window.h"

#include <QRadioButton>
#include <QSignalBlocker>

namespace plat {

RadioButton::RadioButton(Window* window, std::string name) : Control(window, std::move(name), new QRadioButton)
{
    auto* b = static_cast<QRadioButton*>(widget());
    b->setAutoExclusive(false); // the group is ours
    QObject::connect(b, &QRadioButton::clicked, b, [this](bool) {
        // With auto-exclusion off, Qt has already unchecked a selected button when it reports the
        // click, so the mark is put back and Action does not run.
        if (value_) {
            QSignalBlocker block(widget());
            static_cast<QRadioButton*>(widget())->setChecked(true); // a click does not clear it
            return;
        }
        Value(true);
    });
}

std::string RadioButton::Caption() const
{
    return static_cast<QRadioButton*>(widget())->text().toStdString();
}

void RadioButton::Caption(const std::string& caption)
{
    static_cast<QRadioButton*>(widget())->setText(QString::fromStdString(caption));
}

void RadioButton::apply(bool value)
{
    value_ = value;
    QSignalBlocker block(widget());
    static_cast<QRadioButton*>(widget())->setChecked(value);
}

void RadioButton::Value(bool value)
{
    if (value == value_) return;
    apply(value);
    // Clearing a button from code ends here: no other button is selected in its place and Action
    // does not run.
    if (!value) return;
    if (Window* w = ParentWindow()) {
        for (int i = 0; i < w->ControlCount(); ++i) {
            auto* other = dynamic_cast<RadioButton*>(w->Control(i));
            if (other && other != this && other->group_ == group_ && other->value_) other->apply(false);
        }
    }
    // Comes last so that Action finds the rest of the group already cleared.
    Event_Action();
}

void RadioButton::Event_Action()
{
    if (Action) guarded(Action);
}

void RadioButton::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const RadioButton*>(&other)) {
        Caption(o->Caption());
        Action = o->Action;
        group_ = o->group_;
    }
}

} // namespace plat
