/*
 * Drives the log through LogLine, the error reporters and the repeat guard, then reads the log
 * file back to check what was written. openLog() comes first in the tests that read a file, and
 * the path it returns is the one they read. Expected texts are compared through textOf, which cuts
 * the time stamp off, so the clock does not matter. The log holds back quick repeats of a text and
 * later writes them as a count, so tests that count lines use differing texts unless repeats are
 * their subject. Where a message box is expected, its answer is scripted before the call that
 * raises it.
 */
#include "core_test_support.h"

#include "core/Errors.h"
#include "platform/System.h"
#include "support/BoundedThread.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <QThread>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <regex>
#include <thread>

using coretest::CoreTest;
using coretest::lines;
using coretest::readFile;

namespace {

// "<date> <time> <text>": the text after the time stamp.
std::string textOf(const std::string& line)
{
    // The blank at the end of the pattern belongs to the stamp, so the match is 10 + 1 + 8 + 1 =
    // 20 characters long. It holds ASCII characters alone, so the length counted in the QString is
    // also the byte count that substr needs.
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} "));
    const QString q = QString::fromStdString(line);
    const auto m = stamp.match(q);
    // A line without a stamp comes back inside a marker instead of stopping the test: a comparison
    // with the expected text then fails and prints the whole line. The test of the engine message
    // relies on this marker to prove that no stamp is there.
    if (!m.hasMatch()) return "<no time stamp: " + line + ">";
    return line.substr(std::size_t(m.capturedLength()));
}

// Wraps a value as a caught error without a throw and catch at each call. The static type E is
// what gets stored, so errorOf(42) gives an error that is no std::exception.
template <class E> std::exception_ptr errorOf(E e)
{
    return std::make_exception_ptr(e);
}

} // namespace

using LoggingTest = CoreTest;

TEST_F(LoggingTest, WrittenLevelsAndIgnoredLevels)
{
    const std::string log = openLog();
    GlobalStuff::LogLine(1, "one");
    GlobalStuff::LogLine(2, "two");
    // Negative levels are written like 1 and 2, while 3 and 100 leave no line, so five calls give
    // three lines.
    GlobalStuff::LogLine(-5, "minus five");
    GlobalStuff::LogLine(3, "three");
    GlobalStuff::LogLine(100, "hundred");
    const auto l = lines(readFile(log));
    // An ASSERT, since the checks below index the vector and must not run when lines are lacking.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(textOf(l[0]), "one");
    EXPECT_EQ(textOf(l[1]), "two");
    EXPECT_EQ(textOf(l[2]), "minus five");
}

TEST_F(LoggingTest, LevelZeroShowsTheLineAndWritesNothing)
{
    const std::string log = openLog();
    plat::DialogScript::expectMessage("OK");
    GlobalStuff::LogLine(0, "shown to the user");
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    // The box shows the line with its time stamp, so the text goes through textOf just as a line
    // from the file does.
    EXPECT_EQ(textOf(shown[0].text), "shown to the user");
    EXPECT_EQ(readFile(log), "");
}

TEST_F(LoggingTest, LinesKeepTheOrderOfTheCallsAndEachIsOnDiskAtOnce)
{
    const std::string log = openLog();
    for (int i = 0; i < 50; ++i) {
        GlobalStuff::LogLine(1, "line " + std::to_string(i));
        // The file is read again after each call while the log is still open, so a line left in a
        // buffer would make the count fall short at once. The number in each text keeps it from
        // being taken for a repeat.
        ASSERT_EQ(lines(readFile(log)).size(), std::size_t(i + 1));
    }
    const auto l = lines(readFile(log));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(textOf(l[i]), "line " + std::to_string(i));
}

