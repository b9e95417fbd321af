/*
 * Changes a control's value while its NoAction member is raised, so that a handler that checks the
 * member can tell a change by the program from one by the user. Each setter runs its change inside
 * zel::guard() under its own name, with a scope object that raises NoAction before the change and
 * lowers it afterwards. The list box uses a bool, the other controls a counter.
 */
#include "core/NoActionControls.h"

#include "core/Errors.h"
#include "core/ScopeGuard.h"

namespace {

// Raises a counter for the scope; it falls again on every path, so an error never leaves the control deaf.
class Raise
{
  public:
    // Counting lets calls nest: if a handler triggered by the change calls a setter of the same
    // control, NoAction goes 1, 2, 1 and is still raised when the inner call returns.
    explicit Raise(int32_t& counter) : counter_(counter) { ++counter_; }
    ~Raise() { --counter_; }
    // A copy would lower the counter a second time for a single raise.
    Raise(const Raise&) = delete;
    Raise& operator=(const Raise&) = delete;

  private:
    int32_t& counter_;
};

// Sets the list box's flag for the scope and clears it on every path.
class Flag
{
  public:
    // Unlike Raise, this keeps no depth: the first scope to end sets the flag to false, whatever
    // it was before.
    explicit Flag(bool& flag) : flag_(flag) { flag_ = true; }
    ~Flag() { flag_ = false; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

  private:
    bool& flag_;
};

} // namespace

void PopUpMenuTq::SetIndexWithoutAction(int32_t index)
{
    zel::guard("PopUpMenuTq.SetIndexWithoutAction", [&] {
        // Must stand before the change and live to the end of the lambda, because handlers called
        // from within ListIndex() read NoAction at that moment.
        Raise raise(NoAction);
        ListIndex(index);
    });
}

void RadioButtonTq::SetValueWithoutAction(bool value)
{
    zel::guard("RadioButtonTq.SetValueWithoutAction", [&] {
        Raise raise(NoAction);
        Value(value);
    });
}

void CCheckBox::SetValueNoAction(bool value)
{
    zel::guard("CCheckBox.SetValueNoAction", [&] {
        Raise raise(NoAction);
        Value(value);
    });
}

void CEditField::SetTextNoAction(const std::string& text)
{
    zel::guard("CEditField.SetTextNoAction", [&] {
        Raise raise(NoAction);
        Text(text);
    });
}

void CScrollBar::SetValueWithoutAction(int32_t value)
{
    zel::guard("CScrollBar.SetValueWithoutAction", [&] {
        Raise raise(NoAction);
        Value(value);
        // Reads the value back from the control, so PrevValue matches what the scroll bar holds
        // even if that differs from the argument.
        PrevValue = Value();
    });
}

void CListBox::DeleteAllRowsNoAction()
{
    zel::guard("CListBox.DeleteAllRowsNoAction", [&] {
        Flag flag(NoAction);
        DeleteAllRows();
    });
}

void CListBox::AddRowNoAction(const std::string& text)
{
    zel::guard("CListBox.AddRowNoAction", [&] {
        Flag flag(NoAction);
        AddRow(text);
    });
}

void CListBox::InsertRowNoAction(int32_t row, const std::string& text)
{
    zel::guard("CListBox.InsertRowNoAction", [&] {
        Flag flag(NoAction);
        InsertRow(row, text);
    });
}

void CListBox::SetListIndexNoAction(int32_t index)
{
    zel::guard("SetListIndexNoAction", [&] {
        Flag flag(NoAction);
        ListIndex(index);
    });
}
