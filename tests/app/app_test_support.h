#pragma once

// Shared pieces of the tests that start an edition as the program does.

#include "core/ViewRegistry.h"
#include "engine/tqseq.h"

#include <gtest/gtest.h>

#include <string>

namespace apptest {

// A configuration file as the engine writes it, holding a window code and no values.
inline std::string configurationNaming(zel::WindowCode window)
{
    ConfigSaveInit();
    const int32_t size = ConfigSavePrepare(zel::codeOf(window), "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    EXPECT_GT(size, 0);
    std::string image(std::size_t(size > 0 ? size : 0), '\0');
    if (size > 0) GetBuffer(image.data());
    return image;
}

} // namespace apptest
