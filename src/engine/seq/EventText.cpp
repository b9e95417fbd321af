/*
 * Translates between the numbers and bytes stored in an event and the text a user sees and types.
 * The value1Text and value2Text functions choose a format by the event's kind, and setValue1 and
 * setValue2 read the same formats back, clamping numbers to the ranges given by value1Range and
 * value2Range. These kind decisions are spread over several functions, so a change to how one kind
 * is handled must be made in each of them. The tempo is stored in microseconds per quarter note
 * but shown, typed and limited in beats per minute.
 */
#include "engine/seq/EventText.h"

#include "engine/names/Chords.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tq {

namespace {

struct KindName
{
    int kind;
    const char* name;
};

// Kinds missing here, such as a lone note-off, have no name. Channel messages are listed by their
// bare kind, the status with channel 0.
constexpr KindName kNames[] = {
    {status::NoteOn, "Note"},
    {status::KeyAftertouch, "Key Aftertouch"},
    {status::Controller, "Controller"},
    {status::Program, "Patch"},
    {status::ChannelAftertouch, "Channel AfterTouch"},
    {status::PitchWheel, "Pitch Wheel"},
    {status::Text, "Text"},
    {status::Copyright, "Copyright"},
    {status::Lyric, "Lyrics"},
    {status::Marker, "Marker"},
    {status::Tempo, "Tempo"},
    {status::TimeSignature, "Timesignature"},
    {status::SysEx, "System Exclusive"},
    {status::Chord, "Chord"},
    {status::Style, "Style"},
    {status::StylePart, "Style Variation"},
    {status::MultiVoice, "Multi Voice"},
    {status::Melody, "Melody"},
    {status::NoteGenerator, "Note Generator"},
};

std::string decimal(std::int64_t v)
{
    return std::to_string(v);
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Kinds whose d1 is typed and stored as the same number. The tempo is left out because its number
// is converted on the way.
bool numericValue1(int status)
{
    return isChannelStatus(status) || status == status::MultiVoice || status == status::Highlight;
}

} // namespace

std::string chordText(int root, int type, int bass)
{
    if (root < 0 || root > 11) return "";
    return names::chordName(root, type, bass == root ? -1 : bass); // a bass on the root is the plain chord
}

std::string kindName(int s)
{
    // Dropping the channel first lets one entry serve all sixteen: status 147 becomes 144, "Note".
    const int k = kindOf(s);
    for (const KindName& n : kNames)
        if (n.kind == k) return n.name;
    return "";
}

int kindForName(std::string_view name)
{
    // Blanks around the name are ignored, but upper and lower case must match the table.
    name = trim(name);
    for (const KindName& n : kNames)
        if (name == n.name) return n.kind;
    return 0;
}

std::string hexText(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        // Where char is signed, a byte such as F0 would be negative and give a negative index into
        // the digits.
        const unsigned char c = static_cast<unsigned char>(ch);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
        out += ' ';
    }
    return out;
}

bool parseHex(std::string_view text, std::string& bytes)
{
    std::string out;
    // Holds the first digit of a pair until the second arrives, -1 in between. For "7E" it is 7,
    // and the second digit makes 7 * 16 + 14 = 126.
    int high = -1;
    for (char ch : text) {
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')
            continue; // blanks only separate; digits pair up over them
        else
            return false;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0) return false; // an odd number of digits
    // The result is handed over only here, so a failed parse leaves the caller's bytes untouched.
    // Empty or blank text succeeds with no bytes.
    bytes = std::move(out);
    return true;
}

bool parseInt(std::string_view text, std::int32_t& value)
{
    text = trim(text);
    // from_chars does not accept a leading plus sign, so it is removed beforehand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    // Reading into 64 bits lets a number too large for 32 bits be clamped: "3000000000" gives
    // 2147483647. One that exceeds 64 bits as well is refused.
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up, so "12a" is refused.
    if (ec != std::errc() || p != text.data() + text.size()) return false;
    value = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    return true;
}

