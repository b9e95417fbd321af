/*
 * Holds the one Engine, built on the first call to engine().
 */
#include "engine/Engine.h"

namespace tq {

Engine& engine()
{
    static Engine e;
    return e;
}

} // namespace tq
