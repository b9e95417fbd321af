// Fuzzes the song source reader of the bundle's karaoke songs (tools/songs): whatever the text, reading returns
// a song or refuses it with a SongError; a medley's parts are taken from one fixed song. A song read arranges
// into a MIDI file that the engine's reader takes back whole, with every melody note and syllable.

#include "FuzzSupport.h"

#include "../../tools/songs/SongArranger.h"
#include "../../tools/songs/SongSource.h"

#include "engine/seq/SmfConvert.h"
#include "engine/smf/SmfReader.h"

namespace {

constexpr const char* kName = "songsource_fuzz";

// Every part of a fuzzed medley: a song with two sections and a groove.
constexpr const char* kPartSource = "title Part\n"
                                    "beat kick x---\n"
                                    "section a\n"
                                    "notes | [C] r/2 C4/2 E4/2 G4/2 | [G] D4/8\n"
                                    "words do mi so re\n"
                                    "section b\n"
                                    "notes | [F] r/4 A4/4 | [C] C4/8\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    songtool::Song song;
    try {
        song = songtool::parseSong(text);
        if (!song.parts.empty())
            song = songtool::assembleMedley(song, [](const std::string&) { return std::string(kPartSource); });
    } catch (const songtool::SongError&) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes = songtool::midiFileBytes(song);
    tq::smf::File file;
    std::string error;
    if (!tq::smf::read(bytes.data(), bytes.size(), file, error))
        fuzz::failWith(kName, "the arranged song does not read back: " + error);
    tq::EventId next = tq::kFirstEventId;
    const auto loaded = tq::smfconv::fromFile(file, [&next](std::size_t n) {
        const tq::EventId first = next;
        next += static_cast<tq::EventId>(n);
        return first;
    });
    std::size_t melody = 0, lyrics = 0;
    for (const tq::Event& e : loaded->events()) {
        melody += e.status == tq::status::NoteOn;
        lyrics += e.status == tq::status::Lyric;
    }
    if (melody != song.notes.size() || lyrics != song.lyrics.size())
        fuzz::failWith(kName, "the arranged song lost melody notes or syllables");
    return 0;
}
