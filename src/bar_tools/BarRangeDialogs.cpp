#include "bar_tools/BarRangeDialogs.h"

std::string seqDelete::TitleForType() const
{
    if (Type == "insert")
        return "Insert Bars";
    if (Type == "clear")
        return "Clear Bars";
    return "Delete Bars";
}
