/*
 * Describes the file types for the dialogs as one shared set, built on first need. The accessors
 * go through get, which has _Initialize fill the whole set when the wanted pointer is empty.
 * _Release empties the set, so a reference from an accessor is valid only until then.
 */
#include "documents/FileTypes.h"

#include <memory>

namespace FileTypes {

namespace {

std::unique_ptr<plat::FileType> pAllFiles, pStyleFiles, pCfgFiles, pTweakerScheme, pNoteConversionTable,
    pCtrlConversionTable, pInsFiles, pPictureFiles, pDllFiles, pMidifilesAndStyles, pPlaylists, pSongFiles,
    pMidiAndKarFiles, pTemplate;

std::unique_ptr<plat::FileType> make(const char* name, const char* extensions, const char* macType,
                                     const char* macCreator)
{
    auto t = std::make_unique<plat::FileType>();
    t->Name = name;
    t->Extensions = extensions;
    t->MacType = macType;
    t->MacCreator = macCreator;
    return t;
}

// A type whose Mac type and creator repeat its extension list.
std::unique_ptr<plat::FileType> make(const char* name, const char* extensions)
{
    return make(name, extensions, extensions, extensions);
}

const plat::FileType& get(const std::unique_ptr<plat::FileType>& p)
{
    // p refers to the shared variable itself, not to a copy, so _Initialize has filled it by the
    // time it is dereferenced.
    if (!p) _Initialize();
    return *p;
}

} // namespace

void _Initialize()
{
    // pAllFiles stands for the whole set. Returning here keeps a second call from replacing types
    // that callers still hold by reference.
    if (pAllFiles) return;
    pAllFiles = make("AllFiles", "", "????", "");
    // The Mac type lists .sst before .pst, unlike the extensions, so the short make, which repeats
    // one text, does not fit.
    pStyleFiles =
        make("StyleFiles", ".sty;.prs;.pst;.sst;.bcs", ".sty;.prs;.sst;.pst;.bcs", ".sty;.prs;.pst;.sst;.bcs");
    pCfgFiles = make("CfgFiles", ".cfg");
    pTweakerScheme = make("TweakerScheme", ".tws");
    pNoteConversionTable = make("NoteConversionTable", ".nct");
    pCtrlConversionTable = make("CtrlConversionTable", ".cct");
    pInsFiles = make("InsFiles", ".ins");
    pPictureFiles = make("PictureFiles", ".jpg;.png;.gif;.bmp");
    pDllFiles = make("DllFiles", ".dll");
    // The Name is narrower than the content: this type takes style files too, while "MIDI files"
    // below takes only .mid and .kar.
    pMidifilesAndStyles = make("MidiFiles", ".mid;.kar;.sty;.prs;.pst;.sst;.bcs");
    pPlaylists = make("Playlists", ".lst");
    pSongFiles = make("SongFiles", ".sng");
    pMidiAndKarFiles = make("MIDI files", ".mid;.kar");
    pTemplate = make("Template", ".tmp");
}

// An accessor called after this builds the whole set anew.
void _Release()
{
    // The loop runs over addresses because a unique_ptr cannot be copied into the list.
    for (auto* p : {&pAllFiles, &pStyleFiles, &pCfgFiles, &pTweakerScheme, &pNoteConversionTable, &pCtrlConversionTable,
                    &pInsFiles, &pPictureFiles, &pDllFiles, &pMidifilesAndStyles, &pPlaylists, &pSongFiles,
                    &pMidiAndKarFiles, &pTemplate})
        p->reset();
}

const plat::FileType& AllFiles()
{
    return get(pAllFiles);
}
const plat::FileType& StyleFiles()
{
    return get(pStyleFiles);
}
const plat::FileType& CfgFiles()
{
    return get(pCfgFiles);
}
const plat::FileType& TweakerScheme()
{
    return get(pTweakerScheme);
}
const plat::FileType& NoteConversionTable()
{
    return get(pNoteConversionTable);
}
const plat::FileType& CtrlConversionTable()
{
    return get(pCtrlConversionTable);
}
const plat::FileType& InsFiles()
{
    return get(pInsFiles);
}
const plat::FileType& PictureFiles()
{
    return get(pPictureFiles);
}
const plat::FileType& DllFiles()
{
    return get(pDllFiles);
}
const plat::FileType& MidifilesAndStyles()
{
    return get(pMidifilesAndStyles);
}
const plat::FileType& Playlists()
{
    return get(pPlaylists);
}
const plat::FileType& SongFiles()
{
    return get(pSongFiles);
}
const plat::FileType& MidiAndKarFiles()
{
    return get(pMidiAndKarFiles);
}
const plat::FileType& Template()
{
    return get(pTemplate);
}

} // namespace FileTypes
