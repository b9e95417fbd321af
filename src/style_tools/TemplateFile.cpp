/*
 * Turns a style-wizard template into its file bytes and back, working on memory alone. Encoding
 * checks the path length and the record values before it builds a byte, and decoding checks the
 * size before it reads a record. Both fill a local object and move it to the caller's at the end,
 * so a refusal leaves the caller's data as it was. The two directions walk the fields in the same
 * order; a change to one must be mirrored in the other.
 */
#include "style_tools/TemplateFile.h"

namespace zel::tmpl {

namespace {

bool tmplFits16(int32_t v)
{
    return v >= -32768 && v <= 32767;
}

// The cast keeps the low 16 bits, so values must pass tmplFits16 first. The low byte goes out
// first: -2 becomes FE FF.
void tmplPut16(std::vector<std::uint8_t>& out, int32_t v)
{
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// The cast to int16_t brings the sign back: FE FF joins to 65534 and is returned as -2.
int32_t tmplGet16(const std::uint8_t* p)
{
    return static_cast<int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

const char* const kTmplFieldNames[6] = {"From", "Length", "Transposition", "Effect", "Velocity", "Repeats"};

} // namespace

bool encodeTemplate(const TemplateData& data, std::vector<std::uint8_t>& out, std::string& error)
{
    if (data.midiFile.size() > 32767) {
        error = "The MIDI file's path is too long for a template.";
        return false;
    }
    for (std::size_t r = 0; r < kRows; ++r) {
        const CTemplatePart& p = data.parts[r];
        const int32_t fields[6] = {p.From, p.Length, p.Transposition, p.Effect, p.Velocity, p.Repeats};
        for (int f = 0; f < 6; ++f)
            if (!tmplFits16(fields[f])) {
                error = "Row " + std::to_string(r + 1) + ": " + kTmplFieldNames[f] + " " + std::to_string(fields[f]) +
                        " does not fit in a template.";
                return false;
            }
        for (std::size_t c = 0; c < 16; ++c)
            if (!tmplFits16(p.DestChan[c])) {
                error = "Row " + std::to_string(r + 1) + ": channel " + std::to_string(c + 1) + " value " +
                        std::to_string(p.DestChan[c]) + " does not fit in a template.";
                return false;
            }
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kFixedBytes + data.midiFile.size());
    tmplPut16(bytes, static_cast<int32_t>(data.midiFile.size()));
    bytes.insert(bytes.end(), data.midiFile.begin(), data.midiFile.end());
    for (const CTemplatePart& p : data.parts) {
        for (int32_t v : {p.From, p.Length, p.Transposition, p.Effect, p.Velocity, p.Repeats})
            tmplPut16(bytes, v);
        for (std::size_t c = 0; c < 16; ++c)
            tmplPut16(bytes, p.DestChan[c]);
    }
    out = std::move(bytes);
    return true;
}

bool decodeTemplate(const std::uint8_t* bytes, std::size_t size, TemplateData& out, std::string& error)
{
    // An empty path still needs 706 bytes, so passing this test also means the two length bytes
    // can be read.
    if (size < kFixedBytes || !bytes) {
        error = "The template file is too short (" + std::to_string(size) + " bytes).";
        return false;
    }
    const int32_t length = tmplGet16(bytes);
    // The sign is tested first because the cast to size_t would turn -1 into a huge number.
    if (length < 0 || size != kFixedBytes + static_cast<std::size_t>(length)) {
        error = "The template file is damaged: its path length " + std::to_string(length) +
                " does not match its size of " + std::to_string(size) + " bytes.";
        return false;
    }
    TemplateData d;
    d.midiFile.assign(reinterpret_cast<const char*>(bytes + 2), static_cast<std::size_t>(length));
    const std::uint8_t* p = bytes + 2 + length;
    for (CTemplatePart& t : d.parts) {
        t.From = tmplGet16(p);
        t.Length = tmplGet16(p + 2);
        t.Transposition = tmplGet16(p + 4);
        t.Effect = tmplGet16(p + 6);
        t.Velocity = tmplGet16(p + 8);
        t.Repeats = tmplGet16(p + 10);
        // Six fields fill bytes 0 to 11, so channel 15 sits at offset 42 and ends the 44-byte
        // record.
        for (std::size_t c = 0; c < 16; ++c)
            t.DestChan[c] = tmplGet16(p + 12 + 2 * c);
        p += kRecordBytes;
    }
    out = std::move(d);
    return true;
}

} // namespace zel::tmpl
