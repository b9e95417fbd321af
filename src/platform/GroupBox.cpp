/*
 * Wraps a QGroupBox as a Control and converts its caption between UTF-8 std::string and QString.
 */
#include "platform/GroupBox.h"

#include <QGroupBox>

namespace plat {

GroupBox::GroupBox(Window* window, std::string name) : Control(window, std::move(name), new QGroupBox)
{
    widget()->lower(); // behind the controls it groups
}

std::string GroupBox::Caption() const
{
    return static_cast<QGroupBox*>(widget())->title().toStdString();
}

void GroupBox::Caption(const std::string& caption)
{
    static_cast<QGroupBox*>(widget())->setTitle(QString::fromStdString(caption));
}

void GroupBox::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    // Another kind of control gives null here, so only what Control::CopyDesignFrom copies is
    // taken over.
    if (auto* o = dynamic_cast<const GroupBox*>(&other)) Caption(o->Caption());
}

} // namespace plat
