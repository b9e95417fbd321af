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

void generateHarmony(std::vector<Event>& out, const SequenceData& song, const std::vector<bool>& skip,
                     const HarmonyVoiceCount& voicesOf)
{
    int root = -1;
    int type = 0;
    int voices = 1;
    const auto& ev = song.events();
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (!skip.empty() && skip[i]) continue;
        const Event& e = ev[i];
        if (e.status == status::Chord) {
            root = e.d1;
            type = e.d2;
        } else if (e.status == status::MultiVoice) {
            voices = std::clamp(voicesOf(e.d1), 0, kMaxHarmonyVoices);
        } else if (e.status == status::NoteOn && e.d2 > 0 && root >= 0 && voices > 0) {
            const std::vector<int> below = harmonyTonesBelow(e.d1, root, type, voices);
            for (std::size_t k = 0; k < below.size(); ++k) {
                Event h;
                h.tick = e.tick;
                h.status = status::NoteOn + 1 + static_cast<int>(k);
                h.d1 = below[k];
                h.d2 = std::max(1, e.d2 * 3 / 4);
                h.length = e.length;
                h.offVelocity = e.offVelocity;
                out.push_back(std::move(h));
            }
        }
    }
}

} // namespace tq::style
