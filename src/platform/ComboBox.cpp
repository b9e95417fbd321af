/*
 * Makes the combo box of a PopupMenu editable and passes each change of its text to TextChange.
 */
#include "platform/ComboBox.h"

#include <QComboBox>
#include <QLineEdit>

namespace plat {

namespace {
QComboBox* box(const Control* c)
{
    return static_cast<QComboBox*>(c->widget());
}
} // namespace

ComboBox::ComboBox(Window* window, std::string name) : PopupMenu(window, std::move(name))
{
    // Comes first: the completer belongs to the line edit, which exists only once the box is
    // editable.
    box(this)->setEditable(true);
    box(this)->setCompleter(nullptr);
    // Otherwise Enter would add the typed text to the rows.
    box(this)->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(box(this), &QComboBox::editTextChanged, widget(), [this](const QString&) { Event_TextChange(); });
}

std::string ComboBox::Text() const
{
    return box(this)->currentText().toStdString();
}

void ComboBox::Text(const std::string& text)
{
    box(this)->setEditText(QString::fromStdString(text)); // editTextChanged runs TextChange
}

void ComboBox::Event_TextChange()
{
    if (TextChange) guarded(TextChange);
}

void ComboBox::CopyDesignFrom(const Control& other)
{
    PopupMenu::CopyDesignFrom(other);
    // A plain PopupMenu as source has no text to copy.
    if (auto* o = dynamic_cast<const ComboBox*>(&other)) {
        TextChange = o->TextChange;
        Text(o->Text());
    }
}

} // namespace plat
