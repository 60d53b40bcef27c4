// Document scanning: which codes of which font a document shows, how often, at which sizes and
// in which orientations. CFontPresentGlyphs is the store of one report run; CContentEnumerator
// walks page contents, annotation appearances and form fields into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Holders.h"
#include "PIMain.h"
#include "PageSet.h"

class CProgressBar;

// Orientation of a font's text, in degrees, so that the value itself can be printed.
enum TextOrientation : int32_t {
    TextOrientationUndefined = -2,  // nothing seen yet; for report pages: "take the record's"
    TextOrientationMixed = -1,
    TextOrientation0 = 0,
    TextOrientation90 = 90,
    TextOrientation180 = 180,
    TextOrientation270 = 270,
};

// Combines two orientations (a Type3 font matrix's with the orientation of the font's text).
TextOrientation operator^(const TextOrientation& a, TextOrientation b);

// The orientation one text-rendering matrix stands for (only the signs of a, b, c, d count).
TextOrientation OrientationOfMatrix(const ASFixedMatrix& matrix);

// The usage record of one font.
class CPresentGlyphs {
public:
    explicit CPresentGlyphs(PDEFont* font);
    // A record for a font dictionary the caller already has.
    explicit CPresentGlyphs(const CosObj& fontDict);

    CosObj FontCosObj() const { return m_cosFont; }

    void AddIndex(int code);
    // Also notes the page (0-based) the code was shown on; page < 0 notes none.
    void AddIndex(int code, int page);
    bool HasIndex(int code) const;
    // How often the code was recorded (0 when never).
    int GetIndexCount(int code) const;
    // The codes recorded, ascending, with their counts.
    const std::map<int, int>& GetIndexMap() const;
    // The pages a code was shown on, ascending; null when none were noted.
    const CPageSet* GetIndexPages(int code) const;
    // Gives back the room the page sets kept for pages still to come.
    void CompactPages();
    // Lets go of the codes and their pages once the font's report is made of them (the
    // record then holds what it needs): kept to the end of the run, a document of thousands of
    // fonts held the codes of every font it was done with.
    void ReleaseCodes();

    void CollectFontSize(float size);
    float GetMaxFontSize() const { return m_fMaxFontSize; }
    float GetMinFontSize() const { return m_fMinFontSize; }

    void CollectOrientation(ASFixedMatrix* matrix);
    TextOrientation GetTextOrientation() const { return m_nTextOrientation; }

    // The resource dictionaries in force at a place where the font is used, innermost first;
    // kept only for a Type3 font without resources of its own, whose glyph procedures take
    // their resources from there. Places of use differ in what they name (a page may name
    // the font but not what its procedures need), so every distinct place is kept, up to
    // maxType3UsePlaces of them.
    void NoteUseResources(const std::vector<CosObj>& resources);
    // Whether no further place of use is wanted.
    bool UseResourcesNoted() const { return m_bUseResourcesNoted; }
    // The dictionaries of every place noted, place after place in the order they were met,
    // each innermost first: a name is looked up where the font was first used, then at the
    // next place, and so on.
    std::vector<CosObj> GetUseResources() const;

private:
    CosObj m_cosFont;
    bool m_bUseResourcesNoted = false;
    bool m_bTakesUseResources = false;  // known after the first place of use
    std::vector<std::vector<CosObj>> m_vecUsePlaces;
    float m_fMaxFontSize = -1.0f;
    float m_fMinFontSize = -1.0f;
    TextOrientation m_nTextOrientation = TextOrientationUndefined;
    // Every shown glyph passes through AddIndex, so the codes are counted in a hash table;
    // the ordered view is made when asked for, after the scan.
    struct CodeUse {
        int count = 0;
        CPageSet pages;
    };
    std::unordered_map<int, CodeUse> m_uses;
    mutable std::map<int, int> m_mapIndex;
    mutable bool m_bIndexMapStale = false;
};

// The glyph usage store of one report run.
class CFontPresentGlyphs {
public:
    explicit CFontPresentGlyphs(PDDoc* doc);
    ~CFontPresentGlyphs();
    CFontPresentGlyphs(const CFontPresentGlyphs&) = delete;
    CFontPresentGlyphs& operator=(const CFontPresentGlyphs&) = delete;

    // Records the code on the current page.
    void AddIndexToFont(PDEFont* font, int code);
    bool FontHasIndex(PDEFont* font, int code);
    void CollectFontSize(PDEFont* font, float size);
    void CollectOrientation(PDEFont* font, ASFixedMatrix* matrix);
    void NoteUseResources(PDEFont* font, const std::vector<CosObj>& resources);

    CPresentGlyphs* FindFontGlyphStorage(PDEFont* font);
    // The first record whose font dictionary equals fontDict, or null.
    CPresentGlyphs* FindFontGlyphStorage(CosObj fontDict);

