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
    std::shared_ptr<SequenceData> loaded = smfconv::load(
        static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size),
        [](std::size_t n) { return store().newEventIds(n); }, error, warnings, &programPlaces);
    if (!loaded) {
        userError(call, "The MIDI file cannot be read: " + error);
        return -1;
    }
    for (const std::string& w : warnings)
        logLine(kLogInfo, "SmfLoad: " + w);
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
