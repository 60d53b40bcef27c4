// The report command: one run takes the active document, scans it, builds the font report and
// shows it in a new window.
#include "GlyphalyzerMenu.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ContentEnumerator.h"
#include "ExtractionSummary.h"
#include "GeneralInfoPage.h"
#include "Glyphalyzer.h"
#include "GlyphalyzerInit.h"
#include "Holders.h"
#include "PageUtil.h"
#include "ProgressBar.h"
#include "ReportData.h"
#include "Service.h"

std::vector<PDFont> fontArray;
std::map<PDFont, std::string> fontSourceTable;
ASBool bSinglePage = false;
CProgressBar* pProgressBar = nullptr;

namespace {

constexpr int kRed = fixedOne;
constexpr size_t kMaxDocNameBytes = 1023;
constexpr ASInt32 kProducerBufferSize = 1024;

// Cuts UTF-8 text to at most max bytes without splitting a character.
std::string TruncateUTF8(std::string text, size_t max) {
    if (text.size() <= max) return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string DocumentName(PDDoc doc) {
    ASFile file = gPDModelHFT->PDDocGetFile(doc);
    if (!file) return {};
    ASPathName path = gAcroSupportHFT->ASFileAcquirePathName(file);
    ASFileSys fs = gAcroSupportHFT->ASFileGetFileSys(file);
    holders::PathHolder held(fs, path);
    CScopedASText name(gAcroSupportHFT->ASTextNew());
    gAcroSupportHFT->ASFileSysGetNameFromPathAsASText(fs, path, name.Get());
    return TruncateUTF8(Service.UTF8FromASText(name.Get()), kMaxDocNameBytes);
}

// The UTF-16BE code units of UTF-8 text, through a host text object.
std::string UTF16BEFromUTF8(const std::string& text) {
    CScopedASText asText(gAcroSupportHFT->ASTextFromUnicode(text.c_str(), kUTF8));
    auto* copy = static_cast<unsigned char*>(
        gAcroSupportHFT->ASTextGetUnicodeCopy(asText.Get(), kUTF16BigEndian));
    std::string units;
    if (copy) {
        for (size_t i = 0; copy[i] || copy[i + 1]; i += 2) {
            units += static_cast<char>(copy[i]);
            units += static_cast<char>(copy[i + 1]);
        }
        gCoreHFT->Free(copy);
    }
    return units;
}

std::string UTF8FromUTF16BE(const std::string& units) {
    CScopedASText asText(gAcroSupportHFT->ASTextFromSizedUnicode(
        units.data(), kUTF16BigEndian, static_cast<ASInt32>(units.size())));
    return Service.UTF8FromASText(asText.Get());
}

std::string UTF8FromPDText(const char* bytes, ASInt32 len) {
    CScopedASText asText(gAcroSupportHFT->ASTextFromPDText(bytes, len));
    return Service.UTF8FromASText(asText.Get());
}

// The document's Producer entry: its bytes (at most kProducerBufferSize; none when the entry
// is absent or cannot be read) and, for UTF-16 text, its code units after the byte-order mark
// as big-endian whole units.
struct Producer {
    std::string bytes;
    bool utf16 = false;
    std::string units;

    // As UTF-8; empty when the document names none.
    std::string UTF8() const {
        if (utf16) return UTF8FromUTF16BE(units);
        return bytes.empty() ? std::string()
                             : UTF8FromPDText(bytes.data(), static_cast<ASInt32>(bytes.size()));
    }
};

Producer ReadProducer(PDDoc doc) {
    char producer[kProducerBufferSize] = {};
    ASInt32 len = 0;
    try {
        len = gPDModelHFT->PDDocGetInfo(doc, "Producer", producer, kProducerBufferSize);
    } catch (...) {
        len = 0;  // an unreadable producer reads as unknown
    }
    // The host answers the entry's full size, but copied at most the buffer.
    if (len < 0) len = 0;
    if (len > kProducerBufferSize) len = kProducerBufferSize;

    Producer result;
    result.bytes.assign(producer, static_cast<size_t>(len));
    const auto* bytes = reinterpret_cast<const unsigned char*>(producer);
    const bool bigEndianMark = len >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    const bool littleEndianMark = len > 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (bigEndianMark || littleEndianMark) {
        result.utf16 = true;
        result.units.assign(producer + 2, static_cast<size_t>(len - 2) & ~size_t(1));
        if (littleEndianMark) {
            for (size_t i = 0; i + 1 < result.units.size(); i += 2)
                std::swap(result.units[i], result.units[i + 1]);
        }
    }
    return result;
}

// General-info line 4 and its bookmark: the producer of the analysed document.
void WriteProducerLine(const Producer& producer, const PDBookmark& generalInfo,
                       std::vector<PDBookmark>& infoBookmarks) {
    const std::string label = Service.GetStringByID(32);
    if (!producer.utf16) {
        const bool none = producer.bytes.empty();
        std::string value = none ? std::string(Service.GetStringByID(35)) : producer.bytes;
        // The bookmark takes the PDF text-string bytes as they are; the page line takes UTF-8.
        std::string bookmarkText = label + value;
        infoBookmarks.push_back(Service.CreateInfoBookmark(generalInfo, bookmarkText.c_str(),
                                                           static_cast<int>(bookmarkText.size())));
        std::string lineText = label + (none ? value : producer.UTF8());
        pGeneralInfo->DrawLine(4, lineText.c_str(), -1, 0, 0, 0);
        return;
    }

    std::string title = "\xFE\xFF" + UTF16BEFromUTF8(label) + producer.units;
    infoBookmarks.push_back(
        Service.CreateInfoBookmark(generalInfo, title.data(), static_cast<int>(title.size())));

    // The page line converts UTF-8 into the host encoding of the title font itself.
    std::string lineText = label + producer.UTF8();
    pGeneralInfo->DrawLine(4, lineText.c_str(), -1, 0, 0, 0);
}

// The run's data, where the host asked for it. A file that cannot be written costs the report
// nothing; the host, which chose the file, tells the user.
void WriteRequestedData(PDDoc doc, const ReportRecord& record, const std::string& path) {
    if (path.empty()) return;
    try {
        WriteReportData(doc, record, path);
    } catch (const host::Error& e) {
        if (e.Code() == errFileWrite)
            gRunRequestHFT->DataNotWritten(e.Detail().c_str());
        else
            Service.ExceptionAlert("WriteReportData");
    } catch (...) {
        Service.ExceptionAlert("WriteReportData");
    }
}

// What the host has left unread of the document so far, and the document's problems with it.
// Reading the fonts for their pages can leave more unread: called again once they are made.
void NoteUnreadParts(DocumentRecord& document, PDDoc doc) {
    document.unreadParts.clear();
    if (gUnreadPartsHFT) {
        const ASInt32 parts = gUnreadPartsHFT->PDDocGetNumUnreadParts(doc);
        for (ASInt32 i = 0; i < parts; ++i) {
            char text[1024];
            if (gUnreadPartsHFT->PDDocGetUnreadPart(doc, i, text, sizeof text) >= 0)
                document.unreadParts.emplace_back(text);
        }
    }
    AddDocumentProblems(document);
}

// The document's record, from what the run found before any font page is made.
void FillDocumentRecord(DocumentRecord& document, PDDoc doc, AVDoc avDoc, std::string docName,
                        const std::string& producer, CFontPresentGlyphs& store,
                        CGlyphalyzer& glyphalyzer) {
    document.fileName = std::move(docName);
    document.pageCount = gPDModelHFT->PDDocGetNumPages(doc);
    document.producer = producer;
    document.fontsPresent = static_cast<int>(fontArray.size());
    document.fontsUsed = glyphalyzer.FontsInUse();
    document.singlePage = bSinglePage;
    if (bSinglePage)
        document.scannedPage =
            gAcroViewHFT->AVPageViewGetPageNum(gAcroViewHFT->AVDocGetPageView(avDoc));
    document.contentAccessible = store.CanAccessContent() != 0;
    document.inaccessiblePages = store.GetUnaccessiblePages();
    for (const auto& page : store.GetContentWarnings()) {
        document.contentWarnings.push_back({page.page, page.counts.syntaxErrors,
                                            page.counts.unknownOperators,
                                            page.counts.missingResources});
        if (page.unreadableResources > 0) document.unreadableResourcePages.push_back(page.page);
    }
    document.pageTreeRepaired = (gPDModelHFT->PDDocGetFlags(doc) & kPDDocPageTreeRebuilt) != 0;
    document.xfaForm = DocContainsXFAAcroForm(doc);
    NoteUnreadParts(document, doc);
}

std::string FormatMessage(int id, int a, int b, int c = 0, int d = 0) {
    char text[512];
    std::snprintf(text, sizeof(text), Service.GetStringByID(id), a, b, c, d);
    return text;
}

}  // namespace

AVDoc GetActiveDoc() { return gAcroViewHFT->AVAppGetActiveDoc(); }

bool AnalyzeFontsPDFontEnumPreProc(PDFont font, PDFontFlags* flags, void* clientData) {
    (void)flags;
    (void)clientData;
    fontArray.push_back(font);
    return true;
}

bool DocContainsXFAAcroForm(PDDoc doc) {
    CosObj root = gCosHFT->CosDocGetRoot(gPDModelHFT->PDDocGetCosDoc(doc));
    if (gCosHFT->CosObjGetType(root) != CosDict) return false;
    if (!gCosHFT->CosDictKnown(root, "AcroForm")) return false;
    CosObj acroForm = gCosHFT->CosDictGet(root, "AcroForm");
    if (gCosHFT->CosObjGetType(acroForm) != CosDict) return false;
    if (!gCosHFT->CosDictKnown(acroForm, "XFA")) return false;
    CosObj xfa = gCosHFT->CosDictGet(acroForm, "XFA");
    return gCosHFT->CosObjGetType(xfa) != CosNull &&
           !gCosHFT->CosObjEqual(xfa, gCosHFT->CosNewNull());
}

namespace {

// One run of the report command: scans the active document, then makes the report (or only
// its data), and gives back what a failed or stopped run leaves behind.
class ReportRun {
public:
    // The run proper; every way out of it, early or by a failure, is followed by CleanUp.
    void Run();
    void CleanUp();

private:
    // Collects the document's fonts and what its pages draw with them.
    void ScanDocument(PDDoc doc);
    // Only the data: the records without the pages they would be drawn on.
    void RecordFontsOnly(PDDoc doc, AVDoc avDoc, const std::string& docName,
                         const std::string& dataPath);
    // The general-info lines 1 to 5 and their bookmarks under the "General Info" bookmark.
    void WriteGeneralInfo(PDDoc doc, AVDoc avDoc, const std::string& docName,
                          PDBookmark generalInfo);
    // One page (or more) per font, until the user stops the run.
    void AddFontPages();
    // "General Info" and its entries lead to the report's first page.
    void LinkGeneralInfo(PDBookmark generalInfo);
    // The progress indicator of the font loop, which the font models also tell.
    void StartProgress() {
        m_progress = std::make_unique<CProgressBar>();
        pProgressBar = m_progress.get();
    }