TEST_F(LoggingTest, ALaterRunAppendsToTheSameLog)
{
    const std::string log = openLog();
    GlobalStuff::LogLine(1, "first run");
    // Lets go of the first stream before the file is opened again, which stands for the end of one
    // run and the start of the next. Append has to keep the line already there.
    GlobalStuff::LogFile.reset();
    GlobalStuff::LogFile = plat::TextOutputStream::Append(*plat::FolderItem::FromPath(log));
    GlobalStuff::LogLine(1, "second run");
    const auto l = lines(readFile(log));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(textOf(l[0]), "first run");
    EXPECT_EQ(textOf(l[1]), "second run");
}

TEST_F(LoggingTest, WithoutAnOpenLogTheRoutineReturnsNormally)
{
    EXPECT_NO_THROW(GlobalStuff::LogLine(1, "nowhere to go"));
    // The cast gives the null the type const char*, as a caller with a C string would pass it.
    // With no log open, both calls must simply return.
    EXPECT_NO_THROW(GlobalStuff::LogLine(1, static_cast<const char*>(nullptr)));
}

// The line names the place and the kind, and the reason the error gives where it says more than its kind.
TEST_F(LoggingTest, ErrorLineNamesThePlaceTheKindAndTheReason)
{
    const std::string log = openLog();
    GlobalStuff::er(errorOf(zel::NilObjectException()), "Global.SaveIns");
    // A standard exception gets its kind from its type: out_of_range becomes OutOfBounds, and its
    // what() text follows in parentheses.
    GlobalStuff::er(errorOf(std::out_of_range("index 7 of 3")), "Sequencer.Close");
    // A plain runtime_error has no kind of its own, so its what() text stands alone after the
    // colon, without parentheses.
    GlobalStuff::er(errorOf(std::runtime_error("cannot write /x/y.lst: No such file or directory")),
                    "seqCopy.btnIncludeNone.Action");
    GlobalStuff::er(errorOf(zel::RegExSearchPatternException()), "Global.Find");
    GlobalStuff::er(errorOf(zel::NilObjectException("no song file")), "zel.SaveSongFile");
    // An int carries neither a kind nor a reason, so the line ends after the colon and its blank,
    // yet the place is still logged.
    GlobalStuff::er(errorOf(42), "Global.Odd");
    const auto l = lines(readFile(log));
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(textOf(l[0]), "vrn.exe error in Global.SaveIns: NilObject");
    EXPECT_EQ(textOf(l[1]), "vrn.exe error in Sequencer.Close: OutOfBounds (index 7 of 3)");
    EXPECT_EQ(textOf(l[2]),
              "vrn.exe error in seqCopy.btnIncludeNone.Action: cannot write /x/y.lst: No such file or directory");
    EXPECT_EQ(textOf(l[3]), "vrn.exe error in Global.Find: RegExSearchPattern");
    EXPECT_EQ(textOf(l[4]), "vrn.exe error in zel.SaveSongFile: NilObject (no song file)");
    EXPECT_EQ(textOf(l[5]), "vrn.exe error in Global.Odd: ") << "an error that says nothing";
}

