#pragma once

#include "platform/Thread.h"

// The structured song-play thread of the song player; its body arrives with the song player.
class CZelPlay : public plat::Thread
{
};

// The chord-by-chord song-play thread of the song player; its body arrives with the song player.
class CZelPlayUnstructured : public plat::Thread
{
};
