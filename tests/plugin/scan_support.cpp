/*
 * Scans one document through the host's tables and condenses the usage records into a summary
 * keyed by font name. ScanDocument has EnumerateFonts refill the global fontArray, runs the
 * enumerator, copies what it needs out of the store and only then closes the document. The globals
 * fontArray, fontSourceTable and bSinglePage are shared with the plug-in, so they are set before
 * the scan and reset after it.
 */
#include "scan_support.h"

#include "GlyphalyzerMenu.h"
#include "PIMain.h"

namespace scantest {

std::string FontName(const CosObj& fontDict) {
    if (gCosHFT->CosObjGetType(fontDict) != CosDict) return {};
    CosObj name = gCosHFT->CosDictGet(fontDict, "BaseFont");
    if (gCosHFT->CosObjGetType(name) != CosName) return {};
    return gCoreHFT->AtomGetString(gCosHFT->CosNameValue(name));
}

void EnumerateFonts(PDDoc doc) {
    fontArray.clear();
    ASInt32 pages = gPDModelHFT->PDDocGetNumPages(doc);
    // The page range is zero-based and inclusive: a document of three pages passes 0 and 2.
    gPDModelHFT->PDDocEnumFonts(
        doc, 0, pages - 1,
        [](PDFont font, PDFontFlags*, void*) {
            fontArray.push_back(font);
            return true;
        },
        nullptr, nullptr, nullptr);
}

ScanOutcome ScanDocument(fixtures::PluginHost& host, const std::string& path, int page,
                         bool singlePage) {
    ScanOutcome out;
    AVDoc view = host.Host().OpenActiveDocument(path, "", page);
    PDDoc doc = gAcroViewHFT->AVDocGetPDDoc(view);
    fontSourceTable.clear();
    EnumerateFonts(doc);
    out.fontsInDocument = fontArray.size();
    bSinglePage = singlePage;
    {
        CFontPresentGlyphs store(&doc);
        CContentEnumerator enumerator;
        out.result = enumerator.EnumerateDocContent(&doc, &store);
        out.accessed = store.CanAccessContent();
        out.inaccessible = store.GetUnaccessiblePages();
        for (CPresentGlyphs* record : store.GetRecords()) {
            std::string name = FontName(record->FontCosObj());
            out.recordOrder.push_back(name);
            // Two records with the same BaseFont share this entry and the later one overwrites the
            // earlier, while recordOrder keeps both names.
            FontUsage& usage = out.fonts[name];
            usage.codes = record->GetIndexMap();
            usage.minSize = record->GetMinFontSize();
            usage.maxSize = record->GetMaxFontSize();
            usage.orientation = record->GetTextOrientation();
        }
        for (PDFont font : fontArray)
            if (store.FindFontGlyphStorage(gPDModelHFT->PDFontGetCosObj(font))) ++out.fontsInUse;
    }
    for (auto& [font, remark] : fontSourceTable)
        out.remarks[FontName(gPDModelHFT->PDFontGetCosObj(font))] = remark;
    bSinglePage = false;
    fontArray.clear();
    fontSourceTable.clear();
    host.Host().CloseActiveDocument();
    return out;
}

}  // namespace scantest
