#include "shell/AboutThisApp.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"

#include "platform/Graphics.h"
#include "platform/Picture.h"

AboutThisApp::AboutThisApp() : aboutName(this, "aboutName"), aboutCopyright(this, "aboutCopyright")
{
    Frame(FrameKind::Document);
    Width(515);
    Height(221);
    Resizable(false);
    MenuBar(&MenuBar1());
    // The labels reach to the window's right margin, so that the notice is shown whole in any system font.
    aboutName.SetBounds(174, 14, 331, 20);
    aboutCopyright.SetBounds(174, 192, 331, 20);
}

std::string AboutThisApp::LogoFile(int32_t productCode)
{
    switch (productCode) {
    case 1:
        return "vrn.bmp";
    case 3:
        return "lumetta.bmp";
    case 4:
        return "zel.bmp";
    default:
        return "";
    }
}

std::string AboutThisApp::CopyrightNotice(const std::string& productName)
{
    // The edition's name without its version ("Varnolo v12.2" is Varnolo's).
    const std::string edition = productName.substr(0, productName.find(' '));
    return "Copyright the makers of " + edition + ". All rights reserved.";
}

void AboutThisApp::Event_Open()
{
    zel::guard("AboutThisApp.open", [this] {
        aboutName.Text(GlobalStuff::ProductName);
        aboutCopyright.Text(CopyrightNotice(GlobalStuff::ProductName));
        Title("About " + GlobalStuff::ProductName);
        // The window takes the keys, so that Escape reaches it.
        SetFocus();
    });
}

bool AboutThisApp::Event_KeyDown(const std::string& key)
{
    if (key != std::string(1, '\x1B')) return false;
    Close();
    return true;
}

void AboutThisApp::Event_Paint(plat::Graphics& g)
{
    zel::guard("AboutThisApp.Paint", [&g] {
        const std::string file = LogoFile(GlobalStuff::ProductCode);
        if (file.empty()) return;
        // Resource loads a picture once and keeps it for the run.
        auto logo = plat::Picture::Resource(file);
        if (!logo) throw zel::NilObjectException("picture " + file);
        logo->Transparent(true);
        g.DrawPicture(logo, 20, 15);
    });
}
