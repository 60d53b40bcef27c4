// The logo stamp: the check of the shipped file, the two graphics, and their place on the pages.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <qpdf/QPDFWriter.hh>
#include <string>

#include "GeneralInfoPage.h"
#include "Service.h"
#include "fixtures/pdf_builder.h"
#include "report_support.h"

namespace {

using reporttest::ReportDoc;
using reporttest::ReportGlobals;

// Each message is hashed twice, in one call and in pieces, and both must give the same lowercase
// hex digest. That covers the buffering between calls as well as the algorithm.
TEST(Sha256, StandardTestVectors) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.message.data());
        CSha256 whole;
        whole.Update(bytes, c.message.size());
        EXPECT_EQ(whole.HexDigest(), c.digest) << c.message.size();
        // Fed in uneven pieces that straddle the 64-byte blocks.
        CSha256 pieces;
        size_t at = 0, step = 1;
        // For the empty message the loop does not run, so this also checks the digest of an object
        // that was given no data.
        while (at < c.message.size()) {
            const size_t take = std::min(step, c.message.size() - at);
            pieces.Update(bytes + at, take);
            at += take;
            // The sizes run 1, 4, 13, 40, 24, 73 and so on, between 1 and 97, so that some pieces
            // are shorter than a block and others longer.
            step = step * 3 % 97 + 1;
        }
        EXPECT_EQ(pieces.HexDigest(), c.digest) << c.message.size();
    }
}

// SetUp does not activate pGeneralInfo, because a test has to choose the logo file first. The
// members are ordered so that the report is destroyed before the host.
class LogoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.ImportTables());
        report = std::make_unique<ReportDoc>();
        ASSERT_NE(report->Doc(), nullptr);
    }
    void TearDown() override {
        // Covers tests that stop early. Tests that have already released it call Release a second
        // time here.
        if (pGeneralInfo != nullptr) pGeneralInfo->Release();
    }

    // The folder already ends with its separator, so the file name is simply appended.
    // CheckLogoFile is given its folders in the same form.
    std::string ShippedLogo() { return reporttest::PluginFolder() + "Orvane_logo.pdf"; }
    std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::string& path, const std::string& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when the function returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A logo file whose pages show `pageContents`, each with a form XObject /Logo.
    std::string LogoFile(const std::string& tag, const std::vector<std::string>& pageContents) {
        auto pdf = fixtures::NewDocument();
        for (const auto& content : pageContents) {
            auto form = QPDFObjectHandle::newStream(pdf.get(), "0 0 1 rg 0 0 40 20 re f");
            auto dict = form.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
            dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 40 20]"));
            // Parsed anew in each round, so that every page has a resource dictionary and a form
            // of its own.
            auto resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
            // getKey returns a handle to the same dictionary, so the replacement is seen through
            // resources.
            resources.getKey("/XObject").replaceKey("/Logo", form);
            fixtures::AddPage(*pdf, content, resources);
        }
        const std::string folder = fixtures::TempDir(tag) + "/";
        fixtures::Write(*pdf, folder + "Orvane_logo.pdf");
        return folder;
    }
    std::vector<PDEType> ElementTypes(int pageIndex) {
        return reporttest::ElementTypes(report->Doc(), pageIndex);
    }

    fixtures::PluginHost host;
    ReportGlobals globals;
    std::unique_ptr<ReportDoc> report;
};

TEST_F(LogoTest, ShippedLogoPassesTheCheck) {
    EXPECT_EQ(pOrvaneLogo->CheckLogoFile(reporttest::PluginFolder()), 0);
    EXPECT_TRUE(host.Ui().notes.empty());
    EXPECT_TRUE(host.Ui().confirms.empty());
    EXPECT_EQ(pOrvaneLogo->GetFullPath(), ShippedLogo());
}

