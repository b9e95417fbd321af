#include "engine/style/Harmony.h"

#include "engine/style/Transposer.h"

#include <algorithm>

namespace tq::style {

std::vector<int> harmonyTonesBelow(int pitch, int root, int type, int count)
{
    std::vector<int> out;
    if (root < 0 || count <= 0) return out;
    bool tone[12] = {};
    for (int t : chordTones(type))
        tone[((root + t) % 12 + 12) % 12] = true;
    for (int p = pitch - 1; p >= 0 && static_cast<int>(out.size()) < count; --p)
        if (tone[p % 12]) out.push_back(p);
    return out;
}

namespace {

// The notes a channel's key already plays: start ticks in order and, per place, the latest end so far, so that
// whether any of them sounds within a span is one search.
class KeyNotes
{
  public:
    void add(Ticks start, Ticks end)
    {
        starts_.push_back(start);
        ends_.push_back(ends_.empty() ? end : std::max(ends_.back(), end));
    }
    bool sounds(Ticks from, Ticks to) const
    {
        const auto it = std::lower_bound(starts_.begin(), starts_.end(), to);
        const std::size_t before = static_cast<std::size_t>(it - starts_.begin());
        return before > 0 && ends_[before - 1] > from;
    }

  private:
    std::vector<Ticks> starts_;
    std::vector<Ticks> ends_;
};

Ticks endOf(const Event& e)
{
    return e.tick + std::max<Ticks>(e.length, 1);
}

} // namespace

void generateHarmony(std::vector<Event>& out, const SequenceData& song, const std::vector<bool>& skip,
                     const HarmonyVoiceCount& voicesOf, Ticks until)
{
    const auto& ev = song.events();
    // The song's own notes on the harmony channels: a harmony note never sounds over one of the same key there
    // (two notes of one key and channel would end each other when played or saved).
    std::vector<KeyNotes> taken(static_cast<std::size_t>(kMaxHarmonyVoices) * 128);
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (!skip.empty() && skip[i]) continue;
        const Event& e = ev[i];
        if (!isNote(e.status) || e.d1 < 0 || e.d1 > 127) continue;
        const int channel = channelOf(e.status);
        if (channel < 1 || channel > kMaxHarmonyVoices) continue;
        taken[static_cast<std::size_t>(channel - 1) * 128 + static_cast<std::size_t>(e.d1)].add(e.tick, endOf(e));
    }
    int root = -1;
    int type = 0;
    int voices = 1;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (!skip.empty() && skip[i]) continue;
        const Event& e = ev[i];
        if (until >= 0 && e.tick >= until) break;
        if (e.status == status::Chord) {
            // As the accompaniment reads its chords.
            const std::optional<ChordSound> chord = chordOfEvent(e.d1, e.d2, e.d3);
            if (!chord) continue;
            root = chord->root;
            type = chord->type;
        } else if (e.status == status::MultiVoice) {
            voices = std::clamp(voicesOf(e.d1), 0, kMaxHarmonyVoices);
        } else if (e.status == status::NoteOn && e.d2 > 0 && root >= 0 && voices > 0) {
            const std::vector<int> below = harmonyTonesBelow(e.d1, root, type, voices);
            const Ticks length = until >= 0 ? std::min<Ticks>(e.length, until - e.tick) : e.length;
            const Ticks end = e.tick + std::max<Ticks>(length, 1);
            for (std::size_t k = 0; k < below.size(); ++k) {
                if (taken[k * 128 + static_cast<std::size_t>(below[k])].sounds(e.tick, end)) continue;
                Event h;
                h.tick = e.tick;
                h.status = status::NoteOn + 1 + static_cast<int>(k);
                h.d1 = below[k];
                h.d2 = std::max(1, e.d2 * 3 / 4);
                h.length = length;
                h.offVelocity = e.offVelocity;
                out.push_back(std::move(h));
            }
        }
    }
}

} // namespace tq::style
