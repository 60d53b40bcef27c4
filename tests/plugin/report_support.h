// Helpers for the report page tests: a report document with its title font made by the report
// builder, the global general-info builder and logo for one test, and a qpdf view of what a
// saved report shows.
#pragma once

#include <memory>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "GeneralInfoPage.h"
#include "Glyphalyzer.h"
#include "PIMain.h"
#include "fixtures/plugin_host.h"

namespace reporttest {

// A new report document and the title font, made the way a run makes them.
class ReportDoc {
public:
    ReportDoc();
    ~ReportDoc();
    ReportDoc(const ReportDoc&) = delete;
    ReportDoc& operator=(const ReportDoc&) = delete;

    PDDoc Doc() const { return m_doc; }
    PDEFont TitleFont() { return m_builder.GetTitleFont(); }
    CGlyphalyzer& Builder() { return m_builder; }
    PDBookmark Root() const { return gPDModelHFT->PDDocGetBookmarkRoot(m_doc); }
    // Writes the document through the host and opens the file with qpdf.
    std::shared_ptr<QPDF> SaveAndRead(host::Host& host, const std::string& tag);

private:
    CGlyphalyzer m_builder;
    PDDoc m_doc = nullptr;
};

// Installs pGeneralInfo and pOrvaneLogo for one test and removes them again.
class ReportGlobals {
public:
    ReportGlobals();
    ~ReportGlobals();
    ReportGlobals(const ReportGlobals&) = delete;
    ReportGlobals& operator=(const ReportGlobals&) = delete;
};

// A non-embedded standard font dictionary (WinAnsiEncoding) made in the report document.
CosObj StandardFontDict(PDDoc doc, const char* baseFont);

// A text shown by a page's content: its bytes and the fill colour it was shown in.
struct ShownText {
    std::string bytes;
    double r = 0, g = 0, b = 0;
};
// Texts of a page's content in content order (Tj, TJ, ' and ").
std::vector<ShownText> ShownTexts(QPDFObjectHandle page);
// Everything the page's content shows, joined.
std::string PageText(QPDFObjectHandle page);
// The texts the page's content shows in red, joined.
std::string RedText(QPDFObjectHandle page);
// The operators of a page's content in order, with their operands as unparsed text.
std::vector<std::string> Operators(QPDFObjectHandle page);

// A font page appended to the report as the report builder makes it (media box, logo variant
// 1); acquired for the caller, who releases it or hands it to a page object.
PDPage NewFontPage(PDDoc doc);
// Index 1 with the page released again.
int AddFontPage(PDDoc doc);

// The page dictionary of a report page, and the kinds of the elements its content holds.
CosObj PageCosObj(PDDoc doc, int index);
std::vector<PDEType> ElementTypes(PDDoc doc, int index);

// A bookmark of a saved report: its title and its dictionary.
struct Outline {
    std::string title;
    QPDFObjectHandle item;
};
// The children of an outline item (or of the outline root), in order.
std::vector<Outline> Children(QPDFObjectHandle parent);
// The page a bookmark or link leads to (its /Dest, or its action's /D); empty when none.
QPDFObjGen DestinationPage(QPDFObjectHandle item);

// Folder holding the module and the shipped logo.
std::string PluginFolder();

}  // namespace reporttest
