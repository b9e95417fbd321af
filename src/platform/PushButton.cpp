/*
 * Joins a Qt push button to an Action callback. A click arrives through the widget's signal and
 * Push comes straight from code; both end in the virtual Event_Action, which runs Action if one is
 * set.
 */
#include "platform/PushButton.h"

#include "platform/TextInk.h"

#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace plat {

namespace {

// A push button whose caption, too wide for it, is cut at its end with an ellipsis rather than on both sides.
class FittingPushButton : public QPushButton
{
  protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
        // The icon and a gap of 4 share the contents area with the caption: a width of 80 with an
        // icon of 16 leaves 60.
        if (!option.icon.isNull()) room -= option.iconSize.width() + 4;
        option.text = fittedLine(option.fontMetrics, option.text, room, Qt::AlignHCenter, true);
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

} // namespace

PushButton::PushButton(Window* window, std::string name) : Control(window, std::move(name), new FittingPushButton)
{
    auto* b = static_cast<QPushButton*>(widget());
    // Qt makes push buttons in a dialog auto-default, so that Enter can click them; this turns
    // that off.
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
    // Goes past the Qt button, so no clicked signal is sent and the button does not show as
    // pressed.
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