TEST_F(LogoTest, MissingOrAlteredLogoStopsTheRunWithMessage57) {
    const std::string missing = fixtures::TempDir("logo-missing") + "/";
    std::string altered = ReadFile(ShippedLogo());
    ASSERT_GT(altered.size(), 100u);
    // Flipping one bit in the middle leaves the size as it was, so only a check of the contents
    // can notice it.
    altered[altered.size() / 2] ^= 0x01;
    const std::string alteredFolder = fixtures::TempDir("logo-altered") + "/";
    WriteFile(alteredFolder + "Orvane_logo.pdf", altered);
    const std::string emptyFolder = fixtures::TempDir("logo-empty") + "/";
    WriteFile(emptyFolder + "Orvane_logo.pdf", "");

    // A file that is not there gives -1; one with other contents, an empty file included, gives
    // -2. All three show the same message once.
    const struct {
        std::string folder;
        int result;
    } cases[] = {{missing, -1}, {alteredFolder, -2}, {emptyFolder, -2}};
    for (const auto& c : cases) {
        host.Ui().Clear();
        EXPECT_EQ(pOrvaneLogo->CheckLogoFile(c.folder), c.result) << c.folder;
        ASSERT_EQ(host.Ui().notes.size(), 1u) << c.folder;
        EXPECT_EQ(host.Ui().notes[0].message, Service.GetStringByID(57));
    }
}

TEST_F(LogoTest, LogoFileWithThreePagesGivesNoLogosAndNoMessage) {
    const std::string folder = LogoFile("logo-three", {"/Logo Do", "/Logo Do", "/Logo Do"});
    pOrvaneLogo->CheckLogoFile(folder);  // not the shipped file, but the path is set
    // Drops the message that the check has just raised, so that the empty lists below speak only
    // for what follows.
    host.Ui().Clear();
    // The result is 0 although neither variant has a logo: a report without logos is not an error.
    EXPECT_EQ(pOrvaneLogo->AcquireLogoXObjects(report->Doc()), 0);
    EXPECT_FALSE(pOrvaneLogo->HasLogo(0));
    EXPECT_FALSE(pOrvaneLogo->HasLogo(1));
    ASSERT_EQ(pGeneralInfo->Activate(report->Doc(), report->TitleFont()), 0);
    ASSERT_EQ(reporttest::AddFontPage(report->Doc()), 1);
    EXPECT_TRUE(host.Ui().notes.empty());
    EXPECT_TRUE(host.Ui().confirms.empty());
    pGeneralInfo->Release();
    // Nothing was drawn on either page, so even a single element would be a logo.
    EXPECT_TRUE(ElementTypes(0).empty());
    EXPECT_TRUE(ElementTypes(1).empty());
}

TEST_F(LogoTest, PageWithAnInlineImageOnlyLeavesItsVariantWithoutLogo) {
    const std::string folder =
        LogoFile("logo-inline", {"q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q",
                                 "q 1 0 0 1 5 6 cm /Logo Do Q"});
    // The check is called only to set the path, as in the three-page test.
    pOrvaneLogo->CheckLogoFile(folder);
    EXPECT_EQ(pOrvaneLogo->AcquireLogoXObjects(report->Doc()), 0);
    // Page 1 of the file gives variant 0 and page 2 gives variant 1. An inline image is not an
    // XObject, so the first page offers nothing to take over, and this does not affect the second.
    EXPECT_FALSE(pOrvaneLogo->HasLogo(0));
    EXPECT_TRUE(pOrvaneLogo->HasLogo(1));
    ASSERT_EQ(pGeneralInfo->Activate(report->Doc(), report->TitleFont()), 0);
    ASSERT_EQ(reporttest::AddFontPage(report->Doc()), 1);
    pGeneralInfo->Release();
    EXPECT_TRUE(ElementTypes(0).empty());
    EXPECT_EQ(ElementTypes(1), std::vector<PDEType>{kPDEForm});

    // The graphic keeps its place on the logo page.
    auto pdf = report->SaveAndRead(host.Host(), "logo-inline-out");
    const auto ops = reporttest::Operators(pdf->getAllPages().at(1));
    bool placed = false;
    // The matrix from the logo page must reappear in the saved font page, as it is what puts the
    // graphic in its place.
    for (const auto& op : ops) placed = placed || op == "1 0 0 1 5 6 cm";
    EXPECT_TRUE(placed);
}

