// Messages, alerts, paths, bookmarks and text conversions shared by the plug-in's modules.
#include "Service.h"

#include <dlfcn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/string.h>
#include <wx/translation.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GlyphalyzerInit.h"
#include "GlyphalyzerMenu.h"
#include "Holders.h"
#include "PIMain.h"
#include "ProgressBar.h"

#ifndef GLYPHALYZER_SUPPORT_ADDRESS
#error "GLYPHALYZER_SUPPORT_ADDRESS must name the support e-mail address"
#endif

// Rows are found by id, not by position, so gaps are fine, but the row with the null text must
// stay last because it ends the preload loop. An id's format placeholders must agree in kind and
// order with those in the German table: 77, for instance, takes four integers in both.
const MessageResource englResources[] = {
    {1, "Plug-Ins"},
    {2, "Orvane Glyphalyzer..."},
    {3, "Create Font Report"},
    {4, " Exception"},
    {7, "Orvane Glyphalyzer"},
    {8, "Orvane Glyphalyzer"},
    {9, "Orvane-Glyphalyzer-E.pdf"},
    {10, "Enumerating page contents"},
    {11, "Analyzing fonts, page %i of %i"},
    {12, "Invalid page content state, glyphs cannot be drawn"},
    {13, "Unknown font"},
    {14, "CharSet table"},
    {15, "C"},
    {16, "Embedded"},
    {17, "Subset"},
    {18, "Encoding: "},
    {19, ", ToUnicode table"},
    {20, "CIDSet table"},
    {21, "Unaccessible content data"},
    {22, "built-in"},
    {23, "custom"},
    {24, "Type0"},
    {25, "TrueType"},
    {26, "Type3"},
    {27, "(missing)"},
    {28, "DescendantFont: %s, "},
    {29, "Character collection: %s-%s-%d"},
    {30, "Fonts from "},
    {31, "Font report for "},
    {32, "Producer: "},
    {33, "General Info"},
    {34, "Type1"},
    {35, "(unknown)"},
    {36, "No fonts to analyze"},
    {37, "Creating font report"},
    {38, "in progress"},
    {39,
     "Glyphalyzer found a problem while processing this file. Please "
     "contact " GLYPHALYZER_SUPPORT_ADDRESS},
    {40, "OK"},
    {41, ", ToUnicode table corrupt"},
    {42, ", ToUnicode table corrupt, removed"},
    {43, " (corrupt)"},
    {44, "embedded font file corrupt"},
    {45, "Adobe Acrobat SDK"},
    {46, "Fonts from %s"},
    {47, "%i page(s), %i font(s)"},
    {48, " in the whole document"},
    {49, " on the following pages:"},
    {50, " (OpenType)"},
    {51, "CID x%04X (%i glyph)"},
    {52, "CID x%04X (%i glyphs)"},
    {53, "(Windows)"},
    {54, "(Mac)"},
    {55, "symbol bit"},
    {56, "PDF core font"},
    {57, "Orvane logo file not found or invalid"},
    {58, "XFA forms not supported; "},
    {59, "font report may be incomplete"},
    {63, "Version %s"},
    {64, "This plugin works with Acrobat X/XI"},
    {65, "This plugin works with Acrobat DC"},
    {66, "Couldn't load Orvane Glyphalyzer plugin\n"},
    {67, "Orvane-Glyphalyzer-E.pdf"},
    {69, "Cannot create glyph table"},
    {70, "Create a font report for analyzing text and encoding issues"},
    {71, "Orvane Glyphalyzer"},
    {72, " (compressed size: %d Bytes)"},
    {73, " (compressed size: %d KB)"},
    {74, " (compressed size: %.1f KB)"},
    {75, "Restrict Font Reports to current page"},
    {76, "Orvane group icon file 'Orvane_group_icon.pdf' not found or invalid"},
    {77, "%i page(s), %i font(s) in document, processing %i fonts from page %i"},
    {78, " (used in form field)"},
    {79, " (used in annotation)"},
    {80, "font program does not match the font type"},
    {81, "extracted without ToUnicode, from "},
    {82, "glyph name"},
    {83, "built-in encoding"},
    {84, "character collection"},
    {85, "font program cmap/post"},
    {86, "extracts to nothing, U+FFFD, a control or private-use character, or no glyph"},
    {87, "uses in the document"},
    {88, "the CID itself"},
    // The text-extraction summary.
    {200, "Text-extraction summary"},
    {201, "%i font(s), %i used"},
    {202, "Font (object)"},
    {203, "Type"},
    {204, "Embedded"},
    {205, "ToUnicode"},
    {206, "Codes"},
    {207, "ToUnicode"},
    {208, "fallback"},
    {209, "none"},
    {210, "yes"},
    {211, "no"},
    {212, "present"},
    {213, "none"},
    {214, "empty"},
    {215, "unreadable"},
    {216, "name"},
    {217, "removed"},
    {218, "Text from"},
    {219, " (continued)"},
    {220, "Not embedded: a substitute font draws its glyphs"},
    {221,
     "Not embedded: a substitute font draws its glyphs, which for an Identity encoding are "
     "meaningless"},
    {222, "No ToUnicode table"},
    {223, "ToUnicode table is empty"},
    {224, "ToUnicode table cannot be read"},
    {225, "ToUnicode given as the name %s instead of a table"},
    {226, "ToUnicode table maps codes without a glyph; removed in this report"},
    {227, "ToUnicode maps %i used code(s) into the Private Use Area"},
    {228, "Embedded font program does not load"},
    {229, "Embedded font program is %s, which does not fit the font type %s"},
    {230, "%i used code(s) without a glyph: %s"},
    {231, "%i used code(s) extract as no text"},
    {232, "no glyph procedure"},
    {233, "outside FirstChar..LastChar"},
    {234, "not in the font program"},
    {235, "Content of %i page(s) cannot be read: %s"},
    {236, "Page tree was damaged and has been rebuilt: pages may be missing or out of order"},
    {237, "%i more font(s) not listed"},
    {238, "used"},
    {239, "page %i: %s"},
    {240, "%i syntax error in the content"},
    {241, "%i syntax errors in the content"},
    {242, "%i unknown operator"},
    {243, "%i unknown operators"},
    {244, "%i missing resource"},
    {245, "%i missing resources"},
    {246, "and %i more page with content warnings"},
    {247, "and %i more pages with content warnings"},
    {248, "Resources of %i page(s) cannot be read, fonts in them are missing: %s"},
    {249, "Resources of %i page(s) cannot be read: fonts are missing"},
    {250, "Document not read in full: %s"},
    {251, "and %i more part not read"},
    {252, "and %i more parts not read"},
    {253,
     "%i used code(s) extract as no readable character (a control character, U+FFFD, private "
     "use or no character at all)"},
    {0, nullptr},
};

