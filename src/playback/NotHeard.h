#pragma once

namespace zel::playback {

// After a play has started (a song, or a band of the live window, the song sheet or the loop window): tells the
// user, once in a session, that the built-in synthesizer it plays on is not heard (the engine lists it as "(no
// audio device)"). The message blocks nothing: the handler that started the play returns at once.
void tellOnceWhenNotHeard();

} // namespace zel::playback
