// The tweaker scheme and its conversion of a sequence.

#include "engine/tweak/Tweaker.h"

#include "engine/edit/BarEditsSupport.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tq::tweak {

// Rewrites a sequence's events according to a scheme of rules and SysEx filters. `convert` passes
// the events to `convertEvents`, which reads them once in order, remembers bank and program state
// per input channel, and applies at most one rule to each channel message. The result is a new
// list, committed only if something was changed or removed. Because bank and program events decide
// which instrument rule governs later messages, the events must arrive in playing order.
NoteTable defaultNotes()
{
    NoteTable t{};
    // Each pitch maps to itself because `convertEvents` assigns `newPitch` to every note its rule
    // keeps, with no value that means unchanged.
    for (std::size_t p = 0; p < t.size(); ++p)
        t[p].newPitch = static_cast<std::int32_t>(p);
    return t;
}

CtrlTable defaultCtrls()
{
    return CtrlTable{};
}

// In the selection fields -1 matches anything; in the new-value fields it leaves the event as it
// is. `lowKey` may stay above `highKey`, which turns the range check off in `convertEvents`.
RuleValues clamped(RuleValues v)
{
    auto lim = [](std::int32_t& x, std::int32_t lo, std::int32_t hi) { x = std::clamp(x, lo, hi); };
    // Kind 0 makes a rule inactive: `convertEvents` leaves it out of its live list.
    if (v.selectionKind != kByChannel && v.selectionKind != kByInstrument) v.selectionKind = 0;
    lim(v.selChannel, 0, 15);
    lim(v.selPatch, -1, 127);
    lim(v.selCtrl0, -1, 127);
    lim(v.selCtrl32, -1, 127);
    lim(v.newChannel, -1, 15);
    lim(v.newPatch, -1, 127);
    lim(v.newCtrl0, -1, 127);
    lim(v.newCtrl32, -1, 127);
    lim(v.lowKey, 0, 127);
    lim(v.highKey, 0, 127);
    if (v.outsideAction != kTransposeInto) v.outsideAction = kDeleteOutside;
    return v;
}

Scheme& scheme()
{
    // Constructed on the first call and shared by all callers, so a change made through the
    // reference is seen by everyone.
    static Scheme theScheme;
    return theScheme;
}

// Reads hex bytes separated by spaces or commas: "F0 43,1" and "F0431" differ, the first giving F0
// 43 01 and the second failing for its odd length. Blank text gives an empty list, not a failure.
std::optional<std::vector<std::uint8_t>> parseFilter(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && hex(text[end]) >= 0)
            ++end;
        const std::size_t len = end - i;
        // A run of digits must end at a separator or the end of the text, so "4G" fails. Rejecting
        // an empty run also guarantees that the loop advances.
        if (len == 0 || (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ','))
            return std::nullopt;
        if (len == 1) {
            bytes.push_back(static_cast<std::uint8_t>(hex(text[i])));
        } else {
            if (len % 2 != 0) return std::nullopt;
            for (std::size_t k = i; k < end; k += 2)
                bytes.push_back(static_cast<std::uint8_t>(hex(text[k]) * 16 + hex(text[k + 1])));
        }
        i = end;
    }
    return bytes;
}

