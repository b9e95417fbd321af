/*
 * Gives a test an engine that is closed and opened again around it, with sequence 0 empty and its
 * log lines gathered in one list. The log callback is a plain function, so the list is shared by
 * the process and cleared at each start. The static helpers turn the engine's calls that fill a
 * buffer into strings, and a separate guard restores the preferences, which it treats as global.
 */
#pragma once

// A fresh engine state for each test: sequences emptied, messages and log lines collected.

#include "engine/EngineState.h"
#include "engine/prefs/Preferences.h"
#include "engine/tqseq.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tqtest {

inline std::vector<std::string>& logLines()
{
    // A static in an inline function is one object for the whole program, even when several test
    // files include it.
    static std::vector<std::string> lines;
    return lines;
}

inline void collectLog(int32_t level, const char* text)
{
    logLines().push_back(std::to_string(level) + ":" + text);
}

class EngineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ObjectsClose();
        logLines().clear();
        // Set before ObjectsInit, so that lines logged during the start are collected too.
        StartLog(collectLog);
        ObjectsInit(4);
        SmfInit(0);
    }
    void TearDown() override
    {
        StartLog(nullptr);
        ObjectsClose();
    }

    static std::string message()
    {
        char buf[512];
        GetTqSeqMessage(buf);
        return buf;
    }
    static std::string timeText(int32_t seq, int32_t tick)
    {
        char buf[512];
        SmfGetTimeA(seq, tick, buf);
        return buf;
    }
    static std::string value1(int32_t seq, int32_t id)
    {
        char buf[1024];
        // The call gets the address of this local copy, so the caller's id cannot change.
        SmfGetEventValue1(seq, &id, buf);
        return buf;
    }
    static std::string value2(int32_t seq, int32_t id)
    {
        char buf[512];
        SmfGetEventValue2(seq, id, buf);
        return buf;
    }
    static std::string undoText(int32_t seq)
    {
        // Zeroed, so that a call which writes nothing gives an empty string.
        char buf[512] = {};
        SmfGetUndoDescription(seq, buf);
        return buf;
    }
    static std::vector<int32_t> ids(int32_t seq)
    {
        std::vector<int32_t> out;
        // Starts from 0 and ends at the first result below 100, which is no event id.
        for (int32_t id = SmfGetNextEventId(seq, 0); id >= 100; id = SmfGetNextEventId(seq, id))
            out.push_back(id);
        return out;
    }
};

// The MIDI file layout the engine saves with, set through the preferences for one scope and put back after.
class SmfSaveLayout
{
  public:
    SmfSaveLayout() : before_(tq::prefs::current()) {}
    // Puts back the whole set of preferences, including changes made by others during the scope.
    ~SmfSaveLayout() { tq::prefs::replace(before_); }
    SmfSaveLayout(const SmfSaveLayout&) = delete;
    SmfSaveLayout& operator=(const SmfSaveLayout&) = delete;

    void set(int format, int subType, bool xfChords)
    {
        tq::prefs::update([&](tq::prefs::Preferences& p) {
            p.advanced[tq::prefs::MidiFileType] = format;
            p.advanced[tq::prefs::MidiFileSubType] = subType;
            p.advanced[tq::prefs::XfChords] = xfChords ? 1 : 0;
        });
    }

  private:
    tq::prefs::Preferences before_;
};

} // namespace tqtest
