#pragma once

#include "platform/Window.h"

#include <string>

class CEditField;
class SpinWheel;
class PopUpButton;
class CScrollBar;
namespace plat {
class EditField;
}

// A window that tells the shared event-list grid which of its widgets edit a cell.
class CWindowWithItems : public plat::Window
{
  public:
    plat::EditField* EventListEditField = nullptr;
    SpinWheel* EventListSpinWheel = nullptr;
    PopUpButton* EventListPopupButton = nullptr;
    CScrollBar* EventListScroll = nullptr;
    std::string Type;
    std::string Name;
};
