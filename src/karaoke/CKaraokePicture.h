#pragma once

#include "platform/Picture.h"

#include <cstdint>
#include <memory>

// One change of the karaoke background picture at a time of the song.
class CKaraokePicture
{
  public:
    int32_t Ticks = 0;
    std::shared_ptr<plat::Picture> Pict; // null: none
};