// Carries the same ids as the English table; one present only there would fall through to the
// wxWidgets lookup in GetStringByID. Singular and plural keep separate ids even where German has
// one wording, as with 240 and 241, so the choice can depend on the count alone. The text is
// UTF-8.
const MessageResource deuResources[] = {
    {1, "Plug-Ins"},
    {2, "Orvane Glyphalyzer..."},
    {3, "Glyphalysis erstellen"},
    {4, " Unerwarteter Fehler"},
    {7, "Orvane Glyphalyzer"},
    {8, "Orvane Glyphalyzer"},
    {9, "Orvane-Glyphalyzer-D.pdf"},
    {10, "Seiteninhalt sammeln"},
    {11, "Fonts analysieren, Seite %i von %i"},
    {12, "Ungültige Anweisung, Glyphen können nicht dargestellt werden"},
    {13, "Unbekannter Font"},
    {14, "CharSet-Tabelle"},
    {15, "C"},
    {16, "Eingebettet"},
    {17, "Untergruppe"},
    {18, "Kodierung: "},
    {19, ", ToUnicode-Tabelle"},
    {20, "CIDSet-Tabelle"},
    {21, "Unzugänglicher Seiteninhalt"},
    {22, "intern"},
    {23, "Benutzerdefiniert"},
    {24, "Type0"},
    {25, "TrueType"},
    {26, "Type3"},
    {27, "(fehlt)"},
    {28, "DescendantFont: %s, "},
    {29, "Character Collection: %s-%s-%d"},
    {30, "Fonts in "},
    {31, "Glyphalysis für "},
    {32, "PDF erstellt mit: "},
    {33, "Allgemeine Angaben"},
    {34, "Type1"},
    {35, "(unbekannt)"},
    {36, "Keine Fonts für die Analyse gefunden"},
    {37, "Glyphalysis erstellen"},
    {38, "wird durchgeführt"},
    {39,
     "Glyphalyzer hat bei der Verarbeitung dieser Datei ein Problem festgestellt. Bitte "
     "kontaktieren Sie " GLYPHALYZER_SUPPORT_ADDRESS},
    {40, "OK"},
    {41, ", ToUnicode-Tabelle beschädigt"},
    {42, ", ToUnicode-Tabelle beschädigt, wurde entfernt"},
    {43, "(beschädigt)"},
    {44, "Die eingebetteten Fontdaten sind beschädigt"},
    {45, "Adobe Acrobat SDK"},
    {46, "Fonts in %s"},
    {47, "%i Seite(n), %i Font(s)"},
    {48, " im gesamten Dokument"},
    {49, " auf folgenden Seiten:"},
    {50, " (OpenType)"},
    {51, "CID x%04X (%i Glyphe)"},
    {52, "CID x%04X (%i Glyphen)"},
    {53, "(Windows)"},
    {54, "(Mac)"},
    {55, "Symbol-Bit"},
    {56, "PDF-Standardfont"},
    {57, "Orvane-Logodatei nicht gefunden oder ungültig"},
    {58, "XFA-Formulare werden nicht unterstützt; "},
    {59, "der Font-Report kann unvollständig sein"},
    {63, "Version %s"},
    {64, "Dieses Plugin funktioniert mit Acrobat X/XI"},
    {65, "Dieses Plugin funktioniert mit Acrobat DC"},
    {66, "Konnte das Orvane Glyphalyzer Plugin nicht laden\n"},
    {67, "Orvane-Glyphalyzer-E.pdf"},
    {69, "Glyph-Tabelle kann nicht erzeugt werden"},
    {70, "Erstellt einen Glyphalysis zur Analyse von Text- und Encoding-Problemen"},
    {71, "Orvane Glyphalyzer"},
    {72, " (komprimierte Größe: %d Bytes)"},
    {73, " (komprimierte Größe: %d KB)"},
    {74, " (komprimierte Größe: %.1f KB)"},
    {75, "Glyphalysis auf aktuelle Seite beschränken"},
    {76, "Icon-Datei  'Orvane_group_icon.pdf'  für Orvane-Gruppe nicht gefunden oder ungültig"},
    {77, "%i Seite(n), %i Font(s) im Dokument, verarbeite %i Fonts von Seite %i"},
    {78, " (In Formularfeld benutzt)"},
    {79, " (In Kommentar benutzt)"},
    {80, "Fontprogramm passt nicht zum Fonttyp"},
    {81, "ohne ToUnicode extrahiert, aus "},
    {82, "Glyphenname"},
    {83, "interne Kodierung"},
    {84, "Character Collection"},
    {85, "cmap/post des Fontprogramms"},
    {86, "extrahiert zu nichts, U+FFFD, Steuer- oder Private-Use-Zeichen, oder Glyphe fehlt"},
    {87, "Verwendungen im Dokument"},
    {88, "die CID selbst"},
    // The text-extraction summary.
    {200, "Zusammenfassung der Textextraktion"},
    {201, "%i Font(s), %i benutzt"},
    {202, "Font (Objekt)"},
    {203, "Typ"},
    {204, "Eingebettet"},
    {205, "ToUnicode"},
    {206, "Codes"},
    {207, "ToUnicode"},
    {208, "Fallback"},
    {209, "ohne"},
    {210, "ja"},
    {211, "nein"},
    {212, "vorhanden"},
    {213, "keine"},
    {214, "leer"},
    {215, "nicht lesbar"},
    {216, "Name"},
    {217, "entfernt"},
    {218, "Text aus"},
    {219, " (Fortsetzung)"},
    {220, "Nicht eingebettet: ein Ersatzfont zeichnet die Glyphen"},
    {221,
     "Nicht eingebettet: ein Ersatzfont zeichnet die Glyphen, die bei Identity-Kodierung "
     "bedeutungslos sind"},
    {222, "Keine ToUnicode-Tabelle"},
    {223, "ToUnicode-Tabelle ist leer"},
    {224, "ToUnicode-Tabelle ist nicht lesbar"},
    {225, "ToUnicode als Name %s statt als Tabelle angegeben"},
    {226, "ToUnicode-Tabelle bildet Codes ohne Glyphe ab; in diesem Report entfernt"},
    {227, "ToUnicode bildet %i benutzte(n) Code(s) in den Private-Use-Bereich ab"},
    {228, "Eingebettetes Fontprogramm lässt sich nicht laden"},
    {229, "Eingebettetes Fontprogramm ist %s und passt nicht zum Fonttyp %s"},
    {230, "%i benutzte(r) Code(s) ohne Glyphe: %s"},
    {231, "%i benutzte(r) Code(s) ergeben keinen Text"},
    {232, "keine Glyphenprozedur"},
    {233, "außerhalb FirstChar..LastChar"},
    {234, "nicht im Fontprogramm"},
    {235, "Inhalt von %i Seite(n) nicht lesbar: %s"},
    {236,
     "Seitenbaum war beschädigt und wurde neu aufgebaut: Seiten können fehlen oder vertauscht "
     "sein"},
    {237, "%i weitere Font(s) nicht aufgeführt"},
    {238, "benutzt"},
    {239, "Seite %i: %s"},
    {240, "%i Syntaxfehler im Inhalt"},
    {241, "%i Syntaxfehler im Inhalt"},
    {242, "%i unbekannter Operator"},
    {243, "%i unbekannte Operatoren"},
    {244, "%i fehlende Ressource"},
    {245, "%i fehlende Ressourcen"},
    {246, "und %i weitere Seite mit Warnungen zum Inhalt"},
    {247, "und %i weitere Seiten mit Warnungen zum Inhalt"},
    {248, "Ressourcen von %i Seite(n) nicht lesbar, ihre Fonts fehlen: %s"},
    {249, "Ressourcen von %i Seite(n) nicht lesbar: Fonts fehlen"},
    {250, "Dokument nicht vollständig gelesen: %s"},
    {251, "und %i weiterer Teil nicht gelesen"},
    {252, "und %i weitere Teile nicht gelesen"},
    {253,
     "%i benutzte(r) Code(s) ergeben kein lesbares Zeichen (ein Steuerzeichen, U+FFFD, "
     "Private Use oder gar kein Zeichen)"},
    {0, nullptr},
};

