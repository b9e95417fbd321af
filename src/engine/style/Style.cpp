/*
 * Answers where a style's parts lie in its sequence and supplies names and default settings. Bar
 * positions are summed from the variation lengths on each call, so they follow edits to the list
 * without any stored offsets.
 */
#include "engine/style/Style.h"

namespace tq::style {

std::int32_t Style::offsetOf(std::size_t k) const
{
    // Starts at 1 for the control bar. With variations of 4 and 2 bars, offsetOf(1) is 1,
    // offsetOf(2) is 5 and totalBars, which asks for one past the last, is 7.
    std::int32_t offset = 1;
    for (std::size_t i = 0; i + 1 < k && i < variations.size(); ++i)
        offset += variations[i].bars;
    return offset;
}

std::int32_t Style::totalBars() const
{
    return offsetOf(variations.size() + 1);
}

TrackTable* Style::part(std::int32_t p)
{
    if (p == 0) return &control;
    if (p < 0 || static_cast<std::size_t>(p) > variations.size()) return nullptr;
    return &variations[static_cast<std::size_t>(p - 1)].tracks;
}

const TrackTable* Style::part(std::int32_t p) const
{
    // Casting const away lets both overloads share one range check; the lookup itself writes
    // nothing.
    return const_cast<Style*>(this)->part(p);
}

TrackSettings defaultTrack(int track)
{
    static const char* kNames[kTracks] = {"Track 1", "Track 2", "Track 3", "Track 4", "Track 5", "Track 6",
                                          "Track 7", "Track 8", "SubRhy",  "Rhythm",  "Bass",    "Chord1",
                                          "Chord2",  "Pad",     "Phrase1", "Phrase2"};
    TrackSettings s;
    s.destChan = track;
    s.name = kNames[track & 15];
    if (track == 8 || track == 9) {
        s.drum = 1;
        s.ntr = NtrRootFixed;
        s.ntt = NttBypass;
    } else if (track == 10) {
        s.ntt = NttBass;
        s.bassOn = true;
        s.noteLowLimit = 28;
        s.highKey = 8;
        s.retrigger = RtrPitchShiftToRoot;
    } else if (track >= 11 && track <= 13) {
        s.ntr = NtrRootFixed;
        s.ntt = NttChord;
    }
    return s;
}

std::string kindOf(const std::string& name)
{
    const std::size_t blank = name.find_last_of(' ');
    if (blank == std::string::npos || blank == 0) return name;
    const std::string tail = name.substr(blank + 1);
    // A level is one or two letters A to D: "Fill In BB" gives "Fill In", while "Main E" stays
    // whole.
    bool letters = !tail.empty() && tail.size() <= 2;
    for (char c : tail)
        letters = letters && c >= 'A' && c <= 'D';
    return letters ? name.substr(0, blank) : name;
}

char levelOf(const std::string& name)
{
    const std::string kind = kindOf(name);
    // When kindOf cut nothing off, the index would lie past the end, hence 0.
    return kind.size() + 1 < name.size() ? name[kind.size() + 1] : 0;
}

} // namespace tq::style
