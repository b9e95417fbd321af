#include "engine/play/Clock.h"

namespace tq {

std::atomic<Nanos>& playStartNs()
{
    static std::atomic<Nanos> start{0};
    return start;
}

} // namespace tq
