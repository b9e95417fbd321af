/*
 * Opens the help pages, the website, the preferences and the about window. The help and website
 * commands build an address, from the program's Contents folder or from a base address, and hand
 * it to showPage, which reports a failure in the log and to the user. The commands that open a
 * window stop playback first.
 */
#include "shell/AboutThisApp.h"
#include "shell/AppCommands.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "settings/Preferences.h"

#include "platform/Dialogs.h"
#include "platform/System.h"

#ifndef ZEL_MAKER_WEBSITE
#define ZEL_MAKER_WEBSITE ""
#endif

namespace zel::shell {

std::string helpAddress(const std::string& contentsFolderPath, const std::string& topic)
{
    const std::string folder = GlobalStuff::PathWithSeparator(contentsFolderPath);
    return plat::FileURL(folder + "help/" + topic + ".htm");
}

std::string makerWebsite()
{
    return ZEL_MAKER_WEBSITE;
}

std::string websiteAddress(const std::string& base)
{
    // Without a base the index page of the bundled help takes the website's place. This also keeps
    // back() below legal, which an empty string does not allow.
    if (base.empty()) {
        if (!GlobalStuff::fStartFolder) throw zel::NilObjectException("the application bundle's Contents folder");
        return helpAddress(GlobalStuff::fStartFolder->AbsolutePath(), "index");
    }
    std::string address = base;
    if (address.back() != '/') address += '/';
    return address + GlobalStuff::ProductNameShort + "/index.htm";
}

void showPage(const std::string& address, const std::string& where)
{
    // The text is captured by copy, so the callback stays valid even if it is kept beyond this
    // call. It serves ShowURL's own reports and the false result below.
    const auto tell = [where](const std::string& why) {
        GlobalStuff::LogLine(1, "Help: " + where + " was not shown: " + why);
        plat::Notice("The page cannot be shown: " + why + ".\n\nOpen " + where + " in a web browser.");
    };
    if (!plat::ShowURL(address, tell)) tell("no web browser was found");
}

} // namespace zel::shell

namespace GlobalStuff {

void ShowHelpTopic(const std::string& topic)
{
    zel::guard("Global.ShowHelpTopic", [&topic] {
        if (!fStartFolder) throw zel::NilObjectException("the application bundle's Contents folder");
        // The message names the plain path, while the browser gets the file URL of the same page.
        const std::string page = PathWithSeparator(fStartFolder->AbsolutePath()) + "help/" + topic + ".htm";
        zel::shell::showPage(zel::shell::helpAddress(fStartFolder->AbsolutePath(), topic), page);
    });
}

} // namespace GlobalStuff

namespace AppCommands {

bool _WindowVst_Action(int32_t index)
{
    (void)index;
    return true;
}

bool _WindowAsio_Action()
{
    return true;
}

bool _FilePreference_Action()
{
    return zel::guard("App.FilePreference", [] {
        GlobalStuff::StopPlayingAndWait();
        Preferences::instance().ShowModal();
    });
}

bool _About_Action()
{
    zel::guard("App.About", [] {
        GlobalStuff::StopPlayingAndWait();
        AboutThisApp::instance().ShowModal();
    });
    // The answer is false whether or not the window could be shown.
    return false;
}

bool _HelpManual_Action()
{
    return zel::guard("App.HelpManual", [] { GlobalStuff::ShowHelpTopic("index"); });
}

bool _HelpWebsite_Action()
{
    return zel::guard("App.HelpWebsite", [] {
        const std::string address = zel::shell::websiteAddress(zel::shell::makerWebsite());
        zel::shell::showPage(address, address);
    });
}

} // namespace AppCommands
