// Extracts-as values on their own: ToUnicode map values as text, the labels and marks drawn
// for them, and which texts count as problems.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "Extraction.h"

namespace {

// Without the surrogate flag the digits are read as UTF-16 units of four: 0041D83DDE00 splits into
// 0041, D83D and DE00, and the last two combine to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. With
// the flag the value already holds whole code points of five or six digits, so 1F6001F601 is two
// characters and not two and a half units. A high surrogate without its partner stays in the text
// as it is, while input that gives no code point becomes U+FFFD.
TEST(ExtractsAsValues, MapValuesBecomeCodePoints) {
    struct Case {
        const char* what;
        const char* value;
        bool surrogate;
        std::u32string text;
    };
    const Case cases[] = {
        {"one unit", "0041", false, U"A"},
        {"short value", "41", false, U"A"},
        {"ligature", "00660069", false, U"fi"},
        {"pair after a unit", "0041D83DDE00", false, U"A\U0001F600"},
        {"lone high surrogate", "D83D0041", false, std::u32string{0xD83D, 'A'}},
        {"no hex digits", "zz", false, U"\uFFFD"},
        {"converted pair", "1F600", true, U"\U0001F600"},
        {"plane 16", "10FFFD", true, U"\U0010FFFD"},
        {"two converted pairs", "1F6001F601", true, U"\U0001F600\U0001F601"},
        {"a broken pair", "FFFFFFFF", true, U"\uFFFD"},
        {"empty", "", false, U""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The length counts hex digits, not bytes or units, so the value 00660069 is passed with
        // 8.
        EXPECT_EQ(TextOfMapValue(c.value, static_cast<int>(std::char_traits<char>::length(c.value)),
                                 c.surrogate),
                  c.text);
    }
    // A null pointer gives empty text even when the length claims four digits.
    EXPECT_EQ(TextOfMapValue(nullptr, 4, false), U"");
}

TEST(ExtractsAsValues, ProblemsAreNothingReplacementControlsAndPrivateUse) {
    struct Case {
        const char* what;
        std::u32string text;
        int glyphPresent;
        bool problem;
    };
    // The rows sit on both sides of a border where there is one: U+F8FF is still private use,
    // U+F900 no longer is. A glyphPresent of -1 or 1 leaves the verdict to the text, and 0 makes
    // even a plain A a problem.
    const Case cases[] = {
        {"letter", U"A", -1, false},
        {"space", U" ", 1, false},
        {"ligature", U"ffi", 1, false},
        {"emoji", U"\U0001F600", -1, false},
        {"nothing", U"", -1, true},
        {"replacement", U"\uFFFD", -1, true},
        {"C0 control", U"\u0001", -1, true},
        {"tab", U"\t", -1, true},
        {"DEL", U"\u007F", -1, true},
        {"C1 control", U"\u0085", -1, true},
        {"private use", U"\uE000", -1, true},
        {"private use, last", U"\uF8FF", -1, true},
        {"after private use", U"\uF900", -1, false},
        {"plane 15", U"\U000F0000", -1, true},
        {"lone surrogate", std::u32string{0xDC00}, -1, true},
        {"one bad of two", U"a\uE001", -1, true},
        {"glyph missing", U"A", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CodeExtraction extraction;
        // The source is the same in each row, so that only the text and glyphPresent can change
        // the verdict.
        extraction.source = host::kExtractGlyphName;
        extraction.text = c.text;
        extraction.glyphPresent = c.glyphPresent;
        EXPECT_EQ(extraction.IsProblem(), c.problem);
        // A missing glyph is a problem of the glyph and not of the text: the last row expects
        // IsProblem to be true and IsTextProblem to be false.
        EXPECT_EQ(extraction.IsTextProblem(), c.problem && c.glyphPresent != 0);
    }
}

// A label has one U+ in front, pads a code point to at least four digits and parts several with a
// space.
TEST(ExtractsAsValues, LabelsAndMarks) {
    EXPECT_EQ(UnicodeLabel(U"A"), "U+0041");
    EXPECT_EQ(UnicodeLabel(U"fi"), "U+0066 0069");
    EXPECT_EQ(UnicodeLabel(U"\U0001F600"), "U+1F600");
    EXPECT_EQ(UnicodeLabel(U"\U0010FFFD"), "U+10FFFD");
    EXPECT_EQ(UnicodeLabel(U""), "");

    // Each fallback source has a mark of its own that no hexadecimal digit can be taken for;
    // the ToUnicode map and nothing have none.
    std::set<char> marks;
    for (auto source : {host::kExtractGlyphName, host::kExtractBuiltIn, host::kExtractCollection,
                        host::kExtractFontCmap, host::kExtractIdentity}) {
        const char mark = SourceMark(source);
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(mark))) << source;
        EXPECT_FALSE(std::isxdigit(static_cast<unsigned char>(mark))) << source;
        marks.insert(mark);
    }
    // The set drops duplicates, so five entries prove that no two sources share a mark.
    EXPECT_EQ(marks.size(), 5u);
    EXPECT_EQ(SourceMark(host::kExtractToUnicode), '\0');
    EXPECT_EQ(SourceMark(host::kExtractNone), '\0');

    CodeExtraction fromTable;
    fromTable.source = host::kExtractToUnicode;
    EXPECT_FALSE(fromTable.IsFallback());
    CodeExtraction fromName;
    fromName.source = host::kExtractGlyphName;
    EXPECT_TRUE(fromName.IsFallback());
    // A default-constructed extraction has no fallback source, so code that never fills one in
    // does not draw a mark for it.
    EXPECT_FALSE(CodeExtraction().IsFallback());
}

}  // namespace
