#pragma once

#include "platform/Thread.h"

// The style play thread; the style views run it. Its body arrives with the style editor.
class CStyleEditorPlay : public plat::Thread
{
};
