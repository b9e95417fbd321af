#pragma once

// The settings window. Its pages arrive with the settings; until then showing it logs that it is not
// available.
class Preferences
{
public:
    void Show();
};
