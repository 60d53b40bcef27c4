// Numbered messages in two languages and the utilities the plug-in's modules share.
#pragma once

#include <map>
#include <string>

#include "Holders.h"
#include "PIMain.h"

class wxString;

// One entry of a message table; a table ends with an entry whose text is null.
struct MessageResource {
    ASInt32 id;
    const char* text;
};
extern const MessageResource englResources[];
extern const MessageResource deuResources[];
// The table of the host's language; null until CService::CatchLanguage.
extern const MessageResource* localResources;

// Remarks on fonts found outside page content (defined with the report command).
extern std::map<PDFont, std::string> fontSourceTable;

// A host text object, destroyed on every way out of the scope that made it.
using CScopedASText = holders::TextHolder;

class CService {
public:
    CService();
    ~CService();

    // Messages.
    void CatchLanguage();
    void PreloadResourceStrings();
    // Forgets the language and every cached text: at unload, when the texts stop being valid.
    // A host may keep the module in memory after closing it (the C++ runtime's unique symbols
    // can pin it), and a later load must not read the language of the earlier one.
    void ForgetMessages();
    // UTF-8 text owned by the cache, valid until unload. Unknown ids give their digits.
    const char* GetStringByID(int id);
    wxString GetwxStringByID(int id);

    // Alerts. ExceptionAlert is called inside a host-failure handler; name identifies the
    // failing operation for the caller only. Returns the alert's answer (0: stop).
    ASInt16 ExceptionAlert(const char* name);
    void AlertNoteASText(std::string text);

    // Files and paths.
    // The folder holding the plug-in module, ending in "/"; empty when unknown.
    std::string GetPluginPath();
    std::string GetASPathString(ASPathName path);
    // A new path the caller releases; null for the empty text.
    ASPathName ASPathFromUTF8(std::string path);

    // Bookmarks and destinations.
    PDBookmark CreateInfoBookmark(const PDBookmark& parent, ASText title);
    // length < 0: the whole C string.
    PDBookmark CreateInfoBookmark(const PDBookmark& parent, const char* title, int length);
    // A go-to-view action (XYZ, keep zoom) for the page; a null action on failure.
    PDAction CreateViewDestinationAction(PDDoc* doc, PDPage* page);
    PDAction CreateViewDestinationAction(PDDoc doc, PDPage page);

    // Text.
    std::string UTF8FromASText(ASText text);
    // Empty for every object that is not a string.
    std::string UTF8FromCosText(CosObj obj);
    // Character code bytes to a code and back (1 to 4 bytes; 2 bytes are big-endian, 3 and 4
    // bytes lowest first).
    int GetUns8AsIndex(const unsigned char* bytes, int length);
    int GetIndexAsUns8(int code, int length, unsigned char* out);
    // PDF text-string bytes of UTF-8 text, host-allocated; give back with FreePDFMatchText.
    char* GetPDFMatchText(std::string text, int* length);
    void FreePDFMatchText(char* bytes);

    std::string GetRequiredAcrobatVersionMessage();
    std::string GetPlatform();

    // Fonts.
    std::string GetFontSource(PDFont* font);
    std::string GetFontSource(PDFont font);
    std::string GetPDFontName(PDFont* font, bool flag);
    std::string GetPDFontName(PDFont font, bool flag);

    float fAbs(float x);

private:
    std::map<int, std::string> m_mapMessageCache;
};

extern CService Service;