namespace {

struct TweakChannelState
{
    // -1 until the channel has sent the controller, so a rule asking for a specific bank can't
    // match before then.
    std::int32_t ctrl0 = -1; // bank values as read, before any conversion
    std::int32_t ctrl32 = -1;
    int instrumentRule = -1;          // the rule that selected the last program on the channel
    // Indexes rather than pointers, since they stay valid when the output vector reallocates.
    std::ptrdiff_t lastCtrl0Out = -1; // places in the output of the channel's last bank events
    std::ptrdiff_t lastCtrl32Out = -1;
};

// `percent` is a change, not a factor: 64 with 50 gives 96, and 100 with 50 gives 150, limited to
// 127 in the controller case. Clamping before the cast keeps the conversion to integer in range.
std::int32_t tweakPercent(std::int32_t value, std::int32_t percent, std::int32_t lo, std::int32_t hi)
{
    const double v = std::round(double(value) * (100.0 + percent) / 100.0);
    return static_cast<std::int32_t>(std::clamp(v, double(lo), double(hi)));
}

// Transposes p by whole octaves into [lo, hi]; a range narrower than an octave takes its nearest end.
std::int32_t tweakIntoRange(std::int32_t p, std::int32_t lo, std::int32_t hi)
{
    // Adding 11 rounds the octave count up: 47 into a range from 60 needs (13 + 11) / 12 = 2
    // octaves and becomes 71.
    if (p < lo) p += 12 * ((lo - p + 11) / 12);
    if (p > hi) p -= 12 * ((p - hi + 11) / 12);
    // Matters only for narrow ranges: for 60 to 64, 58 goes up to 70, back down to 58, and ends at
    // 60.
    return std::clamp(p, lo, hi);
}

bool tweakInstrumentMatches(const RuleValues& v, std::int32_t program, const TweakChannelState& st)
{
    return (v.selPatch < 0 || v.selPatch == program) && (v.selCtrl0 < 0 || v.selCtrl0 == st.ctrl0) &&
           (v.selCtrl32 < 0 || v.selCtrl32 == st.ctrl32);
}

} // namespace

