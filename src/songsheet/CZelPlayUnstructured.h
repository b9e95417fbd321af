#pragma once

#include "platform/Thread.h"

// Watches the live accompaniment of the chord-by-chord mode: keeps the song player's part and chord labels
// current while Auto Start is on, and resets the Play button and the labels when the accompaniment stops.
class CZelPlayUnstructured : public plat::Thread
{
  public:
    ~CZelPlayUnstructured() override;

  protected:
    void Event_Run() override;
};
