#include "platform/PushButton.h"

#include <QPushButton>

namespace plat {

PushButton::PushButton(Window* window, std::string name) : Control(window, std::move(name), new QPushButton)
{
    auto* b = static_cast<QPushButton*>(widget());
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [this] { Event_Action(); });
}

std::string PushButton::Caption() const
{
    return static_cast<QPushButton*>(widget())->text().toStdString();
}

void PushButton::Caption(const std::string& caption)
{
    static_cast<QPushButton*>(widget())->setText(QString::fromStdString(caption));
}

void PushButton::Push()
{
    Event_Action();
}

void PushButton::Event_Action()
{
    if (Action) guarded(Action);
}

void PushButton::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const PushButton*>(&other)) {
        Caption(o->Caption());
        Action = o->Action;
    }
}

} // namespace plat