// Null until CatchLanguage picks a table and again after ForgetMessages. It points at static data,
// so there is nothing to free.
const MessageResource* localResources = nullptr;

// Selects the table only. Texts already cached keep their old language, so a change of language
// takes ForgetMessages first, then this, then PreloadResourceStrings.
void CService::CatchLanguage() {
    char language[8] = {};
    gAcroViewHFT->AVAppGetLanguage(language);
    // Forces a terminator whatever the host wrote, so the comparison cannot run past the array.
    language[sizeof(language) - 1] = '\0';
    // Every language but German reads English.
    localResources = std::strcmp(language, "DEU") == 0 ? deuResources : englResources;
}

// Also ends the life of the pointers GetStringByID has handed out, since they point into the
// cache. Until CatchLanguage runs again, preloading does nothing.
void CService::ForgetMessages() {
    m_mapMessageCache.clear();
    localResources = nullptr;
}

void CService::PreloadResourceStrings() {
    if (!localResources) return;
    // The loop stops at the null text, not at id 0.
    for (const MessageResource* entry = localResources; entry->text; ++entry)
        m_mapMessageCache.emplace(entry->id, entry->text);  // a cached id keeps its text
}

// Answers from the cache, which PreloadResourceStrings normally fills. An id not found there is
// looked up as a wxWidgets translation and the result is cached as well. The pointer returned
// belongs to the cache entry: callers must not free it or keep it beyond ForgetMessages.
const char* CService::GetStringByID(int id) {
    auto found = m_mapMessageCache.find(id);
    if (found != m_mapMessageCache.end()) return found->second.c_str();

    // The decimal digits of the id serve as the translation key. Without a translation wxWidgets
    // hands back the key itself, so id 60, which neither table has, would read "60".
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", id);
    const wxString& translated =
        wxGetTranslation(wxString::FromAscii(digits), wxEmptyString, wxEmptyString);
    const wxScopedCharBuffer utf8 = translated.utf8_str();
    // The fallback is stored under the id too. A lookup made before preloading therefore fixes
    // that text, because emplace in PreloadResourceStrings does not replace an existing entry.
    return m_mapMessageCache.emplace(id, std::string(utf8.data(), utf8.length()))
        .first->second.c_str();
}