TEST_F(LoggingTest, ErrStringTable)
{
    using zel::ErrorKind;
    // Pairs each kind with the text errString gives for it. The kinds are built with the reason
    // "x", which must not turn up in the result: errString gives the kind alone, and the reason is
    // added only in the line that er writes.
    const std::pair<ErrorKind, const char*> table[] = {
        {ErrorKind::End, "End"},
        {ErrorKind::FunctionNotFound, "FunctionNotFound"},
        {ErrorKind::IllegalCast, "IllegalCast"},
        {ErrorKind::InvalidParent, "InvalidParent"},
        {ErrorKind::KeyChain, "KeyChain"},
        {ErrorKind::KeyNotFound, "KeyNotFound"},
        {ErrorKind::NilObject, "NilObject"},
        {ErrorKind::OLE, "OLE"},
        {ErrorKind::OutOfBounds, "OutOfBounds"},
        {ErrorKind::OutOfMemory, "OutOfMemory"},
        {ErrorKind::RegEx, "RegEx"},
        {ErrorKind::RegExSearchPattern, "RegExSearchPattern"},
        {ErrorKind::ShellNotRunning, "ShellNotRunning"},
        {ErrorKind::SOAP, "SOAP"},
        {ErrorKind::StackOverFlow, "StackOverFlow"},
        {ErrorKind::ThreadEnd, "ThreadEnd"},
        {ErrorKind::TypeMismatch, "TypeMismatch"},
        {ErrorKind::XMLDOM, "XMLDOM"},
        {ErrorKind::XML, "XML"},
        {ErrorKind::XMLReader, "XMLReader"},
        {ErrorKind::Other, ""},
    };
    for (const auto& [kind, text] : table)
        EXPECT_EQ(GlobalStuff::errString(errorOf(zel::RuntimeError(kind, "x"))), text);
    // Errors of the standard library share the texts of the matching kinds. A value of unknown
    // type and a null exception_ptr both give an empty text instead of failing.
    EXPECT_EQ(GlobalStuff::errString(errorOf(std::bad_alloc())), "OutOfMemory");
    EXPECT_EQ(GlobalStuff::errString(errorOf(std::bad_cast())), "IllegalCast");
    EXPECT_EQ(GlobalStuff::errString(errorOf(42)), "");
    EXPECT_EQ(GlobalStuff::errString(nullptr), "");
}

TEST_F(LoggingTest, GuardReportsAndTellsFailure)
{
    const std::string log = openLog();
    // guard returns true when the body runs to its end and false when it throws. The exception
    // stops there and becomes a log line, so the success adds nothing and one line is expected.
    EXPECT_TRUE(zel::guard("Place.Ok", [] {}));
    EXPECT_FALSE(zel::guard("Place.Bad", [] { throw zel::TypeMismatchException(); }));
    const auto l = lines(readFile(log));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(textOf(l[0]), "vrn.exe error in Place.Bad: TypeMismatch");
}

TEST_F(LoggingTest, AFloodOfOneMessageIsWrittenAsALineASecondWithACount)
{
    const std::string log = openLog();
    // A flood of one message from a thread, as a synthesizer without sound gave, among other lines.
    testsupport::BoundedThread flood("logs the flood", [] {
        // All 2000 calls are expected to fall within one second: the first is written and the
        // other 1999 are held, which is the number the count line must show.
        for (int i = 0; i < 2000; ++i)
            GlobalStuff::LogLine(2, "FluidSynth: Ringbuffer full");
    });
    // Logged while the flood may still be running, to show that holding back one text does not
    // hold back another.
    GlobalStuff::LogLine(1, "another line");
    // Joined before the file is read, so that all the calls are over and the number of held
    // repeats is final.
    flood.join();
    auto l = lines(readFile(log));
    // Takes l by reference, so each later reading of the file into l is what the next call counts.
    // The comparison is for the whole text, so a line ending in a count is not mistaken for the
    // plain message.
    const auto count = [&l](const std::string& text) {
        return std::count_if(l.begin(), l.end(), [&text](const std::string& x) { return textOf(x) == text; });
    };
    EXPECT_EQ(count("FluidSynth: Ringbuffer full"), 1) << "once in a second";
    EXPECT_EQ(count("another line"), 1) << "other lines are written";
    // Once the second is over, the next line written brings the count of the held-back repeats, and a repeat
    // within the second after the count is counted again.
    const std::string counted = "FluidSynth: Ringbuffer full (repeated 1999 more times)";
    // Waits at most five seconds (5e6 microseconds), so a count that never comes fails the check
    // below instead of hanging the test.
    const double until = plat::Microseconds() + 5e6;
    while (count(counted) == 0 && plat::Microseconds() < until) {
        QThread::msleep(20);
        // Logging goes on because the count is brought by later logging, not by a timer. With 20
        // ms between them, about fifty ticks fall in a second, but they are repeats of one text
        // too and add few lines.
        GlobalStuff::LogLine(1, "tick");
        l = lines(readFile(log));
    }
    EXPECT_EQ(count(counted), 1) << readFile(log);
    GlobalStuff::LogLine(2, "FluidSynth: Ringbuffer full");
    l = lines(readFile(log));
    // The plain text is still there once: the message just logged came within a second of the
    // count line, so it was held back again.
    EXPECT_EQ(count("FluidSynth: Ringbuffer full"), 1) << readFile(log);
    EXPECT_LT(l.size(), 10u) << "a line a second at most for each text";
}

