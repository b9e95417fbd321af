// The tweaker's file images: note tables, controller tables and whole schemes.
//
// Every image: four letters, a 32-bit version (1), the payload's length, the payload, and a 32-bit FNV-1a
// checksum of the payload; numbers little-endian. Payloads:
//   note table: 128 × (remove 0/1, new pitch 0..127, velocity increase -99..99 as a signed byte)
//   controller table: 128 × (remove 0/1, value increase -99..99 as a signed byte)
//   scheme: the five filters and the comment (each a 32-bit length and its bytes), the rule count, then per rule
//   its twelve values as signed 32-bit numbers, its note table and its controller table.

#include "engine/tweak/Tweaker.h"

#include <algorithm>
#include <cstring>

namespace tq::tweak {

namespace {

constexpr std::uint32_t kTweakFileVersion = 1;
// Longest string that text() accepts, 1,048,576 bytes; a greater stored length marks the payload
// as damaged.
constexpr std::size_t kTweakMaxText = 1 << 20;
constexpr std::uint32_t kTweakMaxRules = 100000;

// The xor must come before the multiplication, and the product wraps modulo 2^32 as unsigned
// arithmetic does; changing either would make existing images fail their check. An empty payload
// gives the starting value itself.
std::uint32_t tweakChecksum(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// Appends values to a growing byte list without checking ranges, so callers limit values before
// they write them.
class TweakWriter
{
  public:
    void u8(std::uint8_t v) { bytes.push_back(v); }
    // Going through int8_t keeps the two's complement byte: -99 is stored as 0x9D, and
    // TweakReader::i8() turns it back into -99.
    void i8(std::int32_t v) { bytes.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(v))); }
    void u32(std::uint32_t v)
    {
        // Shifting puts the low byte first whatever the machine's own byte order: 0x180 becomes 80
        // 01 00 00.
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void text(const std::string& t)
    {
        u32(static_cast<std::uint32_t>(t.size()));
        bytes.insert(bytes.end(), t.begin(), t.end());
    }
    std::vector<std::uint8_t> bytes;
};

// Reads a payload; every read checks the bytes left, and a failed read makes every later one fail.
class TweakReader
{
  public:
    // Keeps the pointer and copies nothing, so the bytes must outlive the reader.
    TweakReader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    // True only when no read failed and no byte is left over; the decoders use it as their final
    // verdict.
    bool atEnd() const { return ok_ && at_ == n_; }
    std::int32_t u8()
    {
        // A failed read gives 0 without moving on. Since 0 is often a valid value, callers must
        // look at ok() or atEnd() before using results.
        if (!need(1)) return 0;
        return p_[at_++];
    }
    std::int32_t i8()
    {
        if (!need(1)) return 0;
        return static_cast<std::int8_t>(p_[at_++]);
    }
    std::uint32_t u32()
    {
        if (!need(4)) return 0;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= std::uint32_t(p_[at_ + std::size_t(k)]) << (8 * k);
        at_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::string text()
    {
        const std::uint32_t len = u32();
        // Both checks come before the string is built, so a damaged length neither reads past the
        // payload nor causes a huge allocation. The comma expression marks the failure, then
        // returns an empty string.
        if (len > kTweakMaxText || !need(len)) return fail(), std::string();
        std::string t(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
        return t;
    }
    // Marks the payload as damaged unless lo <= v <= hi; gives v.
    std::int32_t in(std::int32_t v, std::int32_t lo, std::int32_t hi)
    {
        // An out-of-range value is returned unchanged, not limited; only the failure mark tells
        // the caller to discard it.
        if (v < lo || v > hi) fail();
        return v;
    }
    void fail() { ok_ = false; }

  private:
    bool need(std::size_t k)
    {
        // at_ never passes n_, so the subtraction cannot wrap, whereas at_ + k could for a large
        // k.
        if (!ok_ || n_ - at_ < k) ok_ = false;
        return ok_;
    }
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Adds 16 bytes around the payload: letters at 0, version at 4, length at 8, payload at 12,
// checksum after it. magic must hold at least four characters.
std::vector<std::uint8_t> tweakImage(const char* magic, const std::vector<std::uint8_t>& payload)
{
    TweakWriter w;
    for (int k = 0; k < 4; ++k)
        w.u8(static_cast<std::uint8_t>(magic[k]));
    w.u32(kTweakFileVersion);
    w.u32(static_cast<std::uint32_t>(payload.size()));
    w.bytes.insert(w.bytes.end(), payload.begin(), payload.end());
    w.u32(tweakChecksum(payload.data(), payload.size()));
    // bytes is a member of a local object, so without std::move it would be copied.
    return std::move(w.bytes);
}

// The payload of a whole, undamaged image of this kind, or none.
std::optional<TweakReader> tweakPayload(const char* magic, const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHead = 12, kTail = 4;
    // The size test runs before memcmp and also guarantees that the twelve head bytes can be read.
    if (data == nullptr || size < kHead + kTail || std::memcmp(data, magic, 4) != 0) return std::nullopt;
    TweakReader head(data + 4, 8);
    if (head.u32() != kTweakFileVersion) return std::nullopt;
    const std::uint32_t len = head.u32();
    // The size test above keeps this subtraction from wrapping. The length may be smaller than the
    // space available: with size 30, a length of 10 passes and the last four bytes are ignored.
    if (len > size - kHead - kTail) return std::nullopt;
    TweakReader sum(data + kHead + len, kTail);
    if (sum.u32() != tweakChecksum(data + kHead, len)) return std::nullopt;
    return TweakReader(data + kHead, len);
}

// Writes three bytes per pitch, 384 in all. Values are limited here so that the range checks in
// takeNotes() accept them; a remove other than 1 is stored as 0.
void putNotes(TweakWriter& w, const NoteTable& t)
{
    for (const NoteEntry& e : t) {
        w.u8(e.remove == 1 ? 1 : 0);
        w.u8(static_cast<std::uint8_t>(std::clamp(e.newPitch, 0, 127)));
        w.i8(std::clamp(e.velocityIncrease, -99, 99));
    }
}

void putCtrls(TweakWriter& w, const CtrlTable& t)
{
    for (const CtrlEntry& e : t) {
        w.u8(e.remove == 1 ? 1 : 0);
        w.i8(std::clamp(e.valueIncrease, -99, 99));
    }
}

// Reads the fields in the order putNotes() wrote them. The loop runs on after damage, so the table
// means something only if the reader is still ok afterwards.
NoteTable takeNotes(TweakReader& r)
{
    NoteTable t{};
    for (NoteEntry& e : t) {
        e.remove = r.in(r.u8(), 0, 1);
        e.newPitch = r.in(r.u8(), 0, 127);
        e.velocityIncrease = r.in(r.i8(), -99, 99);
    }
    return t;
}

CtrlTable takeCtrls(TweakReader& r)
{
    CtrlTable t{};
    for (CtrlEntry& e : t) {
        e.remove = r.in(r.u8(), 0, 1);
        e.valueIncrease = r.in(r.i8(), -99, 99);
    }
    return t;
}

} // namespace

std::vector<std::uint8_t> wrapImage(const char* magic, const std::vector<std::uint8_t>& payload)
{
    return tweakImage(magic, payload);
}

std::optional<std::pair<const std::uint8_t*, std::size_t>> imagePayload(const char* magic, const std::uint8_t* data,
                                                                        std::size_t size)
{
    // Length and checksum are verified first, which makes the direct reading of bytes 8 to 11
    // below valid. The returned pointer leads into data, so it lasts no longer than the caller's
    // buffer.
    if (!tweakPayload(magic, data, size)) return std::nullopt;
    constexpr std::size_t kHead = 12;
    std::uint32_t len = 0;
    for (int k = 0; k < 4; ++k)
        len |= std::uint32_t(data[8 + k]) << (8 * k);
    return std::make_pair(data + kHead, std::size_t(len));
}

std::vector<std::uint8_t> encodeNotes(const NoteTable& t)
{
    TweakWriter w;
    putNotes(w, t);
    return tweakImage("TWNT", w.bytes);
}

std::vector<std::uint8_t> encodeCtrls(const CtrlTable& t)
{
    TweakWriter w;
    putCtrls(w, t);
    return tweakImage("TWCT", w.bytes);
}

std::vector<std::uint8_t> encodeScheme(const Scheme& s)
{
    TweakWriter w;
    for (const std::string& f : s.filters)
        w.text(f);
    w.text(s.comment);
    // The count precedes the rules in the payload, so it is taken in a pass of its own. Leaving
    // out deleted rules closes the gaps: if rule 1 of 0, 1, 2 is deleted, rule 2 is read back as
    // rule 1.
    std::uint32_t count = 0;
    for (const Rule& r : s.rules)
        count += r.deleted ? 0 : 1;
    w.u32(count);
    for (const Rule& r : s.rules) {
        if (r.deleted) continue;
        const RuleValues v = clamped(r.values);
        // This order is the file format; decodeScheme() reads the twelve values in the same
        // sequence.
        for (std::int32_t x : {v.selectionKind, v.selChannel, v.selPatch, v.selCtrl0, v.selCtrl32, v.newChannel,
                               v.newPatch, v.newCtrl0, v.newCtrl32, v.lowKey, v.highKey, v.outsideAction})
            w.i32(x);
        putNotes(w, r.notes);
        putCtrls(w, r.ctrls);
    }
    return tweakImage("TWSC", w.bytes);
}

std::optional<NoteTable> decodeNotes(const std::uint8_t* data, std::size_t size)
{
    auto r = tweakPayload("TWNT", data, size);
    if (!r) return std::nullopt;
    NoteTable t = takeNotes(*r);
    return r->atEnd() ? std::optional<NoteTable>(t) : std::nullopt;
}

std::optional<CtrlTable> decodeCtrls(const std::uint8_t* data, std::size_t size)
{
    auto r = tweakPayload("TWCT", data, size);
    if (!r) return std::nullopt;
    CtrlTable t = takeCtrls(*r);
    return r->atEnd() ? std::optional<CtrlTable>(t) : std::nullopt;
}

std::optional<Scheme> decodeScheme(const std::uint8_t* data, std::size_t size)
{
    auto r = tweakPayload("TWSC", data, size);
    if (!r) return std::nullopt;
    Scheme s;
    for (std::string& f : s.filters)
        f = r->text();
    s.comment = r->text();
    const std::uint32_t count = r->u32();
    // Each rule takes 48 + 384 + 256 bytes: a count beyond what the payload holds is damage.
    if (!r->ok() || count > kTweakMaxRules) return std::nullopt;
    // Testing ok() each time ends the loop at the first damaged rule, however large the count
    // claims to be.
    for (std::uint32_t i = 0; i < count && r->ok(); ++i) {
        Rule rule;
        RuleValues& v = rule.values;
        v.selectionKind = r->in(r->i32(), 0, 2);
        v.selChannel = r->in(r->i32(), 0, 15);
        for (std::int32_t* x : {&v.selPatch, &v.selCtrl0, &v.selCtrl32})
            *x = r->in(r->i32(), -1, 127);
        v.newChannel = r->in(r->i32(), -1, 15);
        for (std::int32_t* x : {&v.newPatch, &v.newCtrl0, &v.newCtrl32})
            *x = r->in(r->i32(), -1, 127);
        v.lowKey = r->in(r->i32(), 0, 127);
        v.highKey = r->in(r->i32(), 0, 127);
        v.outsideAction = r->in(r->i32(), 1, 2);
        rule.notes = takeNotes(*r);
        rule.ctrls = takeCtrls(*r);
        // A rule joins the scheme only if all its 688 bytes were read and in range; its deleted
        // flag keeps the default false.
        if (r->ok()) s.rules.push_back(std::move(rule));
    }
    // Leftover bytes refuse the scheme just as damage does, and the rules gathered so far are
    // dropped with it.
    if (!r->atEnd()) return std::nullopt;
    return s;
}

} // namespace tq::tweak
