// Loading and saving sequences as Standard MIDI Files.

#include "engine/api/ApiSupport.h"
#include "engine/play/Playback.h"
#include "engine/prefs/Preferences.h"
#include "engine/seq/SmfConvert.h"
#include "engine/smf/SmfReader.h"
#include "engine/smf/SmfWriter.h"
#include "engine/tqseq.h"

#include <cstring>
#include <limits>
#include <utility>

using namespace tq;
using namespace tq::api;

namespace {

// The file type, track layout and chord events the user chose in the preferences.
SmfSaveOptions smfSaveOptionsFromPrefs()
{
    SmfSaveOptions options;
    options.format = prefs::midiFileFormat();
    options.subType = prefs::midiFileSubType();
    options.xfChords = prefs::xfChords();
    return options;
}

std::string tracksText(int first, int last)
{
    return first == last ? "track " + std::to_string(first)
                         : "tracks " + std::to_string(first) + " to " + std::to_string(last);
}

// What the user is told of a file that ends before what it announces: where it was cut and what was kept.
std::string cutText(const smf::Cut& cut, const SequenceData& loaded, int tracksHeld)
{
    const int announced = tracksHeld + cut.missingTracks;
    if (cut.track > 0) {
        const BarNumber bar = loaded.timeMap().barOf(Ticks(cut.lastTick));
        std::string text = "The MIDI file is cut short: it ends inside track " + std::to_string(cut.track) +
                           ", which was kept up to bar " + std::to_string(bar) + "; the rest of it is missing";
        if (cut.missingTracks > 0)
            text += ", and so " + std::string(cut.missingTracks == 1 ? "is " : "are ") +
                    tracksText(tracksHeld + 1, announced) + " of the " + std::to_string(announced) +
                    " tracks it announces";
        return text + ". The song holds what the file holds up to there.";
    }
    return "The MIDI file is cut short: it announces " + std::to_string(announced) + " tracks but holds " +
           std::to_string(tracksHeld) + "; " + tracksText(tracksHeld + 1, announced) +
           (cut.missingTracks == 1 ? " is" : " are") + " missing. The song holds the tracks the file holds.";
}

} // namespace

extern "C" {

TQSEQ_API int32_t SmfLoad(int32_t seqId, const void* bytes, int32_t size)
{
    ApiCall call("SmfLoad");
    Sequence& s = store().obtain(seqId);
    // A refused file changes nothing: the sequence keeps its song, name, dirty mark and undo history.
    if (bytes == nullptr || size <= 0) {
        userError(call, "The MIDI file is empty.");
        return -1;
    }
    std::string error;
    std::vector<std::string> warnings;
    std::vector<std::size_t> programPlaces; // the conversion finds them, so the preload below need not look
    smf::Cut cut;
    std::shared_ptr<SequenceData> loaded = smfconv::load(
        static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size),
        [](std::size_t n) { return store().newEventIds(n); }, error, warnings, &programPlaces, 0, &cut);
    if (!loaded) {
        userError(call, "The MIDI file cannot be read: " + error);
        return -1;
    }
    for (const std::string& w : warnings)
        logLine(kLogInfo, "SmfLoad: " + w);
    // A file cut short is read as far as it goes; the user is told, since a save would write only that.
    if (cut.any()) {
        const std::string text = cutText(cut, *loaded, int(loaded->trackEnds.size()));
        logLine(kLogInfo, "SmfLoad: " + text);
        setMessage(text);
    }
    const bool large = loaded->size() >= kLargeSongEvents || s.snapshot()->size() >= kLargeSongEvents;
    s.setName("");
    s.reset(std::move(loaded));
    preloadSynthPrograms(s, &programPlaces);
    if (large) giveBackFreedMemory();
    return 0;
}

TQSEQ_API int32_t SmfSavePrepare(int32_t seqId, const char* /*fileName*/)
{
    ApiCall call("SmfSavePrepare");
    Sequence& s = store().obtain(seqId);
    const SmfSaveOptions options = smfSaveOptionsFromPrefs();
    std::vector<std::uint8_t> bytes = smf::write(smfconv::toFile(s.data(), options), options.format);
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        s.prepared.clear();
        userError(call, "The MIDI file would be too large to save.");
        return -1;
    }
    s.prepared = std::move(bytes);
    return static_cast<int32_t>(s.prepared.size());
}

TQSEQ_API int32_t SmfSaveGetBuffer(int32_t seqId, void* buf)
{
    ApiCall call("SmfSaveGetBuffer");
    Sequence* s = store().find(seqId);
    if (!s || s->prepared.empty()) {
        logLine(kLogError, "SmfSaveGetBuffer: no file prepared for sequence " + std::to_string(seqId));
        return -1;
    }
    if (!call.require(buf, "buffer")) return -1;
    std::memcpy(buf, s->prepared.data(), s->prepared.size());
    s->prepared.clear();
    s->setDirty(false);
    return 0;
}

} // extern "C"