TEST_F(LoggingTest, DifferentTextsAreEachWrittenAndTheHeldCountsAreWrittenWhenTheLogIsFlushed)
{
    const std::string log = openLog();
    // Nine calls with the texts taking turns, so a repeat has to be recognised even when other
    // texts came in between. Four lines are written: the first of each text and the single one.
    for (int round = 0; round < 3; ++round)
        for (const char* text : {"first text", "second text", "third text"})
            GlobalStuff::LogLine(1, text);
    GlobalStuff::LogLine(1, "once only");
    auto l = lines(readFile(log));
    ASSERT_EQ(l.size(), 4u) << readFile(log);
    EXPECT_EQ(textOf(l[0]), "first text");
    EXPECT_EQ(textOf(l[1]), "second text");
    EXPECT_EQ(textOf(l[2]), "third text");
    EXPECT_EQ(textOf(l[3]), "once only");
    // The program's end: the counts still held are written, none for a text that did not repeat.
    GlobalStuff::FlushLog();
    l = lines(readFile(log));
    ASSERT_EQ(l.size(), 7u) << readFile(log);
    // Each text came three times: one was written and two were held. The counts follow the order
    // in which the texts first appeared.
    EXPECT_EQ(textOf(l[4]), "first text (repeated 2 more times)");
    EXPECT_EQ(textOf(l[5]), "second text (repeated 2 more times)");
    EXPECT_EQ(textOf(l[6]), "third text (repeated 2 more times)");
    GlobalStuff::FlushLog();
    EXPECT_EQ(lines(readFile(log)).size(), 7u) << "a count is written once";
    // After the flush a text starts afresh.
    GlobalStuff::LogLine(1, "first text");
    // Less than a second need have passed, yet the text is written in full, since the flush also
    // forgot that it had been logged: 7 + 1 = 8 lines.
    EXPECT_EQ(lines(readFile(log)).size(), 8u);
}

TEST_F(LoggingTest, ACountHeldForAnEarlierLogIsWrittenThere)
{
    const std::string earlier = openLog();
    GlobalStuff::LogLine(1, "repeated");
    GlobalStuff::LogLine(1, "repeated");
    // The program's log moves to another data folder.
    const std::string later = useDataFolder("Other data") + "log.txt";
    // The stream is replaced without a call of FlushLog while one repeat is still held, so the
    // count has to find its way to the earlier file by itself.
    GlobalStuff::LogFile = plat::TextOutputStream::Append(*plat::FolderItem::FromPath(later));
    GlobalStuff::LogLine(1, "in the other log");
    const auto e = lines(readFile(earlier));
    ASSERT_EQ(e.size(), 2u) << readFile(earlier);
    // A single repeat is worded "1 more time", without the plural.
    EXPECT_EQ(textOf(e[1]), "repeated (repeated 1 more time)");
    const auto l = lines(readFile(later));
    ASSERT_EQ(l.size(), 1u) << readFile(later);
    EXPECT_EQ(textOf(l[0]), "in the other log");
}

