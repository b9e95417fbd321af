#pragma once

#include "platform/Thread.h"

// The play thread of the loop and arrangement window; its body arrives with that window.
class CVorPlay : public plat::Thread
{
};
