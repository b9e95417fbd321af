#include "settings/Preferences.h"

#include "core/GlobalStuff.h"

void Preferences::Show()
{
    GlobalStuff::LogLine(1, "Preferences: the settings window is not available");
}