TEST_F(LoggingTest, LinesFromOtherThreadsAreWrittenWhole)
{
    const std::string log = openLog();
    // A deque, because emplace_back leaves the elements already in it where they are, so the
    // thread objects need not be movable.
    std::deque<testsupport::BoundedThread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back("logs its lines", [t] {
            // Thread and line number make all 4 * 25 = 100 texts different, so none is held back
            // as a repeat and the exact count can be checked.
            for (int i = 0; i < 25; ++i)
                GlobalStuff::LogLine(1, "thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (testsupport::BoundedThread& th : threads)
        th.join();
    const auto l = lines(readFile(log));
    ASSERT_EQ(l.size(), 100u);
    // next[t] is the line number expected next from thread t. Threads may mix in any way, but
    // within one thread the numbers must run 0, 1, 2 up to 24.
    std::vector<int> next(4, 0);
    for (const auto& line : l) {
        int t = -1, i = -1;
        // Both numbers must be read, so a line torn or mixed with another is caught here. The
        // range checks on t then guard the index into next.
        ASSERT_EQ(std::sscanf(textOf(line).c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 4);
        EXPECT_EQ(i, next[t]++) << "lines of one thread keep their order";
    }
}

TEST_F(LoggingTest, LevelZeroFromAnotherThreadIsShownOnTheUiThread)
{
    openLog();
    plat::DialogScript::expectMessage("OK");
    testsupport::BoundedThread worker("logs a level 0 line",
                                      [] { GlobalStuff::LogLine(0, "from the engine's thread"); });
    // After the join the call has returned, so an empty list of boxes shows that the worker did
    // not raise it. The line waits for the UI thread, here the test's own, and appears when
    // processEvents runs.
    worker.join();
    EXPECT_TRUE(plat::DialogScript::shown().empty()) << "not shown from the other thread";
    QCoreApplication::processEvents();
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(textOf(shown[0].text), "from the engine's thread");
}

TEST_F(LoggingTest, EngineMessageIsShownWithoutTimeStampAndNotLogged)
{
    const std::string log = openLog();
    ObjectsInit(4);
    SmfInit(0);
    ASSERT_EQ(SmfSetTimesig(0, 99, 4, 480), -1); // refused: the engine leaves a message
    plat::DialogScript::expectMessage("OK");
    GlobalStuff::DisplayMessageIfAny();
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].text.empty());
    // rfind with position 0 tests whether the text starts with the marker, which textOf puts there
    // when it finds no stamp.
    EXPECT_EQ(textOf(shown[0].text).rfind("<no time stamp", 0), 0u);
    const std::string logged = readFile(log);
    EXPECT_EQ(logged.find(shown[0].text), std::string::npos);
    // Fetched: nothing is pending any more.
    GlobalStuff::DisplayMessageIfAny();
    EXPECT_EQ(plat::DialogScript::shown().size(), 1u);
}

TEST_F(LoggingTest, NoEngineMessageShowsNoBoxAndLeavesTheCursor)
{
    ObjectsInit(4);
    // Set to something other than the arrow, so that a call which touched the cursor without
    // having a message would show up.
    plat::SetMouseCursor(plat::AppCursor::Wait);
    GlobalStuff::DisplayMessageIfAny();
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Wait);
    plat::SetMouseCursor(plat::AppCursor::Arrow);
}

namespace {

TEST_F(LoggingTest, ARepeatGuardReportsEachKindOnceAndCountsItsRepeats)
{
    const std::string log = openLog();
    // Of the 50 passes, 5 are clean (i ends in 9), 25 with even i throw NilObject and the other 20
    // throw OutOfBounds. The first of each kind is written at once, which leaves 24 and 19 for the
    // counts.
    zel::RepeatGuard guard("Pass");
    int runs = 0;
    for (int i = 0; i < 50; ++i) {
        const bool ok = guard.Run([&] {
            ++runs;
            if (i % 10 == 9) return; // a clean pass now and then
            if (i % 2 == 0) throw zel::NilObjectException("x");
            throw std::out_of_range("y");
        });
        // Run returns true for a clean pass alone. A clean pass does not start the counting
        // afresh, or the kinds would be reported again after i = 9.
        EXPECT_EQ(ok, i % 10 == 9) << i;
    }
    EXPECT_EQ(runs, 50); // every pass ran, the failing ones included
    auto l = lines(readFile(log));
    ASSERT_EQ(l.size(), 2u) << readFile(log);
    EXPECT_EQ(textOf(l[0]), "vrn.exe error in Pass: NilObject");
    EXPECT_EQ(textOf(l[1]), "vrn.exe error in Pass: OutOfBounds");
    guard.Flush();
    l = lines(readFile(log));
    ASSERT_EQ(l.size(), 4u) << readFile(log);
    EXPECT_EQ(textOf(l[2]), "vrn.exe error in Pass: NilObject (repeated 24 more times)");
    EXPECT_EQ(textOf(l[3]), "vrn.exe error in Pass: OutOfBounds (repeated 19 more times)");
    guard.Flush();
    EXPECT_EQ(lines(readFile(log)).size(), 4u) << "a count is written once";
    // A kind already reported stays counted; the end of the guard writes what is held.
    {
        // The inner block ends the guard's life before the log is read. Three failures give one
        // line at once and a count of 2 from the destructor.
        zel::RepeatGuard scoped("Other");
        for (int i = 0; i < 3; ++i)
            scoped.Run([] { throw zel::NilObjectException("x"); });
    }
    l = lines(readFile(log));
    ASSERT_EQ(l.size(), 6u) << readFile(log);
    EXPECT_EQ(textOf(l[4]), "vrn.exe error in Other: NilObject");
    EXPECT_EQ(textOf(l[5]), "vrn.exe error in Other: NilObject (repeated 2 more times)");
}

} // namespace

// Past its bound the log keeps its newest lines (whole, in order, the newest last) and says that older ones went;
// the same whether it is opened again for each line or held open.
TEST_F(LoggingTest, TheLogKeepsItsNewestPartBelowItsBound)
{
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "opened for each line" : "held open");
        const std::string log = openLog();
        // Empties the file, so that the second pass does not begin with the lines the first one
        // left.
        std::filesystem::resize_file(log, 0);
        GlobalStuff::bLogDirect = direct;
        constexpr std::int64_t kBound = 16384;
        GlobalStuff::LogMaxBytes = kBound;
        // A line takes about 70 bytes, so 3000 of them come to some 210,000 bytes, far more than
        // the 16384 allowed, and old lines have to be removed repeatedly.
        constexpr int kLines = 3000;
        // Each pass writes texts of its own: a text repeated within a second is only counted.
        for (int i = 0; i < kLines; ++i)
            GlobalStuff::LogLine(1, "line " + std::to_string(i) + " " + std::string(40, direct ? 'x' : 'y'));
        // The shared settings are put back before the checks, because a failing ASSERT leaves the
        // test at once and would skip anything after it.
        GlobalStuff::LogMaxBytes = GlobalStuff::kDefaultLogMaxBytes;
        GlobalStuff::bLogDirect = true;

        const std::string text = readFile(log);
        // The file may pass the bound a little between two trims: 16384 + 1024 + 200 = 17608 bytes
        // at most.
        EXPECT_LE(std::int64_t(text.size()), kBound + kBound / 16 + 200);
        const auto l = lines(text);
        ASSERT_GT(l.size(), 10u);
        EXPECT_NE(textOf(l[0]).find("older lines were removed"), std::string::npos) << l[0];
        // Every line after the note is whole and the lines run on to the newest.
        const std::size_t kept = l.size() - 1;
        for (std::size_t k = 1; k < l.size(); ++k)
            ASSERT_EQ(textOf(l[k]), "line " + std::to_string(kLines - int(kept) + int(k) - 1) + " " +
                                        std::string(40, direct ? 'x' : 'y'));
        EXPECT_GE(std::int64_t(text.size()), kBound / 4) << "the newest part is kept";
    }
}
