#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/SafeWrite.h"
#include "platform/Streams.h"
#include "platform/System.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <typeinfo>

namespace {

// Lines may come from any thread (the engine's own threads included); the file is written under this lock.
std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}

std::optional<plat::FolderItem> logFileItem()
{
    if (!GlobalStuff::fDocuments) return std::nullopt;
    return plat::FolderItem::FromPath(GlobalStuff::PathWithSeparator(GlobalStuff::fDocuments->AbsolutePath()) +
                                      "log.txt");
}

void toStderr(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

// A text is written at most once a second. Its repeats within the second after it was written are counted, and
// the count is written ("<text> (repeated N more times)") once the second is over, at the next line logged or when
// the log is flushed; the count line opens the text's next second. A flood of one message costs a line a second.
class RepeatLimit
{
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kWindow = std::chrono::seconds(1);

    // The place (data folder) of the log that the texts are counted for; "" for stderr.
    const std::string& place() const { return place_; }
    // A log in another place starts afresh: the counts still held for the last place are returned, to be
    // written there.
    std::vector<std::string> moveTo(const std::string& place)
    {
        std::vector<std::string> held = flush();
        place_ = place;
        return held;
    }

    // The lines to write for `text` now: the counts that are due, then the text unless it is counted.
    std::vector<std::string> admit(const std::string& text, Clock::time_point now)
    {
        std::vector<std::string> out;
        for (auto it = seen_.begin(); it != seen_.end();) {
            Seen& s = it->second;
            if (now - s.since < kWindow) {
                ++it;
            } else if (s.repeats == 0) {
                it = seen_.erase(it);
            } else {
                out.push_back(countLine(it->first, s.repeats));
                s = Seen{now, 0};
                ++it;
            }
        }
        auto [it, fresh] = seen_.try_emplace(text, Seen{now, 0});
        if (!fresh && now - it->second.since < kWindow) {
            ++it->second.repeats;
            return out;
        }
        it->second = Seen{now, 0};
        out.push_back(text);
        return out;
    }

    // The counts not yet written, at once; the texts start afresh.
    std::vector<std::string> flush()
    {
        std::vector<std::string> out;
        for (const auto& [text, s] : seen_)
            if (s.repeats > 0) out.push_back(countLine(text, s.repeats));
        seen_.clear();
        return out;
    }

  private:
    struct Seen
    {
        Clock::time_point since; // when its present second began (a line of it was written)
        int64_t repeats = 0;     // counted, not written, in that second
    };

    static std::string countLine(const std::string& text, int64_t repeats)
    {
        return text + " (repeated " + std::to_string(repeats) + (repeats == 1 ? " more time)" : " more times)");
    }

    std::map<std::string, Seen> seen_; // ordered: counts due together are written in a stable order
    std::string place_;
};

RepeatLimit& repeatLimit()
{
    static RepeatLimit limit;
    return limit;
}

void writeLogLine(const std::string& line);

// Appends lines to the log of a data folder that is no longer the program's ("" for stderr).
void writeToEarlierLog(const std::string& place, const std::vector<std::string>& lines)
{
    if (lines.empty()) return;
    try {
        if (place.empty()) throw plat::IOException("no log");
        const auto file = plat::FolderItem::FromPath(GlobalStuff::PathWithSeparator(place) + "log.txt");
        if (!file) throw plat::IOException("no log");
        auto out = plat::TextOutputStream::Append(*file);
        for (const std::string& line : lines)
            out->WriteLine(line);
        out->Close();
    } catch (...) {
        for (const std::string& line : lines)
            toStderr(line);
    }
}

} // namespace

namespace GlobalStuff {

void LogLine(int32_t level, const char* text)
{
    if (level == 0) {
        const std::string line = plat::LocalDateTimeText() + " " + (text ? text : "");
        plat::runOnUiThread([line] { plat::MsgBox(line); });
        return;
    }
    if (level >= 3) return;
    std::lock_guard<std::mutex> lock(logMutex());
    const std::string stamp = plat::LocalDateTimeText() + " ";
    const std::string place = fDocuments ? fDocuments->AbsolutePath() : std::string();
    RepeatLimit& limit = repeatLimit();
    if (place != limit.place()) {
        const std::string earlier = limit.place();
        std::vector<std::string> held = limit.moveTo(place);
        for (std::string& line : held)
            line = stamp + line;
        writeToEarlierLog(earlier, held);
    }
    for (const std::string& admitted : limit.admit(text ? text : "", RepeatLimit::Clock::now()))
        writeLogLine(stamp + admitted);
}

void FlushLog()
{
    std::lock_guard<std::mutex> lock(logMutex());
    const std::string stamp = plat::LocalDateTimeText() + " ";
    RepeatLimit& limit = repeatLimit();
    std::vector<std::string> held = limit.flush();
    for (std::string& line : held)
        line = stamp + line;
    if (limit.place() != (fDocuments ? fDocuments->AbsolutePath() : std::string())) {
        writeToEarlierLog(limit.place(), held);
        return;
    }
    for (const std::string& line : held)
        writeLogLine(line);
}

} // namespace GlobalStuff

