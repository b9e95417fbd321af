#include "shell/AboutThisApp.h"
#include "core/ViewRegistry.h"
#include "shell/AppCommands.h"

#include "arranger/SeqArranger.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "event_list/SeqEventList.h"
#include "fourth_edition/VortelPhone.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "multivoice/MultiVoiceDefinition.h"
#include "piano_roll/SeqRoll.h"
#include "playback/Playback.h"
#include "sequencer/Sequencer.h"
#include "settings/Preferences.h"
#include "songsheet/Zel.h"
#include "staff/SeqStaff.h"
#include "style_editor/StyleEditor.h"

#include "platform/System.h"

#ifndef ZEL_MAKER_WEBSITE
#define ZEL_MAKER_WEBSITE ""
#endif

namespace {

// Makes the view current, then brings its window to the front.
template <class W>
bool showView(const char* place, zel::WindowCode code)
{
    return zel::guard(place, [code] {
        GlobalStuff::SetWindow(code);
        W::instance().Show();
    });
}

} // namespace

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
    if (base.empty()) {
        if (!GlobalStuff::fStartFolder)
            throw zel::NilObjectException("the application bundle's Contents folder");
        return helpAddress(GlobalStuff::fStartFolder->AbsolutePath(), "index");
    }
    std::string address = base;
    if (address.back() != '/')
        address += '/';
    return address + GlobalStuff::ProductNameShort + "/index.htm";
}

} // namespace zel::shell

namespace GlobalStuff {

void ShowHelpTopic(const std::string& topic)
{
    zel::guard("Global.ShowHelpTopic", [&topic] {
        if (!fStartFolder)
            throw zel::NilObjectException("the application bundle's Contents folder");
        plat::ShowURL(zel::shell::helpAddress(fStartFolder->AbsolutePath(), topic));
    });
}

} // namespace GlobalStuff

namespace AppCommands {

bool _WindowSequencer_Action()
{
    return showView<Sequencer>("App.WindowSequencer", zel::WindowCode::Sequencer);
}

bool _WindowStyle_Action()
{
    return showView<StyleEditor>("App.WindowStyle", zel::WindowCode::StyleEditor);
}

bool _WindowMultiVoices_Action()
{
    return showView<MultiVoiceDefinition>("App.WindowMultiVoices", zel::WindowCode::MultiVoices);
}

bool _WindowLive_Action()
{
    return showView<Live>("App.WindowLive", zel::WindowCode::Live);
}

bool _WindowSeqEventlist_Action()
{
    return showView<SeqEventList>("App.WindowSeqEventList", zel::WindowCode::EventList);
}

bool _WindowSeqRoll_Action()
{
    return showView<SeqRoll>("App.WindowSeqRoll", zel::WindowCode::PianoRoll);
}

bool _WindowSeqStaff_Action()
{
    return showView<SeqStaff>("App.WindowSeqStaff", zel::WindowCode::Staff);
}

bool _WindowSeqArranger_Action()
{
    return showView<SeqArranger>("App.WindowSeqArranger", zel::WindowCode::Arranger);
}

bool _WindowSeqKaraoke_Action()
{
    // The song player's edition shows the karaoke window with its playlist.
    if (zel::isEdition(zel::Edition::SongPlayer)) SeqKaraoke::instance().bPlayList = true;
    return showView<SeqKaraoke>("App.WindowSeqKaraoke", zel::WindowCode::Karaoke);
}

bool _WindowVortelan_Action()
{
    return showView<VortelPhone>("App.WindowVortelPhone", zel::WindowCode::VortelPhone);
}

// The next three let an error reach the application's unhandled-error event.
bool _WindowEditor_Action()
{
    SeqKaraoke::instance().bPlayList = false;
    GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    return true;
}

bool _WindowPlaylist_Action()
{
    SeqKaraoke::instance().bPlayList = true;
    GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    return true;
}

bool _WindowZel_Action()
{
    GlobalStuff::SetWindow(zel::WindowCode::SongSheet);
    Zel::instance().Show();
    return true;
}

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
    return false;
}

bool _HelpManual_Action()
{
    return zel::guard("App.HelpManual", [] { GlobalStuff::ShowHelpTopic("index"); });
}

bool _HelpWebsite_Action()
{
    return zel::guard("App.HelpWebsite", [] { plat::ShowURL(zel::shell::websiteAddress(zel::shell::makerWebsite())); });
}

} // namespace AppCommands
