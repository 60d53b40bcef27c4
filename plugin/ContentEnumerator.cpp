/*
 * Walks a document's pages and records for each font which codes are shown, how often, on which
 * pages, and in what sizes and orientations. EnumerateDocContent names the current page to the
 * store, descends through the page's containers and forms, and then reads its form fields. Both
 * routes end in the same calls on the store: AddIndexToFont first, because it creates the font's
 * record, then the size and orientation calls, which ignore a font without one. The store finds a
 * record by the font's dictionary, with the last font handle kept as a shortcut. Pages whose
 * content fails are listed in the store and the walk goes on.
 */
#include "ContentEnumerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "AcroFormAnotation.h"
#include "GeneralInfoPage.h"
#include "GlyphalyzerInit.h"
#include "GlyphalyzerMenu.h"
#include "Holders.h"
#include "PageAnnotations.h"
#include "PluginLimits.h"
#include "ProgressBar.h"
#include "Service.h"

namespace {

// One text item's bytes. Only the first four ever make the code; the host copies no more than
// the buffer holds, whatever the item's length.
constexpr int kItemBufferSize = 256;

// A page-number group of the inaccessible-pages notice fills one line.
constexpr int kPagesPerNoticeLine = 20;

bool IsDictionary(const CosObj& obj) { return gCosHFT->CosObjGetType(obj) == CosDict; }

// Whether an item holds fewer bytes than its font's codes that begin so: what is left where a
// string ends inside a code. Renderers draw .notdef for it or nothing, extractors drop it; it
// is no code the document uses.
bool EndsInsideCode(PDEFont font, const unsigned char* bytes, ASInt32 length) {
    // Four bytes already fill the 32-bit code built below, so longer items are not examined.
    if (length >= 4) return false;
    ASUns32 code = 0;
    for (ASInt32 i = 0; i < length; ++i) code = code << 8 | bytes[i];
    // If the host gives a code length of 2 for a lone byte 0x81, then 2 > 1 and the item counts as
    // cut off.
    return gPDFEditReadHFT->PDEFontGetCodeLength(font, code) > length;
}

// The resource dictionary of a page, its own or the nearest ancestor's; null when none.
CosObj PageResources(PDPage page) {
    CosObj node = gPDModelHFT->PDPageGetCosObj(page);
    // The limit ends the climb when Parent links form a loop or a very long chain; a node that is
    // no dictionary ends it as well.
    for (int level = 0; level < CurrentPluginLimits().maxInheritLevels && IsDictionary(node);
         ++level) {
        CosObj resources = gCosHFT->CosDictGet(node, "Resources");
        if (IsDictionary(resources)) return resources;
        node = gCosHFT->CosDictGet(node, "Parent");
    }
    return CosObj();
}

// Replaces each "%i" of a message, in order, by the next value (messages come from our own
// tables, but are never used as a printf format).
std::string FormatIntegers(const char* format, std::initializer_list<long long> values) {
    // "%i of %i" with the values 3 and 12 becomes "3 of 12". Once the values run out, further "%i"
    // are copied unchanged. Reading p[1] stays within the string, since p[0] is not its
    // terminator.
    std::string out;
    auto next = values.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 'i' && next != values.end()) {
            out += std::to_string(*next++);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Orientations
// ---------------------------------------------------------------------------------------

TextOrientation operator^(const TextOrientation& a, TextOrientation b) {
    // Half turns combine like parity: 180 with 0 gives 180, and 180 with 180 cancels to 0.
    if (a == TextOrientation0 && b == TextOrientation0) return TextOrientation0;
    if ((a == TextOrientation0 && b == TextOrientation180) ||
        (a == TextOrientation180 && b == TextOrientation0))
        return TextOrientation180;
    if (a == TextOrientation180 && b == TextOrientation180) return TextOrientation0;
    // Mixed is neutral here: the other operand is the result.
    if (a == TextOrientationMixed && b != TextOrientationMixed) return b;
    if (a != TextOrientationMixed && b == TextOrientationMixed) return a;
    return TextOrientation0;
}

// Only signs and exact zeros count, not the scale. A slightly skewed matrix, say with b = 1 in
// fixed-point units, matches no case and is reported as orientation 0.
TextOrientation OrientationOfMatrix(const ASFixedMatrix& m) {
    if (m.a > 0 && m.b == 0 && m.c == 0 && m.d > 0) return TextOrientation0;
    if (m.a > 0 && m.b == 0 && m.c == 0 && m.d < 0) return TextOrientation180;
    if (m.a == 0 && m.b > 0 && m.c > 0 && m.d == 0) return TextOrientation90;
    if (m.a == 0 && m.b > 0 && m.c < 0 && m.d == 0) return TextOrientation270;
    return TextOrientation0;
}

// ---------------------------------------------------------------------------------------
// CPresentGlyphs
// ---------------------------------------------------------------------------------------

CPresentGlyphs::CPresentGlyphs(PDEFont* font) {
    if (font) gPDFEditReadHFT->PDEFontGetCosObj(*font, &m_cosFont);
}

CPresentGlyphs::CPresentGlyphs(const CosObj& fontDict) : m_cosFont(fontDict) {}

// Page -1 counts the use without tying it to a page.
void CPresentGlyphs::AddIndex(int code) { AddIndex(code, -1); }

// Uses are counted in the unordered map alone; the sorted copy is only marked stale, so adding
// many codes in a row does not rebuild it each time.
void CPresentGlyphs::AddIndex(int code, int page) {
    CodeUse& use = m_uses[code];
    ++use.count;
    m_bIndexMapStale = true;
    if (page >= 0) use.pages.Add(page);
}

// Rebuilds the sorted copy on the first call after a change. The reference stays that of the same
// member, but the next rebuild clears it, so iterators must not be kept across AddIndex and
// another call here.
const std::map<int, int>& CPresentGlyphs::GetIndexMap() const {
    if (m_bIndexMapStale) {
        m_mapIndex.clear();
        for (const auto& [code, use] : m_uses) m_mapIndex.emplace(code, use.count);
        m_bIndexMapStale = false;
    }
    return m_mapIndex;
}

// Null means either that the code was not used or that its uses came without a page number.
const CPageSet* CPresentGlyphs::GetIndexPages(int code) const {
    auto it = m_uses.find(code);
    return it == m_uses.end() || it->second.pages.empty() ? nullptr : &it->second.pages;
}

void CPresentGlyphs::CompactPages() {
    for (auto& [code, use] : m_uses) use.pages.Compact();
}

// Swapping with empty temporaries gives the maps' memory back, which clear() need not do. Both are
// empty afterwards and so agree, hence the flag is reset. The font dictionary, sizes and
// orientation remain.
void CPresentGlyphs::ReleaseCodes() {
    std::unordered_map<int, CodeUse>().swap(m_uses);
    std::map<int, int>().swap(m_mapIndex);
    m_bIndexMapStale = false;
}

bool CPresentGlyphs::HasIndex(int code) const { return m_uses.count(code) != 0; }

int CPresentGlyphs::GetIndexCount(int code) const {
    auto it = m_uses.find(code);
    return it == m_uses.end() ? 0 : it->second.count;
}

// A negative bound means that no size was seen yet, so callers pass absolute values. Sizes 12, 8
// and 20 in turn leave a minimum of 8 and a maximum of 20.
void CPresentGlyphs::CollectFontSize(float size) {
    if (m_fMaxFontSize < 0.0f || size > m_fMaxFontSize) m_fMaxFontSize = size;
    if (m_fMinFontSize < 0.0f || size < m_fMinFontSize) m_fMinFontSize = size;
}

// The first matrix sets the orientation, and a different one turns it into Mixed, which is final:
// 0, 0, 90 ends as Mixed, whatever follows.
void CPresentGlyphs::CollectOrientation(ASFixedMatrix* matrix) {
    if (m_nTextOrientation == TextOrientationMixed || !matrix) return;
    TextOrientation o = OrientationOfMatrix(*matrix);
    if (m_nTextOrientation == TextOrientationUndefined)
        m_nTextOrientation = o;
    else if (m_nTextOrientation != o)
        m_nTextOrientation = TextOrientationMixed;
}

// Keeps the distinct lists of resource dictionaries in force where a Type 3 font without Resources
// of its own is used, because its glyph procedures then depend on the place of use for their
// names. m_bUseResourcesNoted tells callers that no further list is wanted.
void CPresentGlyphs::NoteUseResources(const std::vector<CosObj>& resources) {
    if (m_bUseResourcesNoted || resources.empty()) return;
    // While no place is stored, the font is checked for being of the kind that needs them. Any
    // other font is marked as done at once, so this check is not repeated for it.
    if (m_vecUsePlaces.empty()) {
        const char* subtype = nullptr;
        CosObj value = gCosHFT->CosDictGet(m_cosFont, "Subtype");
        if (gCosHFT->CosObjGetType(value) == CosName)
            subtype = gCoreHFT->AtomGetString(gCosHFT->CosNameValue(value));
        m_bTakesUseResources = subtype != nullptr && std::strcmp(subtype, "Type3") == 0 &&
                               !IsDictionary(gCosHFT->CosDictGet(m_cosFont, "Resources"));
        if (!m_bTakesUseResources) {
            m_bUseResourcesNoted = true;
            return;
        }
    }
    // Two places are the same only if their lists match in length and order. A form's resources
    // followed by the page's is a different place from the page's alone.
    for (const auto& place : m_vecUsePlaces) {
        if (place.size() != resources.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < place.size(); ++i)
            same = gCosHFT->CosObjEqual(place[i], resources[i]);
        if (same) return;
    }
    m_vecUsePlaces.push_back(resources);
    // The cap bounds both the memory and the comparisons above, which grow with each stored place.
    if (m_vecUsePlaces.size() >= CurrentPluginLimits().maxType3UsePlaces)
        m_bUseResourcesNoted = true;
}

// Joins the lists in the order the places were noted; a dictionary that belongs to several places
// appears once for each.
std::vector<CosObj> CPresentGlyphs::GetUseResources() const {
    std::vector<CosObj> resources;
    for (const auto& place : m_vecUsePlaces)
        resources.insert(resources.end(), place.begin(), place.end());
    return resources;
}

// ---------------------------------------------------------------------------------------
// CFontPresentGlyphs
// ---------------------------------------------------------------------------------------

CFontPresentGlyphs::CFontPresentGlyphs(PDDoc* doc) : m_pdDoc(doc ? *doc : nullptr) {}

CFontPresentGlyphs::~CFontPresentGlyphs() = default;

void CFontPresentGlyphs::CompactPages() {
    for (CPresentGlyphs* record : m_vecPresentGlyphs) record->CompactPages();
}

void CFontPresentGlyphs::RememberLastFont(PDEFont font, CPresentGlyphs* record) {
    // The reference to this handle is already held, so only the record needs updating.
    if (font == m_lastFont.Get()) {
        m_lastRecord = record;
        return;
    }
    try {
        // The reference is taken before the holder is changed, so that a failure here cannot leave
        // an unreferenced handle in the cache.
        if (font) gPDFEditWriteHFT->PDEAcquire(font);
    } catch (...) {
        // Without the reference the handle could later name another font: forget it.
        m_lastFont.Reset();
        m_lastRecord = nullptr;
        return;
    }
    m_lastFont.Reset(font);
    m_lastRecord = record;
}

// Different fonts may share a hash, so the hash only narrows the search and CosObjEqual decides.
CPresentGlyphs* CFontPresentGlyphs::FindRecordByCosObj(const CosObj& fontDict, size_t hash) {
    auto bucket = m_mapRecordsByHash.find(hash);
    if (bucket == m_mapRecordsByHash.end()) return nullptr;
    for (CPresentGlyphs* record : bucket->second)
        if (gCosHFT->CosObjEqual(record->FontCosObj(), fontDict)) return record;
    return nullptr;
}

// Tries the last handle, then the dictionary's hash, and only then creates a record if asked to.
// Two handles for one font dictionary thus lead to one record. A null font is looked up by an
// empty CosObj, so all its uses share a record, and it is not cached.
CPresentGlyphs* CFontPresentGlyphs::FindRecord(PDEFont font, bool create) {
    if (font && font == m_lastFont.Get()) return m_lastRecord;
    CosObj fontDict;
    if (font) gPDFEditReadHFT->PDEFontGetCosObj(font, &fontDict);
    size_t hash = gCosHFT->CosObjHash(fontDict);
    CPresentGlyphs* record = FindRecordByCosObj(fontDict, hash);
    if (!record && create) {
        // The record is held by unique_ptr, so the plain pointers in the list, the buckets and the
        // cache stay valid when the vectors grow.
        m_ownedRecords.push_back(std::make_unique<CPresentGlyphs>(fontDict));
        record = m_ownedRecords.back().get();
        m_vecPresentGlyphs.push_back(record);
        m_mapRecordsByHash[hash].push_back(record);
    }
    if (record && font) RememberLastFont(font, record);
    return record;
}

// With create set, FindRecord does not return null. The use is booked on the page last given to
// SetCurrentPage, or on none when that is -1.
void CFontPresentGlyphs::AddIndexToFont(PDEFont* font, int code) {
    CPresentGlyphs* record = FindRecord(font ? *font : nullptr, true);
    record->AddIndex(code, m_nCurrentPage);
}

bool CFontPresentGlyphs::FontHasIndex(PDEFont* font, int code) {
    CPresentGlyphs* record = FindRecord(font ? *font : nullptr, false);
    return record && record->HasIndex(code);
}

void CFontPresentGlyphs::CollectFontSize(PDEFont* font, float size) {
    if (CPresentGlyphs* record = FindRecord(font ? *font : nullptr, false))
        record->CollectFontSize(size);
}

void CFontPresentGlyphs::CollectOrientation(PDEFont* font, ASFixedMatrix* matrix) {
    if (CPresentGlyphs* record = FindRecord(font ? *font : nullptr, false))
        record->CollectOrientation(matrix);
}

void CFontPresentGlyphs::NoteUseResources(PDEFont* font, const std::vector<CosObj>& resources) {
    if (CPresentGlyphs* record = FindRecord(font ? *font : nullptr, false))
        record->NoteUseResources(resources);
}

CPresentGlyphs* CFontPresentGlyphs::FindFontGlyphStorage(PDEFont* font) {
    return FindRecord(font ? *font : nullptr, false);
}

CPresentGlyphs* CFontPresentGlyphs::FindFontGlyphStorage(CosObj fontDict) {
    return FindRecordByCosObj(fontDict, gCosHFT->CosObjHash(fontDict));
}

// Line offsets count from the heading's line. For 45 of 100 pages the heading is at 0, two full
// groups of 20 are at 1 and 2, and the last five numbers at 3. For only five pages the numbers
// share offset 0 with the heading.
UnaccessiblePagesNotice BuildUnaccessiblePagesNotice(const std::vector<int>& pages, int pageCount) {
    UnaccessiblePagesNotice notice;
    if (static_cast<long long>(pages.size()) == pageCount) {
        notice.texts.push_back({0, Service.GetStringByID(48)});
        return notice;
    }
    notice.texts.push_back({0, Service.GetStringByID(49)});
    std::string group;
    int inGroup = 0;
    int line = 0;
    for (int index : pages) {
        // Page indexes start at 0 and the numbers shown at 1; widening first keeps the addition
        // from overflowing.
        long long number = static_cast<long long>(index) + 1;
        group += (inGroup == 0 ? "" : ", ") + std::to_string(number);
        if (++inGroup == kPagesPerNoticeLine) {
            notice.texts.push_back({++line, group});
            group.clear();
            inGroup = 0;
        }
    }
    // A short last group after full lines gets a line of its own, like every full group;
    // appended to the last full line it would run into its last number.
    if (inGroup > 0) notice.texts.push_back({line == 0 ? 0 : line + 1, group});
    return notice;
}

void CFontPresentGlyphs::AddContentWarnings(int pageIndex, const PDEContentWarnings& counts,
                                            ASUns32 unreadableResources) {
    // Warnings are tied to a page, so without a current one there is nothing to file them under.
    // Pages with all counts at zero get no entry either.
    if (pageIndex < 0) return;
    if (counts.syntaxErrors == 0 && counts.unknownOperators == 0 && counts.missingResources == 0 &&
        unreadableResources == 0)
        return;
    m_vecContentWarnings.push_back({pageIndex, counts, unreadableResources});
}

void CFontPresentGlyphs::UnaccessiblePagesAlert(int line) {
    int pageCount = gPDModelHFT->PDDocGetNumPages(m_pdDoc);
    UnaccessiblePagesNotice notice =
        BuildUnaccessiblePagesNotice(m_vecUnaccessiblePages, pageCount);
    if (!pGeneralInfo) return;
    for (auto& text : notice.texts)
        pGeneralInfo->DrawLine(line + text.lineOffset, text.text.data(),
                               static_cast<int>(text.text.size()), 65536, 0, 0);
}

// ---------------------------------------------------------------------------------------
// CContentEnumerator
// ---------------------------------------------------------------------------------------

CContentEnumerator::CContentEnumerator() = default;

CContentEnumerator::CContentEnumerator(CFontPresentGlyphs* store) : m_pFontPresentGlyphs(store) {}

CContentEnumerator::~CContentEnumerator() { EndProgress(); }

// Can be called repeatedly: the first call ends the operation and clears the pointer, so the
// destructor does nothing after a completed walk.
void CContentEnumerator::EndProgress() {
    if (!m_pProgressBar) return;
    m_pProgressBar->EndOperation();
    m_pProgressBar.reset();
}

// Returns -1 for bad arguments, an exception or a stopped walk, and otherwise the result of the
// last page. A 0 therefore does not prove that every page could be read; the store's list of
// inaccessible pages tells that.
int CContentEnumerator::EnumerateDocContent(PDDoc* doc, CFontPresentGlyphs* store) {
    if (!doc || !*doc || !store) return -1;
    int result = 0;
    m_pFontPresentGlyphs = store;
    // Used without being named again: fields built in EnumeratePageAnnots find it through
    // Current(). It lives for the whole walk, so font names are learnt once for all pages, and
    // fontArray must stay unchanged until the return.
    CAcroFieldFontIndex fieldFonts;
    try {
        int first = 0;
        int last = 0;
        if (bSinglePage) {
            AVDoc view = gAcroViewHFT->AVAppGetActiveDoc();
            AVPageView pageView = gAcroViewHFT->AVDocGetPageView(view);
            first = last = gAcroViewHFT->AVPageViewGetPageNum(pageView);
        } else {
            last = gPDModelHFT->PDDocGetNumPages(*doc) - 1;
        }

        m_pProgressBar = std::make_unique<CProgressBar>();
        m_pProgressBar->BeginOperation(Service.GetStringByID(10), asSessionScript);
        // The scale is absolute page positions even for a single page: on the seventh page i is 6,
        // the duration 7 and the value 6.
        m_pProgressBar->Duration(last + 1);

        for (int i = first; i <= last; ++i) {
            holders::PageHolder held(gPDModelHFT->PDDocAcquirePage(*doc, i));
            PDPage page = held.Get();
            // Has to precede both walks of the page, since codes and content warnings are filed
            // under the store's current page.
            store->SetCurrentPage(i);
            result = EnumeratePageContent(&page);
            if (result != 0) store->AddUnaccessiblePageNum(i);
            // Runs even when the content failed, so the fields of such a page still contribute
            // their codes.
            EnumeratePageAnnots(&page, store);
            if (m_pProgressBar) {
                m_pProgressBar->CurrValue(i);
                m_pProgressBar->SetFontsInfo(
                    FormatIntegers(Service.GetStringByID(11), {i + 1, last - first + 1}), 0);
                // A bar that is no longer active stops the walk; what was collected up to then
                // stays in the store.
                if (!m_pProgressBar->IsActive()) {
                    result = -1;
                    break;
                }
            }
        }
    } catch (...) {
        result = -1;
        Service.ExceptionAlert("EnumerateDocContent");
    }
    // Reached after an exception too, as the handler above does not rethrow. Codes added later are
    // then not booked on the last page walked.
    store->SetCurrentPage(-1);
    EndProgress();
    return result;
}

int CContentEnumerator::EnumeratePageContent(PDPage* page) {
    if (!page || !*page || !m_pFontPresentGlyphs) return -1;
    try {
        // The holder must outlive the walk, which works on elements and nested contents reached
        // from this content.
        holders::PageContentHolder held(*page, gExtensionID);
        PDEContent content = held.Get();
        if (!content) return -1;
        m_pFontPresentGlyphs->CanAccessContent(1);
        // Must come before EnumerateContent, because each font met there may be told which
        // resources are in force.
        SetContentResources(PageResources(*page));
        NoteContentWarnings(*page);
        return EnumerateContent(&content);
    } catch (...) {
        Service.ExceptionAlert("EnumeratePageContent");
        return -1;
    }
}

void CContentEnumerator::NoteContentWarnings(PDPage page) {
    PDEContentWarnings warnings;
    if (!gContentWarningsHFT ||
        !gContentWarningsHFT->PDPageGetContentWarnings(page, gExtensionID, &warnings))
        return;
    ASUns32 unreadable = 0;
    // The second query is made only from version 1.1 of the table on. With an older table, or when
    // the query fails, the count is 0 and the other warnings are still recorded.
    if (gContentWarningsVersion >= MakeVersion(1, 1) &&
        !gContentWarningsHFT->PDPageGetUnreadableResources(page, gExtensionID, &unreadable))
        unreadable = 0;
    m_pFontPresentGlyphs->AddContentWarnings(m_pFontPresentGlyphs->GetCurrentPage(), warnings,
                                             unreadable);
}

int CContentEnumerator::EnumerateContent(PDEContent* content) {
    if (!content) return -1;
    return EnumerateContentAt(*content, 0);
}

// depth is 0 for the page's own elements and grows by one for each container or form, so the limit
// ends the recursion when a form draws itself, directly or through others.
int CContentEnumerator::EnumerateContentAt(PDEContent content, int depth) {
    if (!content || !m_pFontPresentGlyphs || depth > CurrentPluginLimits().maxContentNesting)
        return -1;
    int result = 0;
    try {
        ASInt32 count = gPDFEditReadHFT->PDEContentGetNumElems(content);
        for (ASInt32 i = 0; i < count; ++i) {
            PDEElement elem = gPDFEditReadHFT->PDEContentGetElem(content, i);
            switch (gPDFEditReadHFT->PDEObjectGetType(elem)) {
                case kPDEText:
                    EnumerateTextObject(elem);
                    break;
                case kPDEContainer: {
                    PDEContent nested = gPDFEditReadHFT->PDEContainerGetContent(elem);
                    // A container without content sets the result to -1, but its siblings are
                    // still read.
                    result = nested ? EnumerateContentAt(nested, depth + 1) : -1;
                    break;
                }
                case kPDEForm: {
                    PDEContent nested = gPDFEditReadHFT->PDEFormGetContent(elem);
                    if (!nested) {
                        result = -1;
                        break;
                    }
                    m_vecForms.push_back(elem);
                    // A font noted just before the form may be used inside it under other
                    // resources, so it has to be noted again; the same holds after leaving.
                    m_lastNotedFont = nullptr;
                    // Undoes the push on an exception as well, so that m_vecForms matches the
                    // forms being walked.
                    holders::OnExit leaveForm([this] {
                        m_vecForms.pop_back();
                        m_lastNotedFont = nullptr;
                    });
                    result = EnumerateContentAt(nested, depth + 1);
                    break;
                }
                default:
                    break;
            }
        }
    } catch (...) {
        Service.ExceptionAlert("EnumerateContent");
        return -1;
    }
    return result;
}

int CContentEnumerator::EnumerateTextObject(PDEText text) {
    CFontPresentGlyphs* store = m_pFontPresentGlyphs;
    unsigned char buffer[kItemBufferSize];
    ASInt32 items = gPDFEditReadHFT->PDETextGetNumItems(text, kPDETextChar);
    for (ASInt32 j = 0; j < items; ++j) {
        PDEFont font = gPDFEditReadHFT->PDETextGetFont(text, kPDETextChar, j);
        if (!font) continue;
        std::memset(buffer, 0, sizeof buffer);
        ASInt32 n = gPDFEditReadHFT->PDETextGetText(text, kPDETextChar, j, buffer, sizeof buffer);
        // Skipped before the store is called, so a font that appears only with empty or cut-off
        // items gets no record.
        if (n <= 0 || EndsInsideCode(font, buffer, n)) continue;
        int code = Service.GetUns8AsIndex(buffer, n);
        store->AddIndexToFont(&font, code);
        // Consecutive items nearly always share a font; its record needs telling once.
        if (font != m_lastNotedFont) {
            m_lastNotedFont = font;
            NoteUseResources(font);
        }
        ASFixedMatrix matrix;
        gPDFEditReadHFT->PDETextGetTextMatrix(text, kPDETextChar, j, &matrix);
        store->CollectOrientation(&font, &matrix);
        // The size is taken from the matrix alone, so the scale in it decides what is recorded.
        float size = GetTextFontSize(&matrix);
        store->CollectFontSize(&font, Service.fAbs(size));
    }
    return 0;
}

// Starts a new content with no open forms. Forgetting the last font matters when two pages share
// one: it must be noted again under the second page's resources.
void CContentEnumerator::SetContentResources(const CosObj& resources) {
    m_cosResources = resources;
    m_vecForms.clear();
    m_lastNotedFont = nullptr;
}

// Lists the resources from the innermost form outwards, the page's last. For form B drawn by form
// A the list is B's, A's, the page's; forms without their own are left out.
void CContentEnumerator::NoteUseResources(PDEFont font) {
    CPresentGlyphs* record = m_pFontPresentGlyphs->FindFontGlyphStorage(&font);
    // Stops before the list is built, which spares the dictionary lookups for fonts that need no
    // more places.
    if (record == nullptr || record->UseResourcesNoted()) return;
    // A form without resources of its own uses those in force where it is drawn.
    std::vector<CosObj> resources;
    for (auto form = m_vecForms.rbegin(); form != m_vecForms.rend(); ++form) {
        CosObj own = gCosHFT->CosDictGet(gPDFEditReadHFT->PDEFormGetCosObj(*form), "Resources");
        if (IsDictionary(own)) resources.push_back(own);
    }
    if (IsDictionary(m_cosResources)) resources.push_back(m_cosResources);
    record->NoteUseResources(resources);
}

// Compares the two diagonals to tell upright from quarter-turned text, then takes the larger
// scale. The matrix 10 0 0 12 has p = 120 and q = 0 and gives 12; 0 12 -12 0 has p = 0 and q = 144
// and also gives 12.
float CContentEnumerator::GetTextFontSize(ASFixedMatrix* matrix) {
    if (!matrix) return -1.0f;
    try {
        float a = FixedToFloat(matrix->a);
        float b = FixedToFloat(matrix->b);
        float c = FixedToFloat(matrix->c);
        float d = FixedToFloat(matrix->d);
        float p = std::fabs(a * d);
        float q = std::fabs(b * c);
        if (p > q) return std::max(std::fabs(a), std::fabs(d));
        return std::max(std::fabs(b), std::fabs(c));
    } catch (...) {
        Service.ExceptionAlert("GetTextFontSize");
        return -1.0f;
    }
}

int CContentEnumerator::EnumeratePageAnnots(PDPage* page, CFontPresentGlyphs* store) {
    if (!store) return -1;
    try {
        CPageAnnotations annotations(page, store);
        int fields = annotations.GetNumOfAcroForms();
        for (int i = 0; i < fields; ++i) {
            CAcroFormField field(annotations.GetNthAcroForm(i));
            PDEFont font = field.GetAcroFieldPDEFont();
            // The font belongs to field and is valid only within this pass of the loop. A field
            // without one is left out entirely, since its codes could not be assigned.
            if (!font) continue;
            // The first remark of a font stays.
            fontSourceTable.emplace(field.GetAcroFieldPDFont(),
                                    Service.GetStringByID(kFormFieldRemark));

            ASFixedMatrix matrix;
            field.GetAcroFieldMatrix(matrix);
            std::string text = field.GetAcroFieldText();
            float size = Service.fAbs(field.GetAcroFieldFontSize());

            // Declared outside the block because the copied units are read after the host text
            // they came from is gone.
            holders::HostMemory units;
            {
                CScopedASText hostText(gAcroSupportHFT->ASTextFromUnicode(text.c_str(), kUTF8));
                units.Reset(
                    gAcroSupportHFT->ASTextGetUnicodeCopy(hostText.Get(), kUTF16HostEndian));
            }
            if (!units) continue;
            const auto* unit = static_cast<const unsigned char*>(units.Get());
            // The units end with a zero, which is not recorded, so an empty text adds nothing.
            for (;; unit += 2) {
                uint16_t value;
                // Copied rather than read through a cast, as the buffer is only known as bytes.
                std::memcpy(&value, unit, 2);
                if (value == 0) break;
                // Each UTF-16 unit is booked as a code of its own: "A" as 65, and a character
                // above U+FFFF as its two surrogates.
                store->AddIndexToFont(&font, value);
                store->CollectOrientation(&font, &matrix);
                store->CollectFontSize(&font, size);
            }
        }
    } catch (...) {
        Service.ExceptionAlert("EnumeratePageAnnots");
        return -1;
    }
    return 0;
}
