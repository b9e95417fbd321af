#pragma once

// Controls whose value the program sets without their handlers acting: the setters raise NoAction around
// the change, and a handler that must react to the user only returns at once while it is raised.

#include "platform/BevelButton.h"
#include "platform/CheckBox.h"
#include "platform/EditField.h"
#include "platform/ListBox.h"
#include "platform/PopupMenu.h"
#include "platform/RadioButton.h"
#include "platform/ScrollBar.h"

#include <cstdint>
#include <string>

class PopUpMenuTq : public plat::PopupMenu
{
  public:
    PopUpMenuTq(plat::Window* window, std::string name) : plat::PopupMenu(window, std::move(name)) {}
    int32_t NoAction = 0;
    virtual void SetIndexWithoutAction(int32_t index);
};

class RadioButtonTq : public plat::RadioButton
{
  public:
    RadioButtonTq(plat::Window* window, std::string name) : plat::RadioButton(window, std::move(name)) {}
    int32_t NoAction = 0;
    virtual void SetValueWithoutAction(bool value);
};

class CCheckBox : public plat::CheckBox
{
  public:
    CCheckBox(plat::Window* window, std::string name) : plat::CheckBox(window, std::move(name)) {}
    int32_t NoAction = 0;
    virtual void SetValueNoAction(bool value);
};

class CEditField : public plat::EditField
{
  public:
    CEditField(plat::Window* window, std::string name, bool multiLine = false)
        : plat::EditField(window, std::move(name), multiLine)
    {
    }
    int32_t NoAction = 0;
    virtual void SetTextNoAction(const std::string& text);
};

class CScrollBar : public plat::ScrollBar
{
  public:
    CScrollBar(plat::Window* window, std::string name) : plat::ScrollBar(window, std::move(name)) {}
    int32_t NoAction = 0;
    int32_t PrevValue = 0;
    virtual void SetValueWithoutAction(int32_t value);
};

class CListBox : public plat::ListBox
{
  public:
    CListBox(plat::Window* window, std::string name) : plat::ListBox(window, std::move(name)) {}
    bool NoAction = false;
    virtual void DeleteAllRowsNoAction();
    virtual void AddRowNoAction(const std::string& text);
    virtual void InsertRowNoAction(int32_t row, const std::string& text);
    virtual void SetListIndexNoAction(int32_t index);
};

// A bevel button that carries the name of the picker window it opens ("Chord", "Part").
class PopUpButton : public plat::BevelButton
{
  public:
    PopUpButton(plat::Window* window, std::string name) : plat::BevelButton(window, std::move(name)) {}
    std::string PopUpWindowName;
};
