#pragma once

// Shared set-up of the settings tests: the engine and the program-wide state of an edition in a temporary
// HOME, scripted dialogs and colour pickers, and the Exit engine calls watched on their way to the engine.

#include "documents/documents_test_support.h"

#include "settings/Preferences.h"
#include "settings/PreferencesEngine.h"
#include "settings/SettingsServices.h"

#include <array>
#include <string>
#include <vector>

namespace settingstest {

class SettingsTest : public doctest::DocumentsTest
{
  protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // The engine keeps its computer-key table for the process: the keyboard tab's tests change it.
        for (int32_t position = 0; position < int32_t(keyCodes_.size()); ++position)
            keyCodes_[size_t(position)] = GetKeyCode(position);
        zel::settings::ColorPickerScript::reset();
        zel::settings::resetExitEngineCalls();
        watchExitCalls();
    }

    void TearDown() override
    {
        EXPECT_EQ(zel::settings::ColorPickerScript::pending(), 0u) << "colour answers left unused";
        zel::settings::ColorPickerScript::reset();
        zel::settings::resetExitEngineCalls();
        for (int32_t position = 0; position < int32_t(keyCodes_.size()); ++position)
            SetKeyCode(position, keyCodes_[size_t(position)]);
        DocumentsTest::TearDown();
    }

    // The engine's state for an edition, as the start-up leaves it (advanced preferences read back).
    void edition(int32_t code)
    {
        startEdition(code);
        readAdvanced();
    }

    static void readAdvanced()
    {
        using namespace GlobalStuff;
        GetPrefAdvanced(&ctrlDefault1, &ctrlDefault7, &ctrlDefault10, &ctrlDefault91, &ctrlDefault93,
                        &styleLoudnessCorrection, &styleLoudnessVolume, &styleLoudnessVelocity, &xfChords, &harmonyPerc,
                        &midiFileType, &midiFileSubType);
    }

    // Each Exit engine call is recorded with whether MIDI input was blocked at that moment, then passed on.
    void watchExitCalls()
    {
        zel::settings::ExitEngineCalls& c = zel::settings::exitEngineCalls();
        const zel::settings::ExitEngineCalls engine = c;
        c.SetBlockMidiIn = [this, engine](int32_t block) {
            blocked_ = block != 0;
            calls_.push_back("SetBlockMidiIn(" + std::to_string(block) + ")");
            return engine.SetBlockMidiIn(block);
        };
        c.MidiPortSetMidiInOpen = [this, engine](int32_t source, int32_t open) {
            record("MidiPortSetMidiInOpen");
            return engine.MidiPortSetMidiInOpen(source, open);
        };
        c.SetPrefMidiDevices = [this, engine](int32_t a, int32_t b, int32_t m, int32_t l, int32_t s, int32_t i) {
            record("SetPrefMidiDevices");
            midiDevices_ = {a, b, m, l, s, i};
            return engine.SetPrefMidiDevices(a, b, m, l, s, i);
        };
        c.SetPrefLiveControl = [this, engine](int32_t a, int32_t b, int32_t d, int32_t e, int32_t f, int32_t g,
                                              int32_t h, int32_t i, int32_t j, int32_t k, int32_t l, int32_t m,
                                              int32_t n) {
            record("SetPrefLiveControl");
            liveControl_ = {a, b, d, e, f, g, h, i, j, k, l, m, n};
            return engine.SetPrefLiveControl(a, b, d, e, f, g, h, i, j, k, l, m, n);
        };
        c.SetPrefAdvanced = [this, engine](int32_t a, int32_t b, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                                           int32_t i, int32_t j, int32_t k, int32_t l, int32_t m) {
            record("SetPrefAdvanced");
            return engine.SetPrefAdvanced(a, b, d, e, f, g, h, i, j, k, l, m);
        };
    }

    void record(const std::string& name)
    {
        calls_.push_back(name);
        if (!blocked_) unblockedCalls_.push_back(name);
    }

    static std::vector<int32_t> engineMidiDevices()
    {
        std::vector<int32_t> v(6);
        GetPrefMidiDevices(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        return v;
    }

    static std::vector<std::string> tabCaptions(Preferences& p)
    {
        std::vector<std::string> out;
        for (int i = 0; i < p.TabPanel1.TabCount(); ++i)
            out.push_back(p.TabPanel1.Caption(i));
        return out;
    }

    bool blocked_ = false;
    std::vector<std::string> calls_;
    std::vector<std::string> unblockedCalls_; // engine preference writes made while MIDI input was not blocked
    std::vector<int32_t> midiDevices_;
    std::vector<int32_t> liveControl_;

  private:
    std::array<int32_t, 78> keyCodes_{}; // the engine's key table as the test found it
};

} // namespace settingstest