// The tables hold UTF-8, so the conversion is stated explicitly instead of being left to the
// current locale.
wxString CService::GetwxStringByID(int id) { return wxString::FromUTF8(GetStringByID(id)); }

CService Service;

CService::CService() = default;
CService::~CService() = default;

namespace {

// The result is a new text object that the caller has to release; the callers here put it into a
// CScopedASText at once. Conversion ends at the first zero byte of the string.
ASText TextFromUTF8(const std::string& text) {
    return gAcroSupportHFT->ASTextFromUnicode(text.c_str(), kUTF8);
}

// A function of this module, so that dladdr names the module file.
void PluginModuleAnchor() {}

std::string ModulePath() {
    Dl_info info{};
    // dladdr reports failure as 0, unlike most calls of its kind. An empty result sends
    // GetPluginPath on to the host's own folder.
    if (dladdr(reinterpret_cast<void*>(&PluginModuleAnchor), &info) == 0 || !info.dli_fname)
        return {};
    // The loader may name the module relative to the directory the program started in.
    char resolved[PATH_MAX];
    // Only a relative name is resolved, and against the current directory, so this relies on that
    // directory still being the one the program started in. If realpath fails, the name is
    // returned as the loader gave it.
    if (info.dli_fname[0] != '/' && realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace

// Meant to be called from a catch block, while the host's error code still belongs to the
// exception just caught. It shows the host's error text with texts 4 and 39 and returns the user's
// answer; the exception itself is not passed on.
ASInt16 CService::ExceptionAlert(const char* name) {
    (void)name;  // identifies the failing operation to the caller's reader only
    char text[512] = {};
    ASInt32 code = gCoreHFT->GetExceptionErrorCode();
    gCoreHFT->GetErrorString(code, text, sizeof(text));
    text[sizeof(text) - 1] = '\0';

    std::string message = text;
    // Text 4 starts with its own space, so it can follow the host's error text directly.
    message += GetStringByID(4);
    message += "\r\n";
    message += GetStringByID(39);

    ASInt16 answer = gAcroViewHFT->AVAlertConfirm(message.c_str());
    // An answer of 0 means the user declined to continue. Ending the operation clears the active
    // flag, which is how the long loops learn that they should stop.
    if (answer == 0 && pProgressBar) pProgressBar->EndOperation();
    return answer;
}

void CService::AlertNoteASText(std::string text) {
    // The parameter record below holds only the handles of title and message, so both owners must
    // live until the alert has returned.
    CScopedASText title(TextFromUTF8(GetStringByID(71)));
    CScopedASText message(TextFromUTF8(text));
    AVAlertParams params;
    params.parentDoc = gAcroViewHFT->AVAppGetActiveDoc();
    params.windowTitle = title.Get();
    params.iconType = 3;
    params.message = message.Get();
    gAcroViewHFT->AVAlertWithParams(&params);
}

// Finds the folder the plug-in's files lie in, with a trailing slash so that callers can append a
// file name. The module's own path is tried first; the host is asked only when the loader gives no
// path. An empty result means that neither source had an answer.
std::string CService::GetPluginPath() {
    std::string folder;
    // Stand-in for the platform's bundle look-up: the module's own file.
    std::string bundlePath = ModulePath();
    if (!bundlePath.empty()) {
        // The last match counts and its slash is kept: /a/Glyphalyzer/Glyphalyzer.so gives
        // /a/Glyphalyzer/, not /a/.
        size_t at = bundlePath.rfind("/Glyphalyzer");
        if (at != std::string::npos) {
            folder = bundlePath.substr(0, at + 1);
        } else {
            // The module file has been given another name, so the folder is taken as everything
            // before the file name. The two path flags keep the volume and the final separator.
            wxFileName name(wxString::FromUTF8(bundlePath.c_str()));
            name.Normalize(wxPATH_NORM_CASE, wxEmptyString);
            const wxString path = name.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
            const wxScopedCharBuffer utf8 = path.utf8_str();
            folder.assign(utf8.data(), utf8.length());
        }
        return folder;
    }

    // No module file: ask the host for its plug-in folder.
    ASPathName special = nullptr;
    ASInt32 category = nAdobeMajorVersion >= 15 ? 2 : 1;
    // A nonzero result and a missing path are both treated as failure; either way there is nothing
    // to release yet.
    if (gAcroSupportHFT->ASFileSysGetSpecialFolder(category, 8, false, &special) != 0 || !special)
        return {};
    ASFileSys fs = gAcroSupportHFT->ASGetDefaultFileSys();
    // From here the holder owns the special folder's path, whichever way the function is left. It
    // is declared before folderPath, which borrows the same handle, and so outlives it.
    holders::PathHolder specialFolder(fs, special);
    CScopedASText tail(TextFromUTF8("Orvane Glyphalyzer"));
    // Describes a path as a base folder plus a name in host text. It owns neither part, so
    // specialFolder and tail must both still exist when the path is created from it.
    ASFolderPathWithASText folderPath{special, tail.Get()};
    holders::PathHolder path(
        fs, gAcroSupportHFT->ASFileSysCreatePathName(
                fs, gCoreHFT->AtomFromString("FolderPathNameWithASText"), &folderPath, nullptr));
    folder = GetASPathString(path.Get());
    // Callers append file names directly to the folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Turns a host path into text and leaves the path with the caller. The path must belong to the
// default file system, because that is the one asked for the display string. A null path, or one
// the host cannot display, gives an empty string.
std::string CService::GetASPathString(ASPathName path) {
    if (!path) return {};
    char* display = gAcroSupportHFT->ASFileSysDisplayStringFromPath(
        gAcroSupportHFT->ASGetDefaultFileSys(), path);
    holders::HostMemory release(display);
    return display ? std::string(display) : std::string();
}

// Builds a host path that the caller owns and must release, as GetPluginPath does with a
// PathHolder. An empty string gives null. Paths containing "Users" are built in two steps, all
// others directly from their bytes.
ASPathName CService::ASPathFromUTF8(std::string path) {
    if (path.empty()) return nullptr;
    ASFileSys fs = gAcroSupportHFT->ASGetDefaultFileSys();
    size_t users = path.find("Users");
    if (users == std::string::npos)
        return gAcroSupportHFT->ASFileSysCreatePathName(fs, gCoreHFT->AtomFromString("Cstring"),
                                                        path.c_str(), nullptr);

    // Names below the user folders travel as host text, not as raw bytes.
    std::string head = path.substr(0, users + 5);
    // The slash after "Users" is dropped: /Users/x/a.pdf splits into /Users and x/a.pdf. For a
    // path that ends in "Users" the length test keeps substr from throwing, and the tail is empty.
    std::string tail = users + 6 <= path.size() ? path.substr(users + 6) : std::string();
    // Needed only as the base for the final path; the holder releases it on return, while the path
    // returned below passes to the caller.
    holders::PathHolder base(
        fs, gAcroSupportHFT->ASFileSysCreatePathName(fs, gCoreHFT->AtomFromString("Cstring"),
                                                     head.c_str(), nullptr));
    CScopedASText tailText(TextFromUTF8(tail));
    ASFolderPathWithASText folderPath{base.Get(), tailText.Get()};
    return gAcroSupportHFT->ASFileSysCreatePathName(
        fs, gCoreHFT->AtomFromString("FolderPathNameWithASText"), &folderPath, nullptr);
}

namespace {

// Grey, and leading where the parent leads.
void FinishInfoBookmark(const PDBookmark& parent, const PDBookmark& bookmark) {
    PDColorValueRec grey;
    grey.space = PDDeviceRGB;
    // Colour components are 16.16 fixed-point numbers, where 0x10000 is 1.0, so 0x8000 is one half
    // and equal parts give a medium grey.
    grey.value[0] = grey.value[1] = grey.value[2] = 0x8000;
    gPDModelHFT->PDBookmarkSetColor(bookmark, &grey);
    // Clicking the info line then goes to the same place as its parent. A parent without a valid
    // action leaves the child without one as well.
    PDAction action = gPDModelHFT->PDBookmarkGetAction(parent);
    if (gPDModelHFT->PDActionIsValid(action)) gPDModelHFT->PDBookmarkSetAction(bookmark, action);
}

}  // namespace

// Adds a grey child bookmark below parent. Host exceptions, including those from
// FinishInfoBookmark, end in an alert here and do not reach the caller. What is returned after a
// failure depends on how far it got: a default bookmark if the child could not be added, otherwise
// the child, possibly still with its blank title.
PDBookmark CService::CreateInfoBookmark(const PDBookmark& parent, ASText title) {
    PDBookmark bookmark;
    try {
        // The child is created with a blank placeholder because this call takes plain characters;
        // the real title follows as host text, which can hold any Unicode character.
        bookmark = gPDModelHFT->PDBookmarkAddNewChild(parent, " ");
        gPDModelHFT->PDBookmarkSetTitleASText(bookmark, title);
        FinishInfoBookmark(parent, bookmark);
    } catch (...) {
        ExceptionAlert("CreateInfoBookmark");
    }
    return bookmark;
}

PDBookmark CService::CreateInfoBookmark(const PDBookmark& parent, const char* title, int length) {
    PDBookmark bookmark;
    try {
        bookmark = gPDModelHFT->PDBookmarkAddNewChild(parent, " ");
        // A negative length asks for the title to be measured up to its terminator; a null title
        // then counts as empty.
        if (length < 0) length = title ? static_cast<int>(std::strlen(title)) : 0;
        gPDModelHFT->PDBookmarkSetTitle(bookmark, title ? title : "", length);
        FinishInfoBookmark(parent, bookmark);
    } catch (...) {
        ExceptionAlert("CreateInfoBookmark");
    }
    return bookmark;
}

// Makes an action that goes to the given page of the same document. A null pointer, a destination
// the host finds invalid or an exception leaves the action default-constructed, so callers should
// test it with PDActionIsValid, as FinishInfoBookmark does.
PDAction CService::CreateViewDestinationAction(PDDoc* doc, PDPage* page) {
    PDAction action;
    if (!doc || !page) return action;
    try {
        ASInt32 pageNum = gPDModelHFT->PDPageGetNumber(*page);
        ASFixedRect rect = gPDModelHFT->PDPageGetMediaBox(*page);
        // An XYZ destination puts a given point at the upper left of the window; here the point
        // comes from the page's media box, so the view starts at the page's corner.
        PDViewDestination dest = gPDModelHFT->PDViewDestCreate(
            *doc, *page, gCoreHFT->AtomFromString("XYZ"), &rect, fixedNegativeInfinity, pageNum);
        if (gPDModelHFT->PDViewDestIsValid(dest))
            action = gPDModelHFT->PDActionNewFromDest(*doc, dest, *doc);
    } catch (...) {
        ExceptionAlert("CreateFontBookmark");
    }
    return action;
}

PDAction CService::CreateViewDestinationAction(PDDoc doc, PDPage page) {
    // The addresses are those of this call's own parameters. That is enough because the other
    // overload uses them only until it returns.
    return CreateViewDestinationAction(&doc, &page);
}

// Copies a host text into a std::string and leaves the text object with the caller. The
// intermediate buffer is host memory, so it goes to a holder before the copy is made, and a null
// buffer reads as empty.
std::string CService::UTF8FromASText(ASText text) {
    char* utf8 = static_cast<char*>(gAcroSupportHFT->ASTextGetUnicodeCopy(text, kUTF8));
    holders::HostMemory release(utf8);
    return utf8 ? std::string(utf8) : std::string();
}

std::string CService::UTF8FromCosText(CosObj obj) {
    // Any other object type, null objects included, counts as empty text, so callers need not
    // check the type first.
    if (gCosHFT->CosObjGetType(obj) != CosString) return {};
    ASInt32 len = 0;
    char* bytes = gCosHFT->CosCopyStringValue(obj, &len);
    holders::HostMemory release(bytes);
    if (!bytes) return {};
    // PDF strings are either PDFDocEncoding or Unicode with a byte-order mark, so the bytes are
    // decoded by the host rather than taken as UTF-8. The length has to go along, since UTF-16
    // text contains zero bytes.
    CScopedASText text(gAcroSupportHFT->ASTextFromPDText(bytes, len));
    return UTF8FromASText(text.Get());
}

// Packs a character code of one to four bytes into an int; GetIndexAsUns8 is the reverse. The
// length is not part of the result: the single byte 01 and the pair 00 01 both give 1, so it must
// be kept beside the index. Missing or empty input gives 0, which is also the index of a real code
// 00.
int CService::GetUns8AsIndex(const unsigned char* bytes, int length) {
    if (!bytes || length <= 0) return 0;
    // Bytes beyond the fourth are ignored, which also keeps the copy inside the buffer.
    if (length > 4) length = 4;
    unsigned char buffer[4] = {0, 0, 0, 0};
    std::memcpy(buffer, bytes, static_cast<size_t>(length));
    switch (length) {
        case 1:
            return buffer[0];
        case 2:
            // Two bytes come highest first: 01 02 gives 258.
            return buffer[0] * 256 + buffer[1];
        default: {
            // Three and four bytes come lowest first.
            uint32_t code = uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 |
                            uint32_t(buffer[2]) << 16 | uint32_t(buffer[3]) << 24;
            // 01 02 03 gives 0x030201, or 197121, with the unused top byte 0. Four bytes ending in
            // 80 or above come out negative: FF FF FF FF gives -1. Treat the result as a key, not
            // as an ordered number.
            return static_cast<int>(code);
        }
    }
}

// Writes the bytes of an index made by GetUns8AsIndex, and must be given the same length, because
// the byte order depends on it. Returns the number of bytes written, or 0 when there is no buffer
// or no length.
int CService::GetIndexAsUns8(int code, int length, unsigned char* out) {
    if (!out || length <= 0) return 0;
    // Never more bytes than a code has: the caller's buffer is sized for at most four.
    if (length > 4) length = 4;
    // Shifting an unsigned value gives the same bits for negative indexes as for positive ones,
    // with no sign bits moving in.
    uint32_t value = static_cast<uint32_t>(code);
    if (length == 1) {
        // Higher bits are dropped without notice: 0x141 with length 1 writes 41.
        out[0] = static_cast<unsigned char>(value & 0xFF);
    } else if (length == 2) {
        out[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
        out[1] = static_cast<unsigned char>(value & 0xFF);
    } else {
        // Lowest byte first, mirroring the packing: 197121 with length 3 writes 01 02 03.
        for (int i = 0; i < length; ++i)
            out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    }
    return length;
}

// Converts UTF-8 into the byte form that strings inside a PDF use, for comparison with them. The
// buffer is host memory, which the caller must return through FreePDFMatchText, not delete or
// free.
char* CService::GetPDFMatchText(std::string text, int* length) {
    CScopedASText asText(TextFromUTF8(text));
    ASInt32 len = 0;
    char* bytes = gAcroSupportHFT->ASTextGetPDTextCopy(asText.Get(), &len);
    // The count matters because the bytes may be UTF-16 and then contain zeros; strlen would stop
    // too early. Callers that do not need it may pass null.
    if (length) *length = len;
    return bytes;
}

void CService::FreePDFMatchText(char* bytes) {
    if (bytes) gCoreHFT->Free(bytes);
}

std::string CService::GetRequiredAcrobatVersionMessage() {
    // Uses the same boundary as GetPluginPath: major version 15 and up selects text 65, anything
    // lower text 64.
    return GetStringByID(nAdobeMajorVersion > 14 ? 65 : 64);
}

std::string CService::GetPlatform() { return GetStringByID(54); }

std::string CService::GetFontSource(PDFont* font) {
    if (!font) return {};
    // The pointer overload only adds the null check; the lookup is in the overload taking the font
    // by value.
    return GetFontSource(*font);
}

std::string CService::GetFontSource(PDFont font) {
    // Uses find rather than the index operator, so asking about an unregistered font does not add
    // an empty entry to the table.
    auto found = fontSourceTable.find(font);
    return found != fontSourceTable.end() ? found->second : std::string();
}

std::string CService::GetPDFontName(PDFont* font, bool flag) {
    if (!font) return {};
    return GetPDFontName(*font, flag);
}

std::string CService::GetPDFontName(PDFont font, bool flag) {
    // The host fills an existing text object instead of returning one, so an empty one is created
    // first; the scoped owner releases it after the conversion to UTF-8.
    CScopedASText name(gAcroSupportHFT->ASTextNew());
    gPDModelHFT->PDFontGetName(font, flag, name.Get());
    return UTF8FromASText(name.Get());
}

// Clears the sign bit of the 32-bit pattern: -2.5 is 0xC0200000 and becomes 0x40200000, which is
// 2.5. Negative zero becomes plain zero and a NaN stays a NaN.
float CService::fAbs(float x) {
    uint32_t bits = 0;
    // Copying the bytes is the defined way to see a float as an integer; reading it through a cast
    // pointer would break the aliasing rules.
    std::memcpy(&bits, &x, sizeof bits);
    bits &= 0x7FFFFFFFu;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