namespace {

// Bytes written to the log since its size was last looked at.
std::int64_t& logBytesUnchecked()
{
    static std::int64_t bytes = INT64_MAX / 2; // look at the first line
    return bytes;
}

// Keeps the log below GlobalStuff::LogMaxBytes: past it, the newest half (from a line start) replaces the file,
// written beside it first, and the log is opened again. The caller holds the log lock.
void boundLogFile()
{
    using namespace GlobalStuff;
    const std::int64_t most = std::max<std::int64_t>(LogMaxBytes, 1024);
    // The size is looked at after every sixteenth of the bound written.
    if (logBytesUnchecked() < most / 16) return;
    logBytesUnchecked() = 0;
    const auto item = logFileItem();
    if (!item || item->Length() <= most) return;
    const std::string path = item->AbsolutePath();
    std::string kept;
    {
        std::ifstream in(path, std::ios::binary);
        const std::int64_t keep = most / 2;
        in.seekg(-keep, std::ios::end);
        kept.assign(static_cast<std::size_t>(keep), '\0');
        in.read(kept.data(), keep);
        kept.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        if (!in.good() && !in.eof()) return;
    }
    const std::size_t start = kept.find('\n');
    kept.erase(0, start == std::string::npos ? kept.size() : start + 1);
    const std::string note = plat::LocalDateTimeText() + " The log's older lines were removed: it is kept below " +
                             std::to_string(most) + " bytes\n";
    if (LogFile) {
        LogFile->Close();
        LogFile.reset();
    }
    const plat::WriteResult written = plat::writeFileAtomically(path, note + kept);
    if (!written) toStderr("The log cannot be shortened: " + written.error);
    LogFile = plat::TextOutputStream::Append(*item);
}

// Writes one line to the log file (the caller holds the log lock); stderr when there is no log.
void writeLogLine(const std::string& line)
{
    using namespace GlobalStuff;
    try {
        if (!LogFile && bLogDirect) {
            // The last reopening failed: try again, the folder may be back.
            if (auto item = logFileItem()) LogFile = plat::TextOutputStream::Append(*item);
        }
        if (!LogFile) {
            toStderr(line);
            return;
        }
        LogFile->WriteLine(line);
        if (bLogDirect) {
            LogFile->Close();
            LogFile.reset();
            if (auto item = logFileItem()) LogFile = plat::TextOutputStream::Append(*item);
        } else {
            LogFile->Flush();
        }
        logBytesUnchecked() = std::min(logBytesUnchecked() + static_cast<std::int64_t>(line.size()) + 1, INT64_MAX / 2);
        boundLogFile();
    } catch (...) {
        // Every caller expects the routine to return normally: the line goes to stderr instead.
        LogFile.reset();
        toStderr(line);
    }
}

} // namespace

namespace GlobalStuff {

std::string errString(std::exception_ptr error)
{
    return zel::errorKindText(zel::errorKindOf(error));
}

void er(std::exception_ptr error, const std::string& place)
{
    zel::reportError(zel::errorKindOf(error), place, zel::errorReason(error));
}

bool DisplayMessageIfAny()
{
    bool shown = false;
    zel::guard("Global.DisplayMessageIfAny", [&shown] {
        char buffer[512] = {};
        GetTqSeqMessage(buffer);
        buffer[sizeof buffer - 1] = 0;
        const std::string message(buffer);
        if (!message.empty()) {
            if (zel::View* front = zel::viewOf(plat::Window::front())) front->BeforeMessageBox();
            plat::MsgBox(message);
            shown = true;
        }
        SetBlockMidiIn(0);
    });
    return shown;
}

} // namespace GlobalStuff

namespace zel {

ErrorKind errorKindOf(std::exception_ptr error)
{
    if (!error) return ErrorKind::Other;
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeError& e) {
        return e.kind();
    } catch (const std::out_of_range&) {
        return ErrorKind::OutOfBounds;
    } catch (const std::bad_alloc&) {
        return ErrorKind::OutOfMemory;
    } catch (const std::bad_cast&) {
        return ErrorKind::IllegalCast;
    } catch (const std::regex_error&) {
        return ErrorKind::RegEx;
    } catch (...) {
        return ErrorKind::Other;
    }
}

