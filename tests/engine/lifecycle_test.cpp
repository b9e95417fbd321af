/*
 * Drives the engine through its exported calls and checks what a caller gets back: queued
 * messages, names, kept settings, log lines and undefined voices. The log lines and the voice
 * table are reached through free functions rather than the fixture, so the tests that depend on
 * them clear or reset them first. Log checks look for the expected lines among others, because the
 * synthesizer may log at the same time.
 */
#include "EngineFixture.h"

#include "engine/Engine.h"
#include "engine/voices/MultiVoices.h"
#include "support/BoundedThread.h"

#include <gmock/gmock.h>

namespace {

using tqtest::EngineTest;

class LifecycleTest : public EngineTest
{
};

TEST_F(LifecycleTest, MessagesComeOneAtATimeThenEmpty)
{
    SmfSetTimesig(0, 0, 4, 480);
    SmfSetTempo(0, 0);
    // Both calls above are made before the first read, so this shows that messages queue up in
    // call order and that each read removes one.
    const std::string first = message();
    const std::string second = message();
    EXPECT_NE(first.find("time signature"), std::string::npos) << first;
    EXPECT_NE(second.find("tempo"), std::string::npos) << second;
    EXPECT_EQ(message(), "");
}

TEST_F(LifecycleTest, LongMessageIsCutToTheBuffer)
{
    const int32_t id = SmfAddEventNoPointer(0, 0, -1, 0, 0, 0, "F0 F7");
    const std::string junk(5000, 'z');
    SmfSetEventValue1(0, id, junk.c_str());
    // The 5000 characters give a message longer than the buffer. 511 characters and the closing
    // zero fill 512 bytes, and the 8 bytes behind them must keep their X.
    std::vector<char> buf(512 + 8, 'X');
    GetTqSeqMessage(buf.data());
    EXPECT_EQ(std::string(buf.data()).size(), 511u);
    for (std::size_t i = 512; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], 'X');
}

TEST_F(LifecycleTest, SequenceNameIsWrittenEmptyForAnIdWithoutOne)
{
    char buf[80];
    // Old text in the buffer proves that the call writes an empty string instead of leaving the
    // buffer alone.
    std::snprintf(buf, sizeof buf, "%s", "left over from the last call");
    GetSeqName(11, buf);
    EXPECT_STREQ(buf, "");
    GetSeqName(0, buf);
    EXPECT_STREQ(buf, "");
}

TEST_F(LifecycleTest, WindowCodeAndMidiInBlockAreKept)
{
    SetWindow(7);
    EXPECT_EQ(tq::engine().windowCode, 7);
    SetWindow(-3);
    EXPECT_EQ(tq::engine().windowCode, -3);
    SetBlockMidiIn(1);
    EXPECT_TRUE(tq::engine().blockMidiIn);
    SetBlockMidiIn(0);
    EXPECT_FALSE(tq::engine().blockMidiIn);
}

TEST_F(LifecycleTest, LogLinesOfOtherThreadsArriveWithTheNextCall)
{
    tqtest::logLines().clear();
    // Joined before the check, so the line has already been logged and its absence means it is
    // being held back.
    testsupport::BoundedThread("logs a line", [] { tq::logLine(tq::kLogInfo, "from the player"); }).join();
    EXPECT_TRUE(tqtest::logLines().empty());
    SmfIsDirty(0);
    // (The synthesizer, loading by now on a slow machine, may have logged a line of its own too.)
    EXPECT_THAT(tqtest::logLines(), ::testing::Contains("2:from the player"));
}

TEST_F(LifecycleTest, BadCallsAreLoggedWithTheFunctionName)
{
    tqtest::logLines().clear();
    GetTqSeqMessage(nullptr);
    SmfGetEventValue1(0, nullptr, nullptr);
    int32_t id = 12345;
    SmfDeleteEvent(0, &id);
    // (The synthesizer, loading by now on a slow machine, may have logged lines of its own too.)
    EXPECT_THAT(tqtest::logLines(), ::testing::IsSupersetOf({"1:GetTqSeqMessage: message buffer is null",
                                                             "1:SmfGetEventValue1: eventId is null",
                                                             "1:SmfDeleteEvent: no event 12345 in sequence 0"}));
}

TEST_F(LifecycleTest, UndefinedVoicesAreThoseNoVoiceIsNamedAfter)
{
    tq::voices::resetToDefaults();
    SetVoiceName(3, "Strings");
    SmfAddEventNoPointer(0, 0, -5, 0, 0, 0, "Strings");
    const int32_t unknown = SmfAddEventNoPointer(0, 10, -5, 0, 0, 0, "My Choir");
    const int32_t other = SmfAddEventNoPointer(0, 20, -5, 0, 0, 0, "Brass");
    // Not reported as undefined: index 2 below finds nothing after the two unknown names.
    SmfAddEventNoPointer(0, 30, -5, 4, 0, 0, ""); // a voice by number
    int32_t id = 0;
    SmfGetUndefinedVoice(0, 0, &id);
    EXPECT_EQ(id, unknown);
    char name[1024];
    SmfGetEventString(0, id, name);
    EXPECT_STREQ(name, "My Choir");
    SmfGetUndefinedVoice(0, 1, &id);
    EXPECT_EQ(id, other);
    SmfGetUndefinedVoice(0, 2, &id);
    EXPECT_LT(id, 0);
    // Defining the name takes its event out of the list, so index 0 moves on to "Brass".
    SetVoiceName(7, "My Choir");
    SmfGetUndefinedVoice(0, 0, &id);
    EXPECT_EQ(id, other);
    tq::voices::resetToDefaults();
}

} // namespace