std::vector<Event> convertEvents(const Scheme& s, const std::vector<Event>& events, ConvertResult& result)
{
    std::vector<std::vector<std::uint8_t>> filters;
    for (int i = 0; i < kFilterCount; ++i) {
        auto bytes = parseFilter(s.filters[std::size_t(i)]);
        // A malformed filter is reported by its index and skipped. An empty one is dropped, since
        // as a prefix it would match every SysEx.
        if (!bytes)
            result.badFilters.push_back(i);
        else if (!bytes->empty())
            filters.push_back(std::move(*bytes));
    }
    // Keeps scheme order, which sets priority: the first matching rule wins.
    std::vector<int> live;
    for (std::size_t r = 0; r < s.rules.size(); ++r)
        if (!s.rules[r].deleted && s.rules[r].values.selectionKind != 0) live.push_back(int(r));

    std::array<TweakChannelState, 16> channels{};
    std::vector<Event> out;
    out.reserve(events.size());
    for (const Event& in : events) {
        if (in.status == status::SysEx) {
            // A filter matches as a prefix, so a SysEx longer than the filter is removed too.
            const bool filtered = std::any_of(filters.begin(), filters.end(), [&](const auto& f) {
                return in.text.size() >= f.size() &&
                       std::equal(f.begin(), f.end(), in.text.begin(),
                                  [](std::uint8_t b, char c) { return b == std::uint8_t(c); });
            });
            if (filtered)
                ++result.removed;
            else
                out.push_back(in);
            continue;
        }
        if (!isChannelStatus(in.status) || live.empty()) {
            out.push_back(in);
            continue;
        }
        const int ch = channelOf(in.status);
        const int kind = kindOf(in.status);
        TweakChannelState& st = channels[std::size_t(ch)];
        if (kind == status::Controller && in.d1 == 0)
            st.ctrl0 = in.d2;
        else if (kind == status::Controller && in.d1 == 32)
            st.ctrl32 = in.d2;
        else if (kind == status::Program) {
            // Instrument rules are chosen only at a program change, using the bank values read so
            // far; a bank event alone leaves the current choice in place.
            st.instrumentRule = -1;
            for (int r : live) {
                const RuleValues& v = s.rules[std::size_t(r)].values;
                if (v.selectionKind == kByInstrument && tweakInstrumentMatches(v, in.d1, st)) {
                    st.instrumentRule = r;
                    break;
                }
            }
        }
        const Rule* rule = nullptr;
        for (int r : live) {
            const RuleValues& v = s.rules[std::size_t(r)].values;
            if ((v.selectionKind == kByChannel && v.selChannel == ch) ||
                (v.selectionKind == kByInstrument && st.instrumentRule == r)) {
                rule = &s.rules[std::size_t(r)];
                break;
            }
        }
        Event e = in;
        bool keep = true;
        if (rule != nullptr) {
            const RuleValues& v = rule->values;
            if (kind == status::Program) {
                if (v.newPatch >= 0) e.d1 = v.newPatch;
                if (v.selectionKind == kByInstrument) {
                    // The bank events that made the instrument belong to it.
                    auto setBank = [&](std::ptrdiff_t place, std::int32_t value) {
                        // These bank events were already output before the program revealed the
                        // instrument, so they are patched in place. `st.ctrl0` and `st.ctrl32`
                        // keep the input values for later matching.
                        if (value < 0 || place < 0 || out[std::size_t(place)].d2 == value) return;
                        out[std::size_t(place)].d2 = value;
                        ++result.changed;
                    };
                    setBank(st.lastCtrl0Out, v.newCtrl0);
                    setBank(st.lastCtrl32Out, v.newCtrl32);
                }
            } else if (kind == status::Controller && e.d1 >= 0 && e.d1 <= 127) {
                const CtrlEntry& c = rule->ctrls[std::size_t(e.d1)];
                if (c.remove == 1)
                    keep = false;
                else if (c.valueIncrease != 0)
                    e.d2 = tweakPercent(e.d2, c.valueIncrease, 0, 127);
                // A fixed bank value overrides the percentage change, but doesn't bring back a
                // removed event.
                if (e.d1 == 0 && v.newCtrl0 >= 0) e.d2 = v.newCtrl0;
                if (e.d1 == 32 && v.newCtrl32 >= 0) e.d2 = v.newCtrl32;
            } else if ((kind == status::NoteOn || kind == status::NoteOff || kind == status::KeyAftertouch) &&
                       e.d1 >= 0 && e.d1 <= 127) {
                // Note-offs and key aftertouch take the same pitch mapping and range check as
                // note-ons, so they still meet their note.
                const NoteEntry& n = rule->notes[std::size_t(e.d1)];
                if (n.remove == 1) {
                    keep = false;
                } else {
                    e.d1 = n.newPitch;
                    if (kind == status::NoteOn && n.velocityIncrease != 0)
                        e.d2 = tweakPercent(e.d2, n.velocityIncrease, 1, 127);
                    // Tests the pitch after remapping, not the one read.
                    if (v.lowKey <= v.highKey && (e.d1 < v.lowKey || e.d1 > v.highKey)) {
                        if (v.outsideAction == kTransposeInto)
                            e.d1 = tweakIntoRange(e.d1, v.lowKey, v.highKey);
                        else
                            keep = false;
                    }
                }
            }
            // Only the output moves; state is still tracked under the input channel.
            if (keep && v.newChannel >= 0) e.status = kind + v.newChannel;
        }
        if (!keep) {
            ++result.removed;
            continue;
        }
        if (!e.sameContent(in)) ++result.changed;
        out.push_back(std::move(e));
        if (kind == status::Controller && in.d1 == 0)
            st.lastCtrl0Out = std::ptrdiff_t(out.size()) - 1;
        else if (kind == status::Controller && in.d1 == 32)
            st.lastCtrl32Out = std::ptrdiff_t(out.size()) - 1;
    }
    return out;
}

ConvertResult convert(const Scheme& s, Sequence& seq)
{
    ConvertResult result;
    std::vector<Event> out = convertEvents(s, seq.peek().events(), result);
    // A conversion without effect leaves the sequence untouched, even when bad filters are
    // reported.
    if (result.changed > 0 || result.removed > 0) edit::detail::commitEvents(seq, "Tweak", std::move(out), true);
    return result;
}

} // namespace tq::tweak
