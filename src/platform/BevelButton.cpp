/*
 * Wraps a QToolButton as a control: a click goes from Qt's clicked signal to Event_Action, which
 * runs Action under guarded, and Push takes the same path without the widget.
 */
#include "platform/BevelButton.h"

#include "platform/Picture.h"

#include <QImage>
#include <QPixmap>
#include <QToolButton>

namespace plat {

namespace {
QToolButton* button(const Control* c)
{
    // The cast holds because the constructor gives Control a QToolButton.
    return static_cast<QToolButton*>(c->widget());
}
} // namespace

BevelButton::BevelButton(Window* window, std::string name) : Control(window, std::move(name), new QToolButton)
{
    button(this)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QObject::connect(button(this), &QToolButton::clicked, widget(), [this] { Event_Action(); });
}

std::string BevelButton::Caption() const
{
    return button(this)->text().toStdString();
}

void BevelButton::Caption(const std::string& caption)
{
    button(this)->setText(QString::fromStdString(caption));
}

void BevelButton::Icon(std::shared_ptr<Picture> picture)
{
    icon_ = std::move(picture);
    if (!icon_) {
        button(this)->setIcon(QIcon());
        return;
    }
    const QPixmap pm = QPixmap::fromImage(icon_->drawable());
    button(this)->setIcon(QIcon(pm));
    // Without this Qt would fit the picture to the style's icon size; a 20 by 12 pixmap is asked
    // for at 20 by 12.
    button(this)->setIconSize(pm.size());
}

void BevelButton::Push()
{
    Event_Action();
}

void BevelButton::Event_Action()
{
    if (Action) guarded(Action);
}

void BevelButton::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    // A control of another kind gives only its common design.
    if (auto* o = dynamic_cast<const BevelButton*>(&other)) {
        Caption(o->Caption());
        Icon(o->icon_);
        Action = o->Action;
    }
}

} // namespace plat