std::int32_t bpmFromUs(std::int32_t us)
{
    if (us <= 0) return 120;
    // Adding half the divisor rounds to the nearest beat: 500001 microseconds gives 120, where
    // plain division would give 119.
    return static_cast<std::int32_t>((60000000LL + us / 2) / us);
}

std::int32_t usFromBpm(std::int32_t bpm)
{
    // The limits match value1Range for the tempo and keep the divisor above zero. They give
    // 15000000 microseconds at 4 beats and 60000 at 1000.
    bpm = std::clamp(bpm, 4, 1000);
    return static_cast<std::int32_t>(60000000LL / bpm);
}

bool value1Range(int s, ValueRange& r)
{
    switch (kindOf(s)) {
    case status::PitchWheel:
        r = {-8192, 8191};
        return true;
    case status::MultiVoice:
        r = {-1, 499};
        return true;
    case status::Tempo:
        // In beats per minute, unlike d1 itself.
        r = {4, 1000};
        return true;
    case status::Highlight:
        r = {0, 1000000};
        return true;
    default:
        if (isChannelStatus(s)) {
            r = {0, 127};
            return true;
        }
        return false;
    }
}

bool value2Range(int s, ValueRange& r)
{
    switch (kindOf(s)) {
    case status::NoteOn:
        // Starts at 1 because a MIDI note-on with velocity 0 means note-off.
        r = {1, 127};
        return true;
    case status::NoteOff:
    case status::KeyAftertouch:
    case status::Controller:
        r = {0, 127};
        return true;
    case status::Highlight:
        r = {1, 1000000};
        return true;
    default:
        return false;
    }
}

std::string value1Text(const Event& e)
{
    const int k = kindOf(e.status);
    // Must precede the text fallback below, since a multi voice event also counts as an engine
    // kind and would otherwise show its text.
    if (isChannelStatus(e.status) || k == status::MultiVoice) return decimal(e.d1);
    switch (k) {
    case status::SysEx:
        return hexText(e.text);
    case status::Chord:
        return chordText(e.d1, e.d2, e.d3);
    case status::Tempo:
        return decimal(bpmFromUs(e.d1));
    case status::TimeSignature:
        return decimal(e.d1) + "/" + decimal(e.d2);
    case status::Highlight:
        return decimal(e.d1);
    default:
        break;
    }
    if (isTextMeta(k) || isEngineKind(k)) return e.text;
    return hexText(e.text); // other meta events: their payload
}

std::string value2Text(const Event& e)
{
    const int k = kindOf(e.status);
    // These channel messages carry a single data value, so value2Range has no range for them
    // either.
    if (k == status::Program || k == status::ChannelAftertouch || k == status::PitchWheel) return "";
    if (isChannelStatus(e.status) || k == status::Highlight) return decimal(e.d2);
    return "";
}

