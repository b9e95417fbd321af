#pragma once

// The list of live functions (and multivoices) that the live key-action editors and the settings window offer.

#include "platform/ListBox.h"

#include <cstdint>
#include <string>

namespace GlobalStuff {

// The engine's name and description of a live function.
void FunctionTexts(int32_t id, std::string& name, std::string& description);

// Appends to list (not emptied first) the live functions under their group headers (tag -1), each row tagged
// with its function id and named by the engine; with withVoices, then the multivoices not named "ZZZ…",
// sorted by name as a list box sorts them (plat::compareIgnoringCase, equal names by number), tagged
// voice + 100. An error is reported as "Global.PopulateFunctionList" and ends the filling.
// The filling gives the cooperative threads a turn after the rows of the longer runs of functions and after
// each multivoice it reads and adds.
void PopulateFunctionList(plat::ListBox& list, bool withVoices);

// Appends the row of one live function: the engine's name, tagged with the function id.
void PopulateFunctionListAdditem(plat::ListBox& list, int32_t functionId);

} // namespace GlobalStuff
