#pragma once

#include "core/CCanvasWithLock.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"

#include "platform/EditField.h"

// The notation view; its drawing arrives with the staff subsystem.
class Staff : public CCanvasWithLock
{
public:
    Staff(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}
};

// The staff window (window code 7): the parts that the application core uses.
class SeqStaff : public CWindowWithItems, public zel::SingleWindow<SeqStaff>
{
public:
    SeqStaff();

    ::Staff Staff;
    plat::EditField StaffInsertVelocity;
    CScrollBar StaffXScrollBar;
    CScrollBar StaffYScrollBar;
    SpinWheel SpinWheel1;

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};
