#pragma once

#include <cstdint>

namespace zel {

// The whole run of one program: starts the toolkit, makes the application object for the edition
// (product code 1 to 4), runs it and returns its exit code. name: the program's name for the toolkit.
int runProgram(int32_t productCode, const char* name, int argc, char** argv);

} // namespace zel
