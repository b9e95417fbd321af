#pragma once

#include "core/SingleWindow.h"

#include "platform/StaticText.h"
#include "platform/Window.h"

#include <string>

// The About window: the edition's logo and its name with version.
class AboutThisApp : public plat::Window, public zel::SingleWindow<AboutThisApp>
{
  public:
    AboutThisApp();

    plat::StaticText aboutName;
    plat::StaticText aboutCopyright;

    // The logo picture of an edition ("" for none).
    static std::string LogoFile(int32_t productCode);
    // The maker's notice of the edition named by the product name.
    static std::string CopyrightNotice(const std::string& productName);

    void Event_Paint(plat::Graphics& g) override;
    void Event_Open() override;
    // Escape closes the window, as its close box does.
    bool Event_KeyDown(const std::string& key) override;
};
