// Font descriptors read through the host: name, CharSet, CIDSet, Flags and the font file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontmodel_support.h"

namespace {

using fmtest::FontDocument;
using Strings = std::vector<std::string>;

// The tests share one pattern: they add their fonts to a single FontDocument, keep the strings
// that FontWith returns, open the document once, and then ask for a model by each string. Fonts
// therefore have to be added before Open.
class Descriptors : public fmtest::FontModelTest {
protected:
    // A TrueType font named Plain whose descriptor holds the keys of body.
    static std::string FontWith(FontDocument& doc, const std::string& body) {
        // Apart from the descriptor the font is the same in each case, and its name has no subset
        // tag, so a differing answer can only come from the keys in body.
        return doc.AddFont(
            "<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 32 /LastChar 32 "
            "/Widths [500] /FontDescriptor " +
            doc.Object("<< /Type /FontDescriptor " + body + " >>") + " >>");
    }
};

TEST_F(Descriptors, CharSetNames) {
    const std::vector<std::pair<std::string, Strings>> cases = {
        {"(/A/B/C)", {"A", "B", "C"}},
        {"(/space)", {"space"}},
        {"()", {}},
        {"(/A//B)", {"A"}},        // an empty name ends the list
        {"(/A/B/)", {"A", "B"}},   // so does a slash at the end
        {"(xy/A/B)", {"A", "B"}},  // the text before the first slash is no name
        {"(/one two/three)", {"one two", "three"}},
        {"/NotAString", {}},
    };
    FontDocument doc;
    std::vector<std::string> fonts;
    // This keeps fonts and cases in the same order; the loop below pairs them by index.
    for (const auto& c : cases) fonts.push_back(FontWith(doc, "/CharSet " + c.first));
    auto& opened = Open(doc);
    for (size_t i = 0; i < cases.size(); ++i) {
        auto model = opened.Model(fonts[i]);
        const CFontDescriptor* descriptor = model->GetFontDescriptor();
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->GetCharSet(), cases[i].second) << cases[i].first;
        EXPECT_EQ(model->HasCharSet(), !cases[i].second.empty()) << cases[i].first;
        // A CharSet with at least one name makes the font a subset although its name, Plain, has
        // no tag; an empty or unusable one does not.
        EXPECT_EQ(model->IsSubset(), !cases[i].second.empty()) << cases[i].first;
    }
}

// The first bit of a byte is its highest, so a CID is 8 times the byte index plus the bit's place
// from the left: in 00 40 the set bit is 8 + 1 = 9, in 00 00 01 it is 16 + 7 = 23. CID 0 is left
// out, which is why FF 80 starts at 1 and 80 00 gives an empty list.
TEST_F(Descriptors, CIDSetBits) {
    // The strings are built with explicit lengths because a zero byte would otherwise end them
    // early.
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {std::string("\xFF\x80", 2), {1, 2, 3, 4, 5, 6, 7, 8}},
        {std::string("\x80\x00", 2), {}},
        {std::string("\x00\x40", 2), {9}},
        {std::string("\x00\x00\x01", 3), {23}},
    };
    FontDocument doc;
    std::vector<std::string> fonts;
    for (const auto& c : cases) fonts.push_back(FontWith(doc, "/CIDSet " + doc.Stream(c.first)));
    auto& opened = Open(doc);
    for (size_t i = 0; i < cases.size(); ++i) {
        auto model = opened.Model(fonts[i]);
        EXPECT_EQ(model->GetFontDescriptor()->GetCIDSet(), cases[i].second) << i;
        // A CIDSet that marks only CID 0 counts as having none.
        EXPECT_EQ(model->HasCIDSet(), !cases[i].second.empty()) << i;
    }
}

TEST_F(Descriptors, CIDSetIsBoundedByTheHighestCID) {
    FontDocument doc;
    // 64 KB of set bits compress to a few hundred bytes; the stream may decode to a thousand
    // times that, but CIDs stop at 65535.
    std::string font =
        FontWith(doc, "/CIDSet " + doc.Stream(fmtest::Deflate(std::string(65536, '\xFF')),
                                              "/Filter /FlateDecode"));
    auto model = Open(doc).Model(font);
    const std::vector<int>& cids = model->GetFontDescriptor()->GetCIDSet();
    // 65536 bytes hold 524288 bits, but the list stops at CID 65535 and leaves out CID 0, which
    // makes 65535 entries. The first 8192 bytes are enough for them.
    ASSERT_EQ(cids.size(), 65535u);
    EXPECT_EQ(cids.front(), 1);
    EXPECT_EQ(cids.back(), 65535);
    // Cutting the stream short is not silent: the model remembers that a limit was reached.
    EXPECT_TRUE(model->ReadLimitHit());
}

