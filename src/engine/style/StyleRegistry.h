#pragma once

// The styles the engine holds, by style id, and the style editor's session state.
// Thread ownership: the program's thread (inside ApiCall).

#include "engine/style/Style.h"
#include "engine/style/Wizard.h"

#include <map>
#include <memory>
#include <vector>

namespace tq::style {

inline constexpr std::int32_t kFirstSongSlot = 10;
inline constexpr std::int32_t kLastSongSlot = 50;
inline constexpr std::int32_t kLiveSlot = 1;
inline constexpr std::int32_t kImportSlot = 99;
inline constexpr std::int32_t kMaxStyleId = 99; // style s uses sequence 100 + s
inline constexpr SeqId kTrackEditSeq = 94;

class StyleRegistry
{
  public:
    Style* find(std::int32_t id);
    Style& put(std::int32_t id, Style style);
    void erase(std::int32_t id);
    void clear();
    // The lowest free slot of 10..50, -1 when all are taken.
    std::int32_t freeSongSlot() const;
    // The style loaded for a style-reference event, else one loaded from that path; -1 when none.
    std::int32_t styleFor(SeqId seq, EventId event, const std::string& path) const;

    // Style editor session.
    std::int32_t currentPart = 1;
    std::int32_t currentStyle = 0;
    std::int32_t editorTrack = 0;
    std::int32_t editorDestChan = -1;
    std::int32_t auditionRoot = 0;
    std::int32_t auditionType = 0;
    struct Extraction
    {
        std::int32_t style = -1;
        std::int32_t part = -1;
        std::int32_t track = -1;
    } extraction;

    // Rows of the style wizard since its last WizardInit.
    std::vector<WizardRow> wizardRows;
    // The drum-note conversion table.
    DrumNoteTable drumNotes = identityDrumNotes();

    // Ids of the accompaniment last generated into each sequence.
    std::map<SeqId, std::vector<EventId>> accompaniment;
    // Ids of the harmony last generated into each sequence.
    std::map<SeqId, std::vector<EventId>> harmony;

  private:
    std::map<std::int32_t, std::unique_ptr<Style>> styles_;
};

StyleRegistry& registry();

} // namespace tq::style
