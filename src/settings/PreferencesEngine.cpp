/*
 * Keeps one process-wide table of callable engine functions, built on first use from the engine's
 * global functions; callers can replace entries through the returned reference, and a reset
 * assigns a fresh table over them.
 */
#include "settings/PreferencesEngine.h"

#include "engine/tqseq.h"

namespace zel::settings {

namespace {

ExitEngineCalls engineOwn()
{
    ExitEngineCalls c;
    c.SetBlockMidiIn = ::SetBlockMidiIn;
    c.MidiPortSetMidiInOpen = ::MidiPortSetMidiInOpen;
    c.SetPrefMidiDevices = ::SetPrefMidiDevices;
    c.SetPrefLiveControl = ::SetPrefLiveControl;
    c.SetPrefAdvanced = ::SetPrefAdvanced;
    return c;
}

} // namespace

ExitEngineCalls& exitEngineCalls()
{
    static ExitEngineCalls calls = engineOwn();
    return calls;
}

void resetExitEngineCalls()
{
    exitEngineCalls() = engineOwn();
}

} // namespace zel::settings