// Symbolic follows the bit of value 4, so 36 = 32 + 4 has it and 32 does not; a real number such
// as 4.0 is not taken for flags. Type1C alone makes a font compact and OpenType alone sets
// openType, while CIDFontType0C sets neither but still has its length counted.
TEST_F(Descriptors, FlagsNameAndFontFiles) {
    struct Case {
        std::string body;
        bool symbolic, compact, openType;
        long length;
        bool subset;
    };
    // The document has to exist before the table, because the rows with font files add their
    // streams to it while the table is built.
    FontDocument doc;
    const std::vector<Case> cases = {
        {"/Flags 4", true, false, false, 0, false},
        {"/Flags 36", true, false, false, 0, false},
        {"/Flags 32", false, false, false, 0, false},
        {"/Flags 4.0", false, false, false, 0, false},
        {"/FontName /ABCDEF+Gothic", false, false, false, 0, true},
        {"/FontName (ABCDEF+Gothic)", false, false, false, 0, true},
        {"/FontFile3 " + doc.Stream("abc", "/Subtype /Type1C"), false, true, false, 3, false},
        {"/FontFile3 " + doc.Stream("abcd", "/Subtype /OpenType"), false, false, true, 4, false},
        {"/FontFile3 " + doc.Stream("abcde", "/Subtype /CIDFontType0C"), false, false, false, 5,
         false},
        {"/FontFile2 " + doc.Stream("ab"), false, false, false, 2, false},
        {"/FontFile " + doc.Stream("a"), false, false, false, 1, false},
        // A FontFile3 that is not a stream hides the others.
        {"/FontFile3 5 /FontFile2 " + doc.Stream("ab"), false, false, false, 0, false},
    };
    std::vector<std::string> fonts;
    for (const auto& c : cases) fonts.push_back(FontWith(doc, c.body));
    auto& opened = Open(doc);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto model = opened.Model(fonts[i]);
        EXPECT_EQ(model->IsSymbolicGlyphs(), c.symbolic) << c.body;
        EXPECT_EQ(model->IsCompact(), c.compact) << c.body;
        EXPECT_EQ(model->IsOpenType(), c.openType) << c.body;
        EXPECT_EQ(model->GetFontFileLength(), c.length) << c.body;
        EXPECT_EQ(model->IsSubset(), c.subset) << c.body;
        EXPECT_FALSE(model->HasErrorState(errEmbeddedFontCorrupt)) << c.body;
        // A descriptor with any of these keys keeps the font from counting as a core font, even
        // where no font file can be read from it.
        EXPECT_FALSE(model->IsPDFCoreFont()) << c.body;
    }
}

TEST_F(Descriptors, DamagedFontFile3IsRecordedButNotFontFile2) {
    FontDocument doc;
    // These 24 bytes are no zlib data, so the FlateDecode filter given with them must fail.
    std::string damaged = "this is no deflated data";
    std::string file3 =
        FontWith(doc, "/FontFile3 " + doc.Stream(damaged, "/Filter /FlateDecode /Subtype /Type1C"));
    std::string file2 = FontWith(doc, "/FontFile2 " + doc.Stream(damaged, "/Filter /FlateDecode"));
    std::string good =
        FontWith(doc, "/FontFile3 " + doc.Stream(fmtest::Deflate("font"),
                                                 "/Filter /FlateDecode /Subtype /Type1C"));
    auto& opened = Open(doc);
    auto model = opened.Model(file3);
    EXPECT_TRUE(model->HasErrorState(errEmbeddedFontCorrupt));
    // The length is still reported after the failed decoding, as the 24 bytes stored in the file.
    EXPECT_EQ(model->GetFontFileLength(), static_cast<long>(damaged.size()));
    // The same damage under FontFile2 leaves the error state unset, and the sound FontFile3 after
    // it shows that the filter alone does not set it.
    EXPECT_FALSE(opened.Model(file2)->HasErrorState(errEmbeddedFontCorrupt));
    EXPECT_FALSE(opened.Model(good)->HasErrorState(errEmbeddedFontCorrupt));
}

TEST_F(Descriptors, WithoutDescriptorTheFontIsCore) {
    FontDocument doc;
    std::string font = doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string nullDescriptor =
        doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor null >>");
    auto& opened = Open(doc);
    for (const std::string& f : {font, nullDescriptor}) {
        auto model = opened.Model(f);
        // The model supplies a descriptor object even when the font has none, so callers have to
        // ask IsEmpty and not compare with null.
        ASSERT_NE(model->GetFontDescriptor(), nullptr);
        EXPECT_TRUE(model->GetFontDescriptor()->IsEmpty());
        // The return value of -1 is checked for the missing key only, not for the key with a null
        // value.
        if (f == font) {
            EXPECT_EQ(model->GetFontDescriptor()->ParseFontDescriptor(), -1);
        }
        EXPECT_TRUE(model->IsPDFCoreFont());
        EXPECT_EQ(model->GetFontFileLength(), 0);
        EXPECT_FALSE(model->IsSymbolicGlyphs());
    }
}

}  // namespace
