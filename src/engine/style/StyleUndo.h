#pragma once

// Undo of style edits: each undo step of a style's sequence that changes the style's settings (variations,
// track settings) keeps the settings from before it, and SmfUndo of the sequence puts them back.

#include "engine/seq/Sequence.h"
#include "engine/style/Style.h"

#include <string>

namespace tq::style {

// Starts an edit of the style's events (one undo step, or part of an open batch) that may also change its
// settings; call Sequence::commit() when done.
SequenceData& beginStyleEdit(Style& style, Sequence& seq, const std::string& description);

// Records an undo step of the style's events and settings as they are now.
void saveStyleUndo(Style& style, Sequence& seq, const std::string& description);

// Opens (open true) or closes a batch step of the style's events and settings.
void styleUndoBatch(Style& style, Sequence& seq, const std::string& description, bool open);

// After SmfUndo of a sequence: gives the style of that sequence back the settings of the step taken back.
void restoreSettingsAfterUndo(SeqId seqId, const Sequence& seq);

} // namespace tq::style