// Each branch parses into locals and writes to the event only once the text is accepted, which
// keeps the event unchanged on failure.
bool setValue1(Event& e, std::string_view text, std::string& error)
{
    const int k = kindOf(e.status);
    ValueRange r{};
    if (numericValue1(e.status) || k == status::Tempo) {
        std::int32_t v = 0;
        if (!parseInt(text, v)) {
            error = "\"" + std::string(text) + "\" is not a number";
            return false;
        }
        // The result is not checked, so each kind let in above needs a range there; without one r
        // stays 0..0 and any number would be clamped to 0.
        value1Range(e.status, r);
        v = std::clamp(v, r.min, r.max);
        if (k == status::Tempo)
            e.d1 = usFromBpm(v);
        else
            e.d1 = v;
        return true;
    }
    switch (k) {
    case status::SysEx: {
        std::string bytes;
        // Unlike the payload of other meta events at the end, a system exclusive message may not
        // be empty.
        if (!parseHex(text, bytes) || bytes.empty()) {
            error = "\"" + std::string(text) + "\" is no list of hexadecimal bytes";
            return false;
        }
        e.text = std::move(bytes);
        return true;
    }
    case status::Chord: {
        // This branch cannot fail: unknown text stores root -1, type 0 and bass -1.
        const names::Chord c = names::parseChord(text); // a text that names no chord reads back as ""
        e.d1 = c.root < 0 ? -1 : c.root;
        e.d2 = c.root < 0 ? 0 : c.type;
        e.d3 = c.root < 0 ? -1 : c.bass;
        return true;
    }
    case status::TimeSignature: {
        const std::string t(trim(text));
        const std::size_t slash = t.find('/');
        std::int32_t num = 0, den = 0;
        // Because parseInt trims each side, "6 / 8" is accepted too and stores 6 and 8. The
        // denominator must be a power of two up to 32; d3 and offVelocity keep their values.
        if (slash == std::string::npos || !parseInt(std::string_view(t).substr(0, slash), num) ||
            !parseInt(std::string_view(t).substr(slash + 1), den) || num < 1 || num > 32 ||
            !(den == 1 || den == 2 || den == 4 || den == 8 || den == 16 || den == 32)) {
            error = "\"" + t + "\" is no time signature such as 3/4";
            return false;
        }
        e.d1 = num;
        e.d2 = den;
        return true;
    }
    default:
        break;
    }
    if (isTextMeta(k) || isEngineKind(k)) {
        // Stored exactly as typed, blanks included.
        e.text = std::string(text);
        return true;
    }
    std::string bytes;
    if (!parseHex(text, bytes)) {
        error = "\"" + std::string(text) + "\" is no list of hexadecimal bytes";
        return false;
    }
    e.text = std::move(bytes);
    return true;
}

bool setValue2(Event& e, std::string_view text, std::string& error)
{
    ValueRange r{};
    // Kinds without a second value are refused here, the same ones for which value2Text gives "".
    if (!value2Range(e.status, r)) {
        error = "this event has no second value";
        return false;
    }
    std::int32_t v = 0;
    if (!parseInt(text, v)) {
        error = "\"" + std::string(text) + "\" is not a number";
        return false;
    }
    e.d2 = std::clamp(v, r.min, r.max);
    return true;
}

// Resets the values, text and status but leaves id, tick, serial and track alone, so an event
// already placed in a sequence keeps its place.
void makeDefault(Event& e, int kind, int channel, std::int32_t division)
{
    // A channel above 15 would spill into the next kind: 144 + 16 is 160, key aftertouch.
    channel = std::clamp(channel, 0, 15);
    e.d1 = e.d2 = e.d3 = 0;
    e.length = 0;
    e.offVelocity = 0;
    e.text.clear();
    if (kind >= 128 && kind <= 239)
        e.status = kind - kind % 16 + channel;
    else
        e.status = kind;
    switch (kindOf(e.status)) {
    case status::NoteOn:
        e.d1 = 60;
        e.d2 = 100;
        // The default note lasts one division, and at least one tick if the division is zero or
        // negative.
        e.length = std::max(1, division);
        break;
    case status::NoteOff:
        e.d1 = 60;
        break;
    case status::KeyAftertouch:
        e.d1 = 60;
        e.d2 = 64;
        break;
    case status::Controller:
        e.d1 = 7;
        e.d2 = 100;
        break;
    case status::ChannelAftertouch:
        e.d1 = 64;
        break;
    case status::Tempo:
        e.d1 = kDefaultTempoUs;
        break;
    case status::TimeSignature:
        e.d1 = 4;
        e.d2 = 4;
        e.d3 = 24;
        e.offVelocity = 8;
        break;
    case status::SysEx:
        // Just the opening and closing bytes, since a system exclusive event holds its whole
        // message.
        e.text = std::string("\xF0\xF7", 2);
        break;
    case status::Chord:
        // With d1 and d2 left at 0 this is a plain C major; bass 0 would mean the note C, so
        // "none" has to be set.
        e.d3 = -1;
        break;
    case status::MultiVoice:
        e.d1 = -1;
        break;
    case status::Highlight:
        // The lowest length value2Range allows for a highlight.
        e.d2 = 1;
        break;
    default:
        break;
    }
}

} // namespace tq