    const std::string m_generalInfoTitle = Service.GetStringByID(33);
    // Destroyed in reverse order: the content walker first, then the builder.
    CGlyphalyzer m_glyphalyzer;
    CContentEnumerator m_contentEnumerator;
    std::unique_ptr<CFontPresentGlyphs> m_fontPresentGlyphs;
    std::vector<PDBookmark> m_infoBookmarks;
    std::unique_ptr<CProgressBar> m_progress;
    PDDoc m_report = nullptr;
    bool m_generalInfoActive = false;
};

void ReportRun::Run() {
    AVDoc avDoc = GetActiveDoc();
    if (!avDoc) return;
    PDDoc doc = gAcroViewHFT->AVDocGetPDDoc(avDoc);

    if (!pOrvaneLogo || !pGeneralInfo) return;
    if (pOrvaneLogo->CheckLogoPrecense() != 0) return;

    std::string docName = DocumentName(doc);
    ScanDocument(doc);

    m_glyphalyzer.InitializeGlyphalyzer();
    const std::string dataPath = RequestedDataPath();
    if (!IsReportDocumentWanted()) {
        RecordFontsOnly(doc, avDoc, docName, dataPath);
        return;
    }
    m_report = m_glyphalyzer.CreateGlyphPDF(docName, m_fontPresentGlyphs.get());
    if (!m_report) return;

    m_generalInfoActive = true;
    pGeneralInfo->Activate(m_report, m_glyphalyzer.GetTitleFont());
    pGeneralInfo->StartTextSegment(-1);

    PDBookmark root = gPDModelHFT->PDDocGetBookmarkRoot(m_report);
    PDBookmark generalInfo = gPDModelHFT->PDBookmarkAddNewChild(root, m_generalInfoTitle.c_str());
    WriteGeneralInfo(doc, avDoc, docName, generalInfo);

    // The summary's bookmark stands right after "General Info"; a document without fonts
    // has nothing to summarise and keeps its report of one page.
    std::unique_ptr<CExtractionSummary> summary;
    if (!fontArray.empty()) {
        summary = std::make_unique<CExtractionSummary>(m_report, m_glyphalyzer.GetTitleFont());
        summary->CreateBookmark(root);
    }

    AddFontPages();

    m_glyphalyzer.OpenGlyphAVDoc();
    m_generalInfoActive = false;
    const int lastGeneralInfoPage = pGeneralInfo->GetInsertPosition();
    pGeneralInfo->Release();

    NoteUnreadParts(m_glyphalyzer.GetReportRecord().document, doc);
    if (summary)
        summary->Build(m_glyphalyzer.GetReportRecord(), m_glyphalyzer.GetFontBookmarks(),
                       lastGeneralInfoPage);
    WriteRequestedData(doc, m_glyphalyzer.GetReportRecord(), dataPath);
    LinkGeneralInfo(generalInfo);
}

void ReportRun::ScanDocument(PDDoc doc) {
    fontArray.clear();
    fontSourceTable.clear();

    ASInt32 pages = gPDModelHFT->PDDocGetNumPages(doc);
    gPDModelHFT->PDDocEnumFonts(doc, 0, pages - 1, AnalyzeFontsPDFontEnumPreProc, nullptr, nullptr,
                                nullptr);

    m_fontPresentGlyphs = std::make_unique<CFontPresentGlyphs>(&doc);
    m_contentEnumerator.EnumerateDocContent(&doc, m_fontPresentGlyphs.get());
    m_fontPresentGlyphs->CompactPages();
}

void ReportRun::RecordFontsOnly(PDDoc doc, AVDoc avDoc, const std::string& docName,
                                const std::string& dataPath) {
    if (!m_glyphalyzer.PrepareRecordsOnly(docName, m_fontPresentGlyphs.get())) return;
    FillDocumentRecord(m_glyphalyzer.GetReportRecord().document, doc, avDoc, docName,
                       ReadProducer(doc).UTF8(), *m_fontPresentGlyphs, m_glyphalyzer);
    StartProgress();
    pProgressBar->BeginOperation(Service.GetStringByID(37), asSessionScript);
    pProgressBar->Duration(static_cast<int>(fontArray.size()));
    for (size_t i = 0; i < fontArray.size(); ++i) {
        m_glyphalyzer.AddFontRecordOnly(fontArray[i]);
        pProgressBar->CurrValue(static_cast<int>(i));
        // Stopped as a report would be: the data holds the fonts made so far.
        if (!pProgressBar->IsActive()) break;
    }
    NoteUnreadParts(m_glyphalyzer.GetReportRecord().document, doc);
    WriteRequestedData(doc, m_glyphalyzer.GetReportRecord(), dataPath);
}

void ReportRun::WriteGeneralInfo(PDDoc doc, AVDoc avDoc, const std::string& docName,
                                 PDBookmark generalInfo) {
    pGeneralInfo->DrawLine(1, m_generalInfoTitle.c_str(), -1, 0, 0, 0);

    // Line 2: the document's name.
    {
        char text[1536];
        std::snprintf(text, sizeof(text), Service.GetStringByID(46), docName.c_str());
        CScopedASText asText(gAcroSupportHFT->ASTextFromUnicode(text, kUTF8));
        m_infoBookmarks.push_back(Service.CreateInfoBookmark(generalInfo, asText.Get()));
        pGeneralInfo->DrawLine(2, text, -1, 0, 0, 0);
    }

    // Line 3: pages and fonts.
    {
        int fonts = static_cast<int>(fontArray.size());
        const ASInt32 pages = gPDModelHFT->PDDocGetNumPages(doc);
        std::string text;
        if (bSinglePage) {
            AVPageView pageView = gAcroViewHFT->AVDocGetPageView(avDoc);
            int page = gAcroViewHFT->AVPageViewGetPageNum(pageView) + 1;
            text = FormatMessage(77, pages, fonts, m_glyphalyzer.FontsInUse(), page);
        } else {
            text = FormatMessage(47, pages, fonts);
        }
        pGeneralInfo->DrawLine(3, text.c_str(), -1, 0, 0, 0);
        m_infoBookmarks.push_back(Service.CreateInfoBookmark(generalInfo, text.c_str(), -1));
    }

    const Producer producer = ReadProducer(doc);
    WriteProducerLine(producer, generalInfo, m_infoBookmarks);

    const DocumentRecord& document = m_glyphalyzer.GetReportRecord().document;
    FillDocumentRecord(m_glyphalyzer.GetReportRecord().document, doc, avDoc, docName,
                       producer.UTF8(), *m_fontPresentGlyphs, m_glyphalyzer);

    // Line 5: warnings.
    if (DocContainsXFAAcroForm(doc)) {
        pGeneralInfo->DrawLine(5, Service.GetStringByID(58), -1, kRed, 0, 0);
        if (!fontArray.empty())
            pGeneralInfo->DrawLine(5, Service.GetStringByID(59), -1, kRed, 0, 0);
    }
    if (fontArray.empty()) pGeneralInfo->DrawLine(5, Service.GetStringByID(36), -1, kRed, 0, 0);
    // Named when any page could not be read in full, not only when none could: fonts of
    // the pages that could are reported, but the report is incomplete.
    if (!m_fontPresentGlyphs->CanAccessContent() ||
        !m_fontPresentGlyphs->GetUnaccessiblePages().empty()) {
        pGeneralInfo->DrawLine(5, Service.GetStringByID(21), -1, kRed, 0, 0);
        m_fontPresentGlyphs->UnaccessiblePagesAlert(5);
    }
    // Fonts in resources that could not be read are missing from the report; without any
    // others it would only say that there are no fonts. On a line of its own below the others.
    if (!document.unreadableResourcePages.empty()) {
        CGeneralInfoSegment* segment = pGeneralInfo->GetSegment();
        const int line = segment ? segment->GetMaxLine() - segment->GetStartLine() + 2 : 6;
        pGeneralInfo->DrawLine(
            line, FormatMessage(249, static_cast<int>(document.unreadableResourcePages.size()), 0),
            kRed, 0, 0);
    }

    pGeneralInfo->StopTextSegment(nullptr);
}

void ReportRun::AddFontPages() {
    int fonts = static_cast<int>(fontArray.size());
    StartProgress();
    pProgressBar->BeginOperation(Service.GetStringByID(37), asSessionScript);
    pProgressBar->Duration(fonts);

    int k = 0;
    for (size_t i = 0; i < fontArray.size(); ++i) {
        m_glyphalyzer.AddPageToGlyphPDF(fontArray[i]);
        if (pProgressBar) {
            pProgressBar->CurrValue(k);
            ++k;
            if (!pProgressBar->IsActive()) break;
        }
    }
}

void ReportRun::LinkGeneralInfo(PDBookmark generalInfo) {
    holders::PageHolder firstPage(gPDModelHFT->PDDocAcquirePage(m_report, 0));
    PDPage page = firstPage.Get();
    PDAction action = Service.CreateViewDestinationAction(&m_report, &page);
    if (!gPDModelHFT->PDActionIsValid(action)) return;
    gPDModelHFT->PDBookmarkSetAction(generalInfo, action);
    for (const PDBookmark& bookmark : m_infoBookmarks)
        if (gPDModelHFT->PDBookmarkIsValid(bookmark))
            gPDModelHFT->PDBookmarkSetAction(bookmark, action);
}

void ReportRun::CleanUp() {
    m_fontPresentGlyphs.reset();
    pageutil::ForgetSharedObjects();
    if (m_progress) {
        m_progress->EndOperation();
        pProgressBar = nullptr;
        m_progress.reset();
    }
    if (m_report && !m_glyphalyzer.GetGlyphAVDoc()) {
        // A failed run leaves no half-written general-info state behind for the next run,
        // and a report that never reached a window is given back.
        try {
            if (m_generalInfoActive) pGeneralInfo->Release();
        } catch (...) {
        }
        holders::DocHolder unshown(m_report);  // closed here, quietly
        m_report = nullptr;
    }
}

}  // namespace

void execAnalyzeFonts(void* clientData) {
    (void)clientData;
    ReportRun run;
    try {
        run.Run();
    } catch (...) {
        Service.ExceptionAlert("Exec Analyze Font");
    }
    run.CleanUp();
}

bool enableAnalyzeFonts(void* clientData) {
    (void)clientData;
    return GetActiveDoc() != nullptr;
}

bool markedAnalyzeFonts(void* clientData) {
    (void)clientData;
    return false;
}

void execSinglePageFonts(void* clientData) {
    (void)clientData;
    bSinglePage = !bSinglePage;
}

bool enableSinglePageFonts(void* clientData) {
    (void)clientData;
    return true;
}

bool markedSinglePageFonts(void* clientData) {
    (void)clientData;
    return bSinglePage;
}
