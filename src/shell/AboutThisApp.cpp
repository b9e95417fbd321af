#include "shell/AboutThisApp.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "shell/MenuBar1.h"

#include "platform/Graphics.h"
#include "platform/Picture.h"

AboutThisApp::AboutThisApp() : aboutName(this, "aboutName"), aboutCopyright(this, "aboutCopyright")
{
    Frame(FrameKind::Document);
    Width(515);
    Height(221);
    Resizable(false);
    MenuBar(&MenuBar1());
    aboutName.SetBounds(174, 14, 191, 20);
    aboutCopyright.SetBounds(174, 192, 265, 20);
    aboutCopyright.Text("Copyright the makers of Zelmora. All rights reserved.");
}

std::string AboutThisApp::LogoFile(int32_t productCode)
{
    switch (productCode) {
    case 1: return "vrn.bmp";
    case 3: return "lumetta.bmp";
    case 4: return "zel.bmp";
    default: return "";
    }
}

void AboutThisApp::Event_Open()
{
    zel::guard("AboutThisApp.open", [this] {
        aboutName.Text(GlobalStuff::ProductName);
        Title("About " + GlobalStuff::ProductName);
    });
}

void AboutThisApp::Event_Paint(plat::Graphics& g)
{
    zel::guard("AboutThisApp.Paint", [&g] {
        const std::string file = LogoFile(GlobalStuff::ProductCode);
        if (file.empty())
            return;
        // Resource loads a picture once and keeps it for the run.
        auto logo = plat::Picture::Resource(file);
        if (!logo)
            throw zel::NilObjectException("picture " + file);
        logo->Transparent(true);
        g.DrawPicture(logo, 20, 15);
    });
}
