#pragma once

// The run-time error kinds that the error report names, and a guard that reports every error of a block.

#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace zel {

enum class ErrorKind {
    End,
    FunctionNotFound,
    IllegalCast,
    InvalidParent,
    KeyChain,
    KeyNotFound,
    NilObject,
    OLE,
    OutOfBounds,
    OutOfMemory,
    RegEx,
    RegExSearchPattern,
    ShellNotRunning,
    SOAP,
    StackOverFlow,
    ThreadEnd,
    TypeMismatch,
    XMLDOM,
    XML,
    XMLReader,
    Other,
};

// An error of the program with its kind.
class RuntimeError : public std::runtime_error
{
  public:
    RuntimeError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

  private:
    ErrorKind kind_;
};

#define ZEL_ERROR_CLASS(Name, Kind)                                                                                    \
    class Name : public RuntimeError                                                                                   \
    {                                                                                                                  \
      public:                                                                                                          \
        explicit Name(const std::string& message = #Kind) : RuntimeError(ErrorKind::Kind, message) {}                  \
    };
ZEL_ERROR_CLASS(NilObjectException, NilObject)
ZEL_ERROR_CLASS(OutOfBoundsException, OutOfBounds)
ZEL_ERROR_CLASS(IllegalCastException, IllegalCast)
ZEL_ERROR_CLASS(TypeMismatchException, TypeMismatch)
ZEL_ERROR_CLASS(KeyNotFoundException, KeyNotFound)
ZEL_ERROR_CLASS(RegExSearchPatternException, RegExSearchPattern)
// A command whose dialog is not registered.
ZEL_ERROR_CLASS(NotAvailableException, Other)
#undef ZEL_ERROR_CLASS

// The kind of an error: the program's own errors carry it; standard errors are mapped (an index out of range
// is OutOfBounds, a failed allocation OutOfMemory, a bad cast IllegalCast, a regular expression RegEx).
ErrorKind errorKindOf(std::exception_ptr error);
// The kind of an error known only by its type name (as the platform reports unhandled errors).
ErrorKind errorKindOfTypeName(const std::string& typeName);
// The text of a kind ("NilObject", "OutOfBounds"; "" for Other).
std::string errorKindText(ErrorKind kind);

// What the error says of itself (a standard error's what()); "" when it says nothing more than its kind.
std::string errorReason(std::exception_ptr error);

// Logs the error line of a kind at a place, with the reason when there is one ("… error in Place: Kind
// (reason)", "… error in Place: reason" for a kind without a name), and sets the arrow cursor (what
// GlobalStuff::er does for an error).
void reportError(ErrorKind kind, const std::string& place, const std::string& reason = {});

// Returns p, or throws NilObjectException when it is null.
template <class T> T& deref(T* p, const char* what = "NilObject")
{
    if (!p) throw NilObjectException(what);
    return *p;
}

// Runs f; any error (the end of a cooperative thread excepted, which passes on) is reported through
// GlobalStuff::er with the place. Returns true when f ran without an error.
bool guard(const std::string& place, const std::function<void()>& f);

// A guard for a block that runs again and again (a thread's pass): the first error of each kind is reported as
// guard reports it; its repeats are only counted, and the count is logged by Flush (and at the end of the guard's
// life) as one line: "<report> (repeated N more times)".
class RepeatGuard
{
  public:
    explicit RepeatGuard(std::string place) : place_(std::move(place)) {}
    ~RepeatGuard() { Flush(); }
    RepeatGuard(const RepeatGuard&) = delete;
    RepeatGuard& operator=(const RepeatGuard&) = delete;
    bool Run(const std::function<void()>& f);
    // Logs the counts held; the kinds reported stay reported.
    void Flush();

  private:
    std::string place_;
    std::map<ErrorKind, int64_t> repeats_; // by kind reported: repeats not yet logged
};

} // namespace zel
