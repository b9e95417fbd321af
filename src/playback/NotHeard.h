#pragma once

namespace zel::playback {

// After a play has started: tells the user, once in a session, that the built-in synthesizer that the song
// plays on is not heard (the engine lists it as "(no audio device)"). The message blocks nothing: the handler
// that started the play returns at once.
void tellOnceWhenNotHeard();

} // namespace zel::playback
