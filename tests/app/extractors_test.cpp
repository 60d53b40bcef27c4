// The real extractors are installed and run as the tests expect, and they do differ: the reason
// the program predicts each of them.
#include "fixtures/extractors.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/pdf_builder.h"

namespace {

TEST(RealExtractors, ReadTheSameTextAndDifferWhereTheirRulesDo) {
    const std::string dir = fixtures::TempDir("extractors");
    auto pdf = fixtures::NewDocument();
    auto resources = QPDFObjectHandle::newDictionary();
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", fixtures::StandardFont(*pdf, "Helvetica"));
    // ZapfDingbats without an /Encoding: its built-in encoding, or the code as it stands.
    fonts.replaceKey("/F2", pdf->makeIndirectObject(QPDFObjectHandle::parse(
                                "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>")));
    resources.replaceKey("/Font", fonts);
    fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 720 Td (Hello, world) Tj ET", resources);
    fixtures::AddPage(*pdf, "BT /F2 12 Tf 72 720 Td (!\"#) Tj ET", resources);
    const std::string path = fixtures::Write(*pdf, dir + "/two-pages.pdf");
    const struct {
        const char* extractor;
        std::vector<std::string> pages;
    } expected[] = {
        {"pdftotext", {"Hello,world", "\u2701\u2702\u2703"}},
        {"mutool", {"Hello,world", "\uFFFD\uFFFD\u00CA"}},  // as MuPDF 1.21 gets them
        {"pdfjs", {"Hello,world", "!\"#"}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.extractor);
        EXPECT_EQ(fixtures::ExtractedPages(e.extractor, path), e.pages);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
