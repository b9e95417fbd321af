#pragma once

#include <functional>

namespace zel {

// The hand-back of a style track that a sequence view edits as sequence 94: the style editor sets it when it
// hands a track over; the event list, the piano roll and the staff run it when they close.
std::function<void()>& styleTrackEditFinish();
// Runs the hand-back while a style track is being edited; nothing otherwise.
void finishStyleTrackEdit();

} // namespace zel