TEST_F(LogoTest, LogoIsTheFirstElementOfEveryPage) {
    ASSERT_EQ(pOrvaneLogo->CheckLogoFile(reporttest::PluginFolder()), 0);
    ASSERT_EQ(pGeneralInfo->Activate(report->Doc(), report->TitleFont()), 0);
    EXPECT_TRUE(pOrvaneLogo->HasLogo(0));
    EXPECT_TRUE(pOrvaneLogo->HasLogo(1));
    pGeneralInfo->StartTextSegment(1);
    pGeneralInfo->DrawLine(1, "General Info", -1, 0, 0, 0);
    pGeneralInfo->StopTextSegment(nullptr);

    PDPage fontPage = reporttest::NewFontPage(report->Doc());
    {
        CCurrentFontPage page(report->Doc(), fontPage, report->TitleFont());
        page.Initialize();
        page.ActivatePage();
        EXPECT_EQ(page.DrawFontGrid(), 0);
        ASFixedRect box{FloatToFixed(50), FloatToFixed(640), FloatToFixed(70), FloatToFixed(656)};
        // 0xE000 is 0.875 in 16.16 fixed point; given for all three components it makes a light
        // grey.
        EXPECT_EQ(page.DrawFontGlyphBox(&box, 0xE000, 0xE000, 0xE000), 0);
        EXPECT_TRUE(page.ReleasePage());
    }
    pGeneralInfo->Release();

    // Elements are painted in order, so with the form in front the text and the boxes lie over the
    // logo and not under it.
    EXPECT_EQ(ElementTypes(0), (std::vector<PDEType>{kPDEForm, kPDEText}));
    EXPECT_EQ(ElementTypes(1), (std::vector<PDEType>{kPDEForm, kPDEText, kPDEPath}));
    EXPECT_TRUE(host.Ui().notes.empty());
    EXPECT_TRUE(host.Ui().confirms.empty());
}

TEST_F(LogoTest, EachReportGetsItsOwnCopiesOfTheLogo) {
    ASSERT_EQ(pOrvaneLogo->CheckLogoFile(reporttest::PluginFolder()), 0);
    ASSERT_EQ(pOrvaneLogo->AcquireLogoXObjects(report->Doc()), 0);
    const CosDoc first = gPDModelHFT->PDDocGetCosDoc(report->Doc());
    for (int v = 0; v < 2; ++v) {
        // The graphics are Cos objects, and a page can only use objects of its own document, so
        // each report needs copies of its own.
        EXPECT_EQ(gCosHFT->CosObjGetDoc(pOrvaneLogo->GetLogoObject(v)), first);
    }
    ReportDoc second;
    // Acquiring for the second report replaces the objects held for the first, which is what the
    // insertion below has to cope with.
    ASSERT_EQ(pOrvaneLogo->AcquireLogoXObjects(second.Doc()), 0);
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(gCosHFT->CosObjGetDoc(pOrvaneLogo->GetLogoObject(v)),
                  gPDModelHFT->PDDocGetCosDoc(second.Doc()));
    }
    // A page of the first report gets the graphics copied back into it, both of them.
    PDPage page = gPDModelHFT->PDDocCreatePage(
        report->Doc(), -1, ASFixedRect{0, FloatToFixed(792), FloatToFixed(595), 0});
    // Only variant 1 is inserted, yet both variants must belong to the first report again
    // afterwards.
    EXPECT_EQ(pOrvaneLogo->InsertLogo(report->Doc(), page, 1), 0);
    gPDModelHFT->PDPageRelease(page);
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(gCosHFT->CosObjGetDoc(pOrvaneLogo->GetLogoObject(v)), first);
    }
    // The document was empty before, so the page created above is at index 0, with the logo as its
    // only element.
    EXPECT_EQ(ElementTypes(0), std::vector<PDEType>{kPDEForm});
}

}  // namespace