    // The page (0-based) whose content, annotations and fields are being walked; -1 none.
    void SetCurrentPage(int page) { m_nCurrentPage = page; }
    int GetCurrentPage() const { return m_nCurrentPage; }

    void CanAccessContent(unsigned short flag) { m_nContentAccessed = flag; }
    unsigned short CanAccessContent() const { return m_nContentAccessed; }

    void AddUnaccessiblePageNum(int pageIndex) { m_vecUnaccessiblePages.push_back(pageIndex); }
    const std::vector<int>& GetUnaccessiblePages() const { return m_vecUnaccessiblePages; }
    // Writes the inaccessible-pages notice onto the general-info page, continuing `line`.
    void UnaccessiblePagesAlert(int line);

    // What the host stepped over in a page's content; only pages with some are kept.
    struct PageContentWarnings {
        int page = 0;  // 0-based
        PDEContentWarnings counts;
        // Of the missing resources, those the file has but that could not be read.
        ASUns32 unreadableResources = 0;
    };
    void AddContentWarnings(int pageIndex, const PDEContentWarnings& counts,
                            ASUns32 unreadableResources = 0);
    const std::vector<PageContentWarnings>& GetContentWarnings() const {
        return m_vecContentWarnings;
    }

    // The records in the order their fonts were first recorded.
    const std::vector<CPresentGlyphs*>& GetRecords() const { return m_vecPresentGlyphs; }
    // For when the scan is over: the records keep their page sets without room to grow.
    void CompactPages();

private:
    CPresentGlyphs* FindRecord(PDEFont font, bool create);
    CPresentGlyphs* FindRecordByCosObj(const CosObj& fontDict, size_t hash);
    void RememberLastFont(PDEFont font, CPresentGlyphs* record);

    PDDoc m_pdDoc;
    unsigned short m_nContentAccessed = 0;
    int m_nCurrentPage = -1;
    std::vector<int> m_vecUnaccessiblePages;
    std::vector<PageContentWarnings> m_vecContentWarnings;
    std::vector<std::unique_ptr<CPresentGlyphs>> m_ownedRecords;
    std::vector<CPresentGlyphs*> m_vecPresentGlyphs;  // the same, as the callers see them

    // Lookups answer exactly as a walk of m_vecPresentGlyphs from the start would; these only
    // make them cheap. Consecutive items nearly always share a font, so the last font seen
    // (held with a reference, so that its handle cannot be reused for another font) answers
    // without asking the host; otherwise the records are bucketed by the host's hash of their
    // dictionary, each bucket in record order, so a document with thousands of fonts does not
    // make the scan quadratic.
    holders::PDEHolder m_lastFont;
    CPresentGlyphs* m_lastRecord = nullptr;
    std::unordered_map<size_t, std::vector<CPresentGlyphs*>> m_mapRecordsByHash;
};

// The texts of the inaccessible-pages notice: what goes onto the notice's own line, and the
// further lines of 20 page numbers each (see CFontPresentGlyphs::UnaccessiblePagesAlert).
struct UnaccessiblePagesNotice {
    struct Text {
        int lineOffset;  // 0: the notice's own line
        std::string text;
    };
    std::vector<Text> texts;
};
UnaccessiblePagesNotice BuildUnaccessiblePagesNotice(const std::vector<int>& pages, int pageCount);

// Walks documents, pages and content objects and records their text in a store.
class CContentEnumerator {
public:
    CContentEnumerator();
    explicit CContentEnumerator(CFontPresentGlyphs* store);
    ~CContentEnumerator();
    CContentEnumerator(const CContentEnumerator&) = delete;
    CContentEnumerator& operator=(const CContentEnumerator&) = delete;

    int EnumerateDocContent(PDDoc* doc, CFontPresentGlyphs* store);
    int EnumeratePageContent(PDPage* page);
    int EnumerateContent(PDEContent* content);
    int EnumeratePageAnnots(PDPage* page, CFontPresentGlyphs* store);
    float GetTextFontSize(ASFixedMatrix* matrix);
    // The resources of the content that EnumerateContent walks next (an appearance stream's).
    void SetContentResources(const CosObj& resources);

private:
    int EnumerateContentAt(PDEContent content, int depth);
    int EnumerateTextObject(PDEText text);
    // Keeps what the host stepped over in the page's content, held by this client.
    void NoteContentWarnings(PDPage page);
    // Tells the font's record the resources in force here, unless it knows them already.
    void NoteUseResources(PDEFont font);
    // Ends and drops the progress indicator of the page walk, if one runs.
    void EndProgress();

    std::unique_ptr<CProgressBar> m_pProgressBar;
    CFontPresentGlyphs* m_pFontPresentGlyphs = nullptr;
    // The resources of the page or appearance being walked, and the forms entered on the way
    // down to the element being walked (outermost first), whose own resources come first.
    CosObj m_cosResources;
    std::vector<PDEElement> m_vecForms;
    PDEFont m_lastNotedFont = nullptr;
};
