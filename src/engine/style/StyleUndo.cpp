/*
 * Keeps a stack of settings snapshots on each style, each tagged with the undo depth its step
 * reached in the sequence. An edit copies the settings and reads the depth before touching the
 * history, then record files the copy under the new depth. After an undo, restoreSettingsAfterUndo
 * puts back the lowest snapshot above the remaining depth.
 */
#include "engine/style/StyleUndo.h"

#include "engine/style/StyleRegistry.h"

namespace tq::style {

namespace {

// Keeps the settings from before the step that took the sequence from `depthBefore` to its present depth.
void record(Style& style, const Sequence& seq, std::size_t depthBefore, SettingsStep before)
{
    const std::size_t after = seq.undoDepth();
    if (after <= depthBefore && seq.batchOpen()) {
        // Inside an open batch: the batch's step keeps the settings from its start.
        if (!style.settingsUndo.empty() && style.settingsUndo.back().depth == after) return;
    } else if (after < depthBefore + 1) {
        // The history dropped its oldest steps to make room: their settings go too.
        const std::size_t dropped = depthBefore + 1 - after;
        // With depth 100 before and after, dropped is 1: the snapshot at 1 goes, 100 becomes 99
        // and the new one takes 100.
        std::vector<SettingsStep> kept;
        for (SettingsStep& s : style.settingsUndo)
            if (s.depth > dropped) {
                s.depth -= dropped;
                kept.push_back(std::move(s));
            }
        style.settingsUndo = std::move(kept);
    }
    before.depth = after;
    // Keeps depths strictly rising, which the first-match search in restoreSettingsAfterUndo
    // relies on.
    while (!style.settingsUndo.empty() && style.settingsUndo.back().depth >= after)
        style.settingsUndo.pop_back();
    style.settingsUndo.push_back(std::move(before));
}

SettingsStep current(const Style& style)
{
    // The depth 0 is a placeholder that record overwrites.
    return {0, style.control, style.variations};
}

} // namespace

SequenceData& beginStyleEdit(Style& style, Sequence& seq, const std::string& description)
{
    SettingsStep before = current(style);
    const std::size_t depth = seq.undoDepth();
    SequenceData& d = seq.beginEdit(description);
    record(style, seq, depth, std::move(before));
    return d;
}

void saveStyleUndo(Style& style, Sequence& seq, const std::string& description)
{
    SettingsStep before = current(style);
    const std::size_t depth = seq.undoDepth();
    seq.saveUndoPoint(description);
    record(style, seq, depth, std::move(before));
}

void styleUndoBatch(Style& style, Sequence& seq, const std::string& description, bool open)
{
    if (!open) {
        // Closing records no settings, as the snapshot from the opening covers the batch.
        if (seq.batchOpen()) seq.batch(seq.undoDescription());
        return;
    }
    SettingsStep before = current(style);
    const std::size_t depth = seq.undoDepth();
    seq.batch(description);
    record(style, seq, depth, std::move(before));
}

void restoreSettingsAfterUndo(SeqId seqId, const Sequence& seq)
{
    if (seqId < 100 || seqId > 100 + kMaxStyleId) return;
    Style* style = registry().find(seqId - 100);
    if (!style) return;
    const std::size_t depth = seq.undoDepth();
    const SettingsStep* restore = nullptr;
    // Going from depth 5 to 3 picks the snapshot at 4, taken before step 4 and so matching depth
    // 3.
    for (const SettingsStep& s : style->settingsUndo)
        if (s.depth > depth) {
            restore = &s;
            break;
        }
    if (!restore) return;
    // Copied before the erase below, because restore points into settingsUndo.
    style->control = restore->control;
    style->variations = restore->variations;
    std::erase_if(style->settingsUndo, [&](const SettingsStep& s) { return s.depth > depth; });
}

} // namespace tq::style
