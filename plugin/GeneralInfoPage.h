// The general-info pages at the front of the report (run header and one linked entry per font)
// and the logo stamped on every report page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <qpdf/QPDFCryptoImpl.hh>
#include <string>

#include "CurrentPage.h"
#include "PIMain.h"

class CPageTitle;

// One general-info page: the font page frame without a font, used for its content and title.
class CGeneralInfoPage : public CCurrentFontPage {
public:
    CGeneralInfoPage(PDDoc report, PDPage page, PDEFont titleFont);
    CPageTitle* GetPageTitle();
    // Moves the title's collected text into the page content; -1 when there is none.
    int AdoptTitleText();
};

// The text block being written: absolute lines on its page, and the page it belongs to.
class CGeneralInfoSegment {
public:
    CGeneralInfoSegment(CGeneralInfoPage* page, int startLine);
    // line counts from 1 within the segment.
    int DrawLine(int line, PDEFont font, const char* text, int length, int r, int g, int b);
    int GetStartLine();
    int GetCurrentLine();
    int GetMaxLine();
    // From the line above the segment at x 50 to the baseline of its last line, as wide as its
    // first or last line reaches.
    void GetAreaBox(ASFixedRect* rect);

private:
    int m_nStartLine;
    int m_nMaxLine;
    int m_nCurrentLine;
    CPageTitle* m_pPageTitle;
    [[maybe_unused]] CGeneralInfoPage* m_pPage;  // the page the segment belongs to
};

class CGeneralInfo {
public:
    static constexpr int kLinesPerPage = 49;
    static constexpr ASFixed kHeadingBlue = fixedOne;  // blue component of the heading

    CGeneralInfo();
    ~CGeneralInfo();
    CGeneralInfo(const CGeneralInfo&) = delete;
    CGeneralInfo& operator=(const CGeneralInfo&) = delete;

    // 0, or -1 when the first page could not be made.
    int Activate(PDDoc report, PDEFont titleFont);
    int CreateGeneralInfoPage();
    // start <= 0 keeps the current line.
    void StartTextSegment(int start);
    // 0, or -1 without an open segment. length < 0: the whole text.
    int DrawLine(int line, const char* text, int length, int r, int g, int b);
    int DrawLine(int line, PDEFont font, const char* text, int length, int r, int g, int b);
    int DrawLine(int line, const std::string& text, int r, int g, int b) {
        return DrawLine(line, text.c_str(), static_cast<int>(text.size()), r, g, b);
    }
    // Closes the segment; with a valid action the segment becomes a link to it.
    int StopTextSegment(PDAction* action);
    int CreateLinkAnnot(PDAction* action);
    void Release();

    // Inspection (tests, the report command).
    PDPage GetPage() const { return m_pdPage; }
    int GetCurrentLine() const { return m_nCurrentLine; }
    int GetInsertPosition() const { return m_nInsertPosition; }
    CGeneralInfoPage* GetPageObject() const { return m_pPage.get(); }
    CGeneralInfoSegment* GetSegment() const { return m_pSegment.get(); }

private:
    PDDoc m_pdDoc;
    PDPage m_pdPage;
    PDEFont m_pTitleFont;
    int m_nCurrentLine;
    int m_nLinesPerPage;
    int m_nInsertPosition;
    std::unique_ptr<CGeneralInfoPage> m_pPage;
    std::unique_ptr<CGeneralInfoSegment> m_pSegment;
};

// The maker's logo from "Orvane_logo.pdf" beside the plug-in: page 1's graphic for the
// general-info pages (variant 0), page 2's for the font pages (variant 1).
class CLogo {
public:
    CLogo();
    ~CLogo();
    CLogo(const CLogo&) = delete;
    CLogo& operator=(const CLogo&) = delete;

    // 0 when the run may go on; -1 (missing or unreadable) or -2 (not the shipped file) when
    // it must stop.
    int CheckLogoPrecense();
    // The same check of the logo file in the given folder (ending in "/").
    int CheckLogoFile(const std::string& folder);
    // 0; the host's file error code when the file cannot be opened; -1 on a host failure.
    int AcquireLogoXObjects(PDDoc report);
    int KeepLogoXObject(PDDoc report, CosObj object, int variant);
    // Puts the variant's graphic beneath everything on the page; 0, -1 on a host failure.
    int InsertLogo(PDDoc report, PDPage page, int variant);

    bool HasLogo(int variant) const;
    // The variant's graphic as copied into its owner document; the null object when none.
    CosObj GetLogoObject(int variant) const;
    // The area the variant's graphic covers on a page (top above bottom); false when there
    // is no graphic or its extent cannot be read.
    bool GetLogoBox(int variant, ASFixedRect* box) const;
    const std::string& GetFullPath() const { return m_strFullPath; }

private:
    struct LogoVariant {
        int nKind = 0;  // kPDEImage or kPDEForm
        CosObj cosLogo;
        ASFixedMatrix matrix;
    };

    std::string m_strFileName;
    std::string m_strFullPath;
    PDDoc m_pdOwnerDoc;
    LogoVariant m_variants[2];
    ASPathName m_pathName;
};

// Lets the title lines of a report page end at the page's right margin, and before the logo
// (of the variant the page carries) on the lines beside it.
void FitTitleBesideLogo(CPageTitle* title, int variant);

// SHA-256 for the logo file's integrity check, fed in pieces. The digest comes from qpdf's
// crypto provider, which the process has loaded anyway; a crypto library of its own would add
// some megabytes of resident memory to every run for one small file's check.
class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;
    void Update(const unsigned char* data, size_t length);
    // Lowercase hexadecimal digest; the object is spent afterwards.
    std::string HexDigest();

private:
    std::shared_ptr<QPDFCryptoImpl> m_impl;
};

extern CGeneralInfo* pGeneralInfo;
extern CLogo* pOrvaneLogo;
