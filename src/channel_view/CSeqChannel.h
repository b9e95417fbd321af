#pragma once

// The chased state of one MIDI channel; its fields arrive with the channel overview.
class CSeqChannel
{
};
