// The general-info pages and the logo stamp.
#include "GeneralInfoPage.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <qpdf/QPDFCryptoProvider.hh>
#include <vector>

#include "Holders.h"
#include "PageTitle.h"
#include "PageUtil.h"
#include "PluginLimits.h"
#include "Service.h"
#include "orvane_logo_digest.h"

CGeneralInfo* pGeneralInfo = nullptr;
// Null means a run without a logo: Activate, CreateGeneralInfoPage and FitTitleBesideLogo each
// test it, and the title then gets the full text width.
CLogo* pOrvaneLogo = nullptr;

namespace {

// Page size in points. With this width kTextRight comes to 595 - 50 = 545.
constexpr float kPageWidth = 595.0f;
constexpr float kPageHeight = 792.0f;
// Title text ends as far from the right edge as it starts from the left one.
constexpr float kTextRight = kPageWidth - 50.0f;
// A segment needs this many lines below its start (the seven title lines of a font).
constexpr int kSegmentLines = 7;
constexpr int kFirstLineOfContinuation = 2;
// Distance of two general-info lines, for a segment that has no line above it.
constexpr ASFixed kLineDistance = 16 * fixedOne;

// The members run left, top, right, bottom, so the page height stands in second place and the
// origin is the lower left corner.
ASFixedRect ReportMediaBox() {
    return ASFixedRect{0, FloatToFixed(kPageHeight), FloatToFixed(kPageWidth), 0};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CGeneralInfoPage
// ---------------------------------------------------------------------------------------

CGeneralInfoPage::CGeneralInfoPage(PDDoc report, PDPage page, PDEFont titleFont)
    : CCurrentFontPage(report, page, titleFont) {}

CPageTitle* CGeneralInfoPage::GetPageTitle() { return m_pPageTitle.get(); }

// Returns what InsertTitleText returns, or -1 after an exception. StopTextSegment moves its line
// position on only when the result is 0.
int CGeneralInfoPage::AdoptTitleText() {
    try {
        return InsertTitleText();
    } catch (...) {
        Service.ExceptionAlert("CGeneralInfoPage::AdoptTitleText");
        return -1;
    }
}

// ---------------------------------------------------------------------------------------
// CGeneralInfoSegment
// ---------------------------------------------------------------------------------------

CGeneralInfoSegment::CGeneralInfoSegment(CGeneralInfoPage* page, int startLine)
    : m_nStartLine(startLine),
      m_nMaxLine(startLine),
      m_nCurrentLine(startLine),
      m_pPageTitle(page != nullptr ? page->GetPageTitle() : nullptr),
      m_pPage(page) {}

int CGeneralInfoSegment::DrawLine(int line, PDEFont font, const char* text, int length, int r,
                                  int g, int b) {
    m_nCurrentLine = m_nStartLine + line - 1;
    // The first line of the first page is the report's heading.
    if (m_nCurrentLine == 1 && r == 0 && g == 0 && b == 0) b = CGeneralInfo::kHeadingBlue;
    // A segment made without a page draws nothing but still counts its lines, so callers need not
    // check whether the page came about.
    if (m_pPageTitle != nullptr) {
        m_pPageTitle->SetTitleFont(font);
        m_pPageTitle->AddTextToLine(m_nCurrentLine, text, length, r, g, b, 0);
    }
    // Lines may be drawn in any order. The maximum, not the last line drawn, decides where the
    // area ends and where the next segment starts.
    m_nMaxLine = std::max(m_nMaxLine, m_nCurrentLine);
    return 0;
}

int CGeneralInfoSegment::GetStartLine() { return m_nStartLine; }

int CGeneralInfoSegment::GetCurrentLine() { return m_nCurrentLine; }

int CGeneralInfoSegment::GetMaxLine() { return m_nMaxLine; }

// Gives the rectangle a link over the segment should cover, from the start point of the line above
// the segment down to that of its last line. It stays all zero when there is no page title or a
// line cannot be found.
void CGeneralInfoSegment::GetAreaBox(ASFixedRect* rect) {
    *rect = ASFixedRect{};
    if (m_pPageTitle == nullptr) return;
    CPageTitleLine* first = m_pPageTitle->GetNthLine(m_nStartLine);
    // Lines beyond the page were dropped; the area ends with the page's last line.
    CPageTitleLine* last =
        m_pPageTitle->GetNthLine(std::min(m_nMaxLine, m_pPageTitle->GetLineCount()));
    if (first == nullptr || last == nullptr) return;
    if (CPageTitleLine* above = m_pPageTitle->GetNthLine(m_nStartLine - 1); above != nullptr) {
        rect->left = above->InitialPoint()->h;
        rect->top = above->InitialPoint()->v;
    } else {
        rect->left = first->InitialPoint()->h;
        rect->top = first->InitialPoint()->v + kLineDistance;
    }
    rect->right = std::max(first->CurrentPoint()->h, last->CurrentPoint()->h);
    rect->bottom = last->InitialPoint()->v;
}

// ---------------------------------------------------------------------------------------
// CGeneralInfo
// ---------------------------------------------------------------------------------------

CGeneralInfo::CGeneralInfo()
    : m_pdDoc(nullptr),
      m_pdPage(nullptr),
      m_pTitleFont(nullptr),
      m_nCurrentLine(1),
      m_nLinesPerPage(kLinesPerPage),
      m_nInsertPosition(-1) {}

CGeneralInfo::~CGeneralInfo() = default;

// Starts a new report and drops what is left of the previous one. The segment goes before the page
// because it holds plain pointers to the page and its title.
int CGeneralInfo::Activate(PDDoc report, PDEFont titleFont) {
    m_pSegment.reset();
    m_pPage.reset();
    m_pdDoc = report;
    m_pTitleFont = titleFont;
    m_pdPage = nullptr;
    m_nInsertPosition = -1;
    m_nCurrentLine = 1;
    // The graphics must be in the report before the first page is made, because that page measures
    // the logo to fit its title and then inserts it.
    if (pOrvaneLogo != nullptr) pOrvaneLogo->AcquireLogoXObjects(report);
    return CreateGeneralInfoPage();
}

int CGeneralInfo::CreateGeneralInfoPage() {
    // A segment must never write into a page that failed to come about.
    m_pPage.reset();
    try {
        m_pdPage = gPDModelHFT->PDDocCreatePage(m_pdDoc, m_nInsertPosition, ReportMediaBox());
        // The position names the page to insert after, with -1 for before the first. The first
        // general-info page thus becomes page 0 and the position 0, so the next one follows it as
        // page 1. If creating the page throws, the position stays as it was.
        ++m_nInsertPosition;
        auto page = std::make_unique<CGeneralInfoPage>(m_pdDoc, m_pdPage, m_pTitleFont);
        page->Initialize();
        page->ActivatePage();
        page->GetPageTitle()->ReserveLines(m_nLinesPerPage);
        FitTitleBesideLogo(page->GetPageTitle(), 0);
        // The page is adopted only once its title is ready. An exception in any step before this
        // leaves m_pPage null, which the segment code copes with.
        m_pPage = std::move(page);
        // InsertLogo handles its own exceptions and its result is not used, so a page whose logo
        // fails still takes text.
        if (pOrvaneLogo != nullptr) pOrvaneLogo->InsertLogo(m_pdDoc, m_pdPage, 0);
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CGeneralInfo::CreateGeneralInfoPage");
        return -1;
    }
}

void CGeneralInfo::StartTextSegment(int start) {
    if (start > 0) m_nCurrentLine = start;
    if (m_nCurrentLine + kSegmentLines > m_nLinesPerPage) {
        // The full page has to be released here, since CreateGeneralInfoPage begins by discarding
        // the page object.
        if (m_pPage != nullptr) m_pPage->ReleasePage();
        CreateGeneralInfoPage();
        m_nCurrentLine = kFirstLineOfContinuation;
    }
    // The segment does not own the page. When the new page failed, it gets null and only counts
    // lines.
    m_pSegment = std::make_unique<CGeneralInfoSegment>(m_pPage.get(), m_nCurrentLine);
}

int CGeneralInfo::DrawLine(int line, const char* text, int length, int r, int g, int b) {
    return DrawLine(line, m_pTitleFont, text, length, r, g, b);
}

int CGeneralInfo::DrawLine(int line, PDEFont font, const char* text, int length, int r, int g,
                           int b) {
    // Text needs an open segment: before StartTextSegment or after StopTextSegment the call draws
    // nothing and returns -1.
    if (m_pSegment == nullptr) return -1;
    m_pSegment->DrawLine(line, font, text, length, r, g, b);
    return 0;
}

// Closes the segment: puts its text on the page, moves the current line past it and, given a valid
// action, lays a link over its area. Without an open segment it does nothing.
int CGeneralInfo::StopTextSegment(PDAction* action) {
    if (m_pSegment == nullptr) return 0;
    if (m_pPage != nullptr && m_pPage->AdoptTitleText() == 0) {
        // One empty line between segments.
        m_nCurrentLine = m_pSegment->GetMaxLine() + 2;
    }
    bool linkable = false;
    if (action != nullptr) {
        try {
            linkable = gPDModelHFT->PDActionIsValid(*action);
        } catch (...) {
            // An action that cannot even be checked counts as invalid: the text stays, without a
            // link.
            linkable = false;
        }
    }
    // This must come before the segment is reset, because the link's area is read from it.
    if (linkable) CreateLinkAnnot(action);
    m_pSegment.reset();
    return 0;
}

// Returns 0 even when the link fails. The failure is shown to the user, but the text already on
// the page stands without it.
int CGeneralInfo::CreateLinkAnnot(PDAction* action) {
    if (m_pSegment == nullptr || m_pdPage == nullptr || action == nullptr) return 0;
    try {
        ASFixedRect area;
        m_pSegment->GetAreaBox(&area);
        pageutil::AddLinkAnnot(m_pdDoc, m_pdPage, area, *action);
    } catch (...) {
        Service.ExceptionAlert("CGeneralInfo::CreateLinkAnnot");
    }
    return 0;
}

// Ends work on the current page and returns the line and insert positions to their starting
// values. The report and title font pointers are kept until Activate replaces them.
void CGeneralInfo::Release() {
    m_pSegment.reset();
    if (m_pPage != nullptr) {
        m_pPage->ReleasePage();
        m_pPage.reset();
    }
    m_pdPage = nullptr;
    m_nInsertPosition = -1;
    m_nCurrentLine = 1;
}

// ---------------------------------------------------------------------------------------
// CLogo
// ---------------------------------------------------------------------------------------

namespace {

constexpr ASInt32 kReadChunk = 64 * 1024;

// Whether the file's bytes are the logo built with this plug-in.
bool IsShippedLogo(ASFile file) {
    const int64_t size = gAcroSupportHFT->ASFileGetEOF(file);
    // An empty or oversized file is refused before any of it is read, which bounds the work done
    // on a wrong file.
    if (size <= 0 || size > CurrentPluginLimits().maxLogoFileSize) return false;
    CSha256 digest;
    std::vector<char> buffer(kReadChunk);
    int64_t total = 0;
    while (total < size) {
        // The last chunk asks only for what is left: a file of 150,000 bytes is read as 65,536,
        // 65,536 and 18,928.
        const ASInt32 wanted = static_cast<ASInt32>(std::min<int64_t>(kReadChunk, size - total));
        const ASInt32 got = gAcroSupportHFT->ASFileRead(file, buffer.data(), wanted);
        // A read that fails or ends early leaves total below size, and the check after the loop
        // then refuses the file without comparing a digest of part of it.
        if (got <= 0) break;
        digest.Update(reinterpret_cast<const unsigned char*>(buffer.data()),
                      static_cast<size_t>(got));
        total += got;
    }
    if (total != size) return false;
    const std::string hex = digest.HexDigest();
    // Case is ignored because HexDigest writes lower-case letters, while the stored digest may use
    // either.
    return strcasecmp(hex.c_str(), kOrvaneLogoSha256) == 0;
}

}  // namespace

CLogo::CLogo() : m_strFileName("Orvane_logo.pdf"), m_pdOwnerDoc(nullptr), m_pathName(nullptr) {}

CLogo::~CLogo() {
    // The path can be released only through the host's function table, so nothing is done when
    // that table is gone. Exceptions are swallowed because none may leave a destructor.
    if (m_pathName == nullptr || gAcroSupportHFT == nullptr) return;
    try {
        gAcroSupportHFT->ASFileSysReleasePath(gAcroSupportHFT->ASGetDefaultFileSys(), m_pathName);
    } catch (...) {
    }
}

// A variant is 0 or 1, and any other number counts as no logo. It is present once KeepLogoXObject
// has stored a copied object for it.
bool CLogo::HasLogo(int variant) const {
    if (variant < 0 || variant > 1) return false;
    return gCosHFT->CosObjGetType(m_variants[variant].cosLogo) != CosNull;
}

CosObj CLogo::GetLogoObject(int variant) const {
    if (variant < 0 || variant > 1) return CosObj();
    return m_variants[variant].cosLogo;
}

// Computes the logo's upright bounding box on the page. An image with matrix a = 100, d = 50, h =
// 450, v = 730 and no skew gives left 450, right 550, bottom 730 and top 780. On failure it
// returns false and leaves the caller's box untouched.
bool CLogo::GetLogoBox(int variant, ASFixedRect* box) const {
    if (!HasLogo(variant) || box == nullptr) return false;
    const LogoVariant& logo = m_variants[variant];
    // Reads an array of exactly count numbers. It may have filled part of the output before
    // failing, so the callers give up on false.
    auto numbers = [](const CosObj& array, double* out, ASInt32 count) {
        if (gCosHFT->CosObjGetType(array) != CosArray || gCosHFT->CosArrayLength(array) != count)
            return false;
        for (ASInt32 i = 0; i < count; ++i) {
            CosObj item = gCosHFT->CosArrayGet(array, i);
            const CosType type = gCosHFT->CosObjGetType(item);
            if (type != CosInteger && type != CosReal) return false;
            out[i] = gCosHFT->CosFloatValue(item);
        }
        return true;
    };
    // An image fills the unit square; a form its box, through its own matrix.
    double area[4] = {0, 0, 1, 1};
    double form[6] = {1, 0, 0, 1, 0, 0};
    if (logo.nKind == kPDEForm) {
        if (!numbers(gCosHFT->CosDictGet(logo.cosLogo, "BBox"), area, 4)) return false;
        // A form without a Matrix keeps the identity set above, but a Matrix that is present and
        // malformed makes the whole box fail.
        if (gCosHFT->CosDictKnown(logo.cosLogo, "Matrix") &&
            !numbers(gCosHFT->CosDictGet(logo.cosLogo, "Matrix"), form, 6))
            return false;
    }
    const ASFixedMatrix& m = logo.matrix;
    const double page[6] = {FixedToFloat(m.a), FixedToFloat(m.b), FixedToFloat(m.c),
                            FixedToFloat(m.d), FixedToFloat(m.h), FixedToFloat(m.v)};
    double left = 0, right = 0, bottom = 0, top = 0;
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of the corner number picks the left or right x and bit 1 the lower or upper y, so
        // 0 to 3 visit all four corners. All are needed because a rotation or skew can make any of
        // them the outermost.
        const double x = area[corner & 1 ? 2 : 0], y = area[corner & 2 ? 3 : 1];
        // The form's own matrix comes first and the element's page matrix second. Swapping them
        // would give a different place whenever the form's matrix is not the identity.
        const double fx = form[0] * x + form[2] * y + form[4];
        const double fy = form[1] * x + form[3] * y + form[5];
        const double px = page[0] * fx + page[2] * fy + page[4];
        const double py = page[1] * fx + page[3] * fy + page[5];
        // The first corner sets the limits. Starting the minimum from 0 would stretch the box to
        // the page origin.
        left = corner == 0 ? px : std::min(left, px);
        right = corner == 0 ? px : std::max(right, px);
        bottom = corner == 0 ? py : std::min(bottom, py);
        top = corner == 0 ? py : std::max(top, py);
    }
    *box = ASFixedRect{
        FloatToFixed(static_cast<float>(left)), FloatToFixed(static_cast<float>(top)),
        FloatToFixed(static_cast<float>(right)), FloatToFixed(static_cast<float>(bottom))};
    return true;
}

// Sets the room for the title text and must know the logo, so the graphics have to be acquired
// first. When no box can be had, the text area is limited by its right edge alone.
void FitTitleBesideLogo(CPageTitle* title, int variant) {
    if (title == nullptr) return;
    ASFixedRect logo;
    const bool hasLogo = pOrvaneLogo != nullptr && pOrvaneLogo->GetLogoBox(variant, &logo);
    title->SetTextArea(kTextRight, hasLogo ? &logo : nullptr);
}

// Returns 0 also when the plug-in folder is unknown. The full path is then empty, which makes
// AcquireLogoXObjects stop before opening a file.
int CLogo::CheckLogoPrecense() {
    std::string folder;
    try {
        folder = Service.GetPluginPath();
        if (folder.empty()) {
            // Without a folder there is no logo to find: the run goes on without one.
            m_strFullPath.clear();
            gAcroViewHFT->AVAlertNote("plugin path not found");
            return 0;
        }
    } catch (...) {
        Service.ExceptionAlert("CLogo::CheckLogoPrecense");
        return -1;
    }
    return CheckLogoFile(folder);
}

// Returns 0 when the file is the expected logo, -1 when it cannot be opened or an exception
// occurs, and -2 when its bytes differ.
int CLogo::CheckLogoFile(const std::string& folder) {
    try {
        // Nothing is put between the two parts, so the folder must end with its separator.
        m_strFullPath = folder + m_strFileName;
        ASFileSys fileSys = gAcroSupportHFT->ASGetDefaultFileSys();
        if (m_pathName != nullptr) {
            ASPathName old = m_pathName;
            // The member is cleared before the release, so that if the release throws, the
            // destructor does not release the same path again.
            m_pathName = nullptr;
            gAcroSupportHFT->ASFileSysReleasePath(fileSys, old);
        }
        m_pathName = Service.ASPathFromUTF8(m_strFullPath);
        ASFile opened = nullptr;
        if (m_pathName == nullptr ||
            gAcroSupportHFT->ASFileSysOpenFile(fileSys, m_pathName, ASFILE_READ, &opened) != 0 ||
            opened == nullptr) {
            Service.AlertNoteASText(Service.GetStringByID(57));
            return -1;
        }
        holders::FileHolder file(opened);
        const bool shipped = IsShippedLogo(file.Get());
        file.Reset();
        if (!shipped) {
            Service.AlertNoteASText(Service.GetStringByID(57));
            return -2;
        }
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CLogo::CheckLogoPrecense");
        return -1;
    }
}

// Copies the logo graphics into the report, page 0 of the logo file giving variant 0 and page 1
// variant 1. Earlier copies are forgotten first because they belong to the previous report.
int CLogo::AcquireLogoXObjects(PDDoc report) {
    for (LogoVariant& variant : m_variants) variant = LogoVariant{};
    m_pdOwnerDoc = nullptr;
    if (m_strFullPath.empty() || m_pathName == nullptr) return 0;

    try {
        ASFileSys fileSys = gAcroSupportHFT->ASGetDefaultFileSys();
        ASFile opened = nullptr;
        const ASInt32 error =
            gAcroSupportHFT->ASFileSysOpenFile(fileSys, m_pathName, ASFILE_READ, &opened);
        if (error != 0) return error;
        holders::FileHolder file(opened);
        // The document reads from the open file. Being declared after the file holder, it is
        // destroyed first, while the file is still there.
        holders::DocHolder logoDoc(gPDModelHFT->PDDocOpenFromASFile(file.Get(), nullptr, false));
        // A file with another number of pages is no error: both variants stay empty and the report
        // goes without a logo.
        if (gPDModelHFT->PDDocGetNumPages(logoDoc.Get()) == 2) {
            for (int i = 0; i < 2; ++i) {
                holders::PageHolder page(gPDModelHFT->PDDocAcquirePage(logoDoc.Get(), i));
                holders::PageContentHolder held(page.Get(), gExtensionID);
                PDEContent content = held.Get();
                const ASInt32 count =
                    content != nullptr ? gPDFEditReadHFT->PDEContentGetNumElems(content) : 0;
                for (ASInt32 e = 0; e < count; ++e) {
                    PDEElement elem = gPDFEditReadHFT->PDEContentGetElem(content, e);
                    const PDEType kind = gPDFEditReadHFT->PDEObjectGetType(elem);
                    CosObj graphic;
                    // An image that is not a Cos object, such as an inline one, cannot be copied
                    // this way and is passed over in favour of a later element.
                    if (kind == kPDEImage && gPDFEditReadHFT->PDEImageIsCosObj(elem)) {
                        graphic = gPDFEditReadHFT->PDEImageGetCosObj(elem);
                    } else if (kind == kPDEForm) {
                        graphic = gPDFEditReadHFT->PDEFormGetCosObj(elem);
                    } else {
                        continue;
                    }
                    // The copy must be made while the logo document is open. If it fails, the
                    // variant's object stays null and HasLogo answers false, whatever matrix and
                    // kind are set next.
                    KeepLogoXObject(report, graphic, i);
                    gPDFEditReadHFT->PDEElementGetMatrix(elem, &m_variants[i].matrix);
                    m_variants[i].nKind = kind;
                    // Only the first usable image or form of a page counts as its logo.
                    break;
                }
            }
        }
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CLogo::AcquireLogoXObject");
        return -1;
    }
}

int CLogo::KeepLogoXObject(PDDoc report, CosObj object, int variant) {
    if (variant < 0 || variant > 1) return -1;
    try {
        m_pdOwnerDoc = report;
        // The last argument makes the copy take in indirect objects too, such as an image's soft
        // mask, so that nothing in it refers back to the logo document.
        m_variants[variant].cosLogo =
            gCosHFT->CosObjCopy(object, gPDModelHFT->PDDocGetCosDoc(report), true);
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CLogo::KeepLogoXObject");
        return -1;
    }
}

// Places a variant on a page with the matrix it had in the logo file. A missing variant is no
// error and returns 0.
int CLogo::InsertLogo(PDDoc report, PDPage page, int variant) {
    if (!HasLogo(variant)) return 0;
    try {
        if (report != m_pdOwnerDoc) {
            // Both graphics move to the new owner: a graphic left behind would be a reference
            // into another document.
            CosDoc target = gPDModelHFT->PDDocGetCosDoc(report);
            for (LogoVariant& other : m_variants) {
                if (gCosHFT->CosObjGetType(other.cosLogo) != CosNull) {
                    other.cosLogo = gCosHFT->CosObjCopy(other.cosLogo, target, true);
                }
            }
            m_pdOwnerDoc = report;
        }
        LogoVariant& logo = m_variants[variant];
        holders::PageContentHolder content(page, gExtensionID);
        // The content takes its own reference to the element.
        holders::PDEHolder elem;
        if (logo.nKind == kPDEImage) {
            elem.Reset(gPDFEditWriteHFT->PDEImageCreateFromCosObj(&logo.cosLogo, &logo.matrix,
                                                                  nullptr, nullptr));
        } else if (logo.nKind == kPDEForm) {
            elem.Reset(
                gPDFEditWriteHFT->PDEFormCreateFromCosObj(&logo.cosLogo, nullptr, &logo.matrix));
        }
        // As the first element the logo is painted before everything else, so later page content
        // lies over it.
        if (elem && content.Get() != nullptr)
            gPDFEditWriteHFT->PDEContentAddElem(content.Get(), kPDEBeforeFirst, elem.Get());
        elem.Reset();
        // Adding the element changes only the content in memory; this call writes it back to the
        // page.
        gPagePDEContentHFT->PDPageSetPDEContent(page, gExtensionID);
        return 0;
    } catch (...) {
        Service.ExceptionAlert("CLogo::InsertLogo");
        return -1;
    }
}

// ---------------------------------------------------------------------------------------
// CSha256
// ---------------------------------------------------------------------------------------

CSha256::CSha256() : m_impl(QPDFCryptoProvider::getImpl()) { m_impl->SHA2_init(256); }

CSha256::~CSha256() = default;

void CSha256::Update(const unsigned char* data, size_t length) {
    if (length > 0) m_impl->SHA2_update(data, length);
}

// Finishes the hash, so call it once, after the last Update. The result has 64 characters, two for
// each of the 32 bytes.
std::string CSha256::HexDigest() {
    m_impl->SHA2_finalize();
    const std::string digest = m_impl->SHA2_digest();
    std::string hex;
    char digits[3];
    // The bytes are taken as unsigned because a negative char would be widened with its sign and
    // print as ffffffe3 instead of e3.
    for (unsigned char byte : digest) {
        // The leading zero keeps each byte two digits wide: 10 becomes 0a, not a.
        snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}