ErrorKind errorKindOfTypeName(const std::string& typeName)
{
    static const std::pair<const char*, ErrorKind> table[] = {
        {"zel::NilObjectException", ErrorKind::NilObject},
        {"zel::OutOfBoundsException", ErrorKind::OutOfBounds},
        {"zel::IllegalCastException", ErrorKind::IllegalCast},
        {"zel::TypeMismatchException", ErrorKind::TypeMismatch},
        {"zel::KeyNotFoundException", ErrorKind::KeyNotFound},
        {"zel::RegExSearchPatternException", ErrorKind::RegExSearchPattern},
        {"std::out_of_range", ErrorKind::OutOfBounds},
        {"std::bad_alloc", ErrorKind::OutOfMemory},
        {"std::bad_array_new_length", ErrorKind::OutOfMemory},
        {"std::bad_cast", ErrorKind::IllegalCast},
        {"std::bad_any_cast", ErrorKind::IllegalCast},
        {"std::bad_variant_access", ErrorKind::IllegalCast},
        {"std::regex_error", ErrorKind::RegEx},
    };
    for (const auto& [name, kind] : table)
        if (typeName == name) return kind;
    return ErrorKind::Other;
}

std::string errorKindText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::End:
        return "End";
    case ErrorKind::FunctionNotFound:
        return "FunctionNotFound";
    case ErrorKind::IllegalCast:
        return "IllegalCast";
    case ErrorKind::InvalidParent:
        return "InvalidParent";
    case ErrorKind::KeyChain:
        return "KeyChain";
    case ErrorKind::KeyNotFound:
        return "KeyNotFound";
    case ErrorKind::NilObject:
        return "NilObject";
    case ErrorKind::OLE:
        return "OLE";
    case ErrorKind::OutOfBounds:
        return "OutOfBounds";
    case ErrorKind::OutOfMemory:
        return "OutOfMemory";
    case ErrorKind::RegEx:
        return "RegEx";
    case ErrorKind::RegExSearchPattern:
        return "RegExSearchPattern";
    case ErrorKind::ShellNotRunning:
        return "ShellNotRunning";
    case ErrorKind::SOAP:
        return "SOAP";
    case ErrorKind::StackOverFlow:
        return "StackOverFlow";
    case ErrorKind::ThreadEnd:
        return "ThreadEnd";
    case ErrorKind::TypeMismatch:
        return "TypeMismatch";
    case ErrorKind::XMLDOM:
        return "XMLDOM";
    case ErrorKind::XML:
        return "XML";
    case ErrorKind::XMLReader:
        return "XMLReader";
    case ErrorKind::Other:
        break;
    }
    return "";
}

std::string errorReason(std::exception_ptr error)
{
    if (!error) return {};
    std::string reason;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reason = e.what() ? e.what() : "";
    } catch (...) {
    }
    if (reason == errorKindText(errorKindOf(error))) return {}; // the kind's own default text
    return reason;
}

void reportError(ErrorKind kind, const std::string& place, const std::string& reason)
{
    const std::string kindText = errorKindText(kind);
    std::string what = kindText;
    if (!reason.empty() && reason != kindText) what = kindText.empty() ? reason : kindText + " (" + reason + ")";
    GlobalStuff::LogLine(1, "vrn.exe error in " + place + ": " + what);
    plat::runOnUiThread([] { plat::SetMouseCursor(plat::AppCursor::Arrow); });
}

bool guard(const std::string& place, const std::function<void()>& f)
{
    std::exception_ptr error;
    try {
        f();
        return true;
    } catch (const plat::ThreadKilled&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    GlobalStuff::er(error, place);
    return false;
}

bool RepeatGuard::Run(const std::function<void()>& f)
{
    std::exception_ptr error;
    try {
        f();
        return true;
    } catch (const plat::ThreadKilled&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    const ErrorKind kind = errorKindOf(error);
    const auto [it, first] = repeats_.try_emplace(kind, 0);
    if (first)
        reportError(kind, place_);
    else
        ++it->second;
    return false;
}

void RepeatGuard::Flush()
{
    for (auto& [kind, count] : repeats_) {
        if (count == 0) continue;
        GlobalStuff::LogLine(1, "vrn.exe error in " + place_ + ": " + errorKindText(kind) + " (repeated " +
                                    std::to_string(count) + (count == 1 ? " more time)" : " more times)"));
        count = 0;
    }
}

} // namespace zel
