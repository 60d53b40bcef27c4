// ToUnicode CMaps read through the host into the font model's code-to-Unicode map.
#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "PluginLimits.h"
#include "fontmodel_support.h"

namespace {

using fmtest::FontDocument;

// value is the text the map holds for a code, in hexadecimal digits. For a surrogate pair that is
// the combined code point, so the flag is needed to tell such an entry from one with ordinary
// units.
struct Entry {
    std::string value;
    bool surrogate = false;
    bool operator==(const Entry& o) const { return value == o.value && surrogate == o.surrogate; }
};
using Entries = std::map<int, Entry>;

// Found by the test framework through the namespace of Entry, so that a failed comparison shows
// readable values instead of raw bytes.
void PrintTo(const Entry& e, std::ostream* os) { *os << e.value << (e.surrogate ? " (s)" : ""); }

Entries EntriesOf(const CFontInfo& font) {
    Entries out;
    CIndexToUnicodeMap* map = font.GetBFCharMap();
    // A font without a map compares equal to an empty list, which is how the corrupt cases are
    // written.
    if (map == nullptr) return out;
    for (const auto& [code, entry] : map->Entries()) {
        int length = 0;
        char* value = map->GetUnicodeValue(code, length);
        // The length comes back beside the pointer, and the text is copied into the entry so that
        // the result no longer depends on the map.
        out[code] = Entry{std::string(value, length), map->IsSurrogate(code)};
    }
    return out;
}

struct CMapCase {
    const char* name;
    std::string cmap;
    Entries entries;  // empty: the table is corrupt
};

class ToUnicodeCMaps : public fmtest::FontModelTest,
                       public testing::WithParamInterface<CMapCase> {};

// One table per case, read through a real stream object. An empty list of entries is also the
// expectation for the error state: a table that yields no mapping has to leave the font without a
// section and mark it corrupt.
TEST_P(ToUnicodeCMaps, MapCodesToUnicode) {
    const CMapCase& c = GetParam();
    FontDocument doc;
    std::string font =
        doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                    doc.Stream(c.cmap) + " >>");
    auto model = Open(doc).Model(font);
    EXPECT_EQ(EntriesOf(*model), c.entries);
    bool corrupt = c.entries.empty();
    EXPECT_EQ(model->HasToUnicodeSection(), !corrupt);
    EXPECT_EQ(model->HasErrorState(errToUnicodeCorrupt), corrupt);
    // The stream has no filter, so its length is that of the text, and it is reported even if the
    // table was found corrupt.
    EXPECT_EQ(model->GetToUnicodeLenght(), static_cast<long>(c.cmap.size()));
}

// A customary beginning with no mapping in it. Cases without it show that a section is found even
// when nothing precedes it.
const char* kHeader =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n";

// A range counts its destination up as one number: from 0041, code 0x22 gets 0043, and 00660069
// becomes 0066006A. A bfchar entry beats a range whatever their order in the text: 0x41 keeps 0041
// although the range before it says 0061. A range that runs backwards, has no destination or has
// one too long is dropped without spoiling the sections after it, whereas a section that is not
// closed gives nothing.
INSTANTIATE_TEST_SUITE_P(
    FontModel, ToUnicodeCMaps,
    testing::Values(
        CMapCase{"BfChar",
                 std::string(kHeader) + "2 beginbfchar <01> <0041> <02> <0042> endbfchar",
                 {{1, {"0041"}}, {2, {"0042"}}}},
        CMapCase{"BfRangeSingle",
                 "beginbfrange <20> <22> <0041> endbfrange",
                 {{0x20, {"0041"}}, {0x21, {"0042"}}, {0x22, {"0043"}}}},
        // As many codes as the array has strings, although the range ends at 0x21.
        CMapCase{"BfRangeArray",
                 "beginbfrange <20> <21> [<0061> <0062> <0063>] endbfrange",
                 {{0x20, {"0061"}}, {0x21, {"0062"}}, {0x22, {"0063"}}}},
        CMapCase{"Surrogate", "beginbfchar <03> <D835DC00> endbfchar", {{3, {"1D400", true}}}},
        CMapCase{"LongDestination",
                 "beginbfrange <10> <11> <00660069> endbfrange",
                 {{0x10, {"00660069"}}, {0x11, {"0066006A"}}}},
        CMapCase{"BfCharWinsOverBfRange",
                 "beginbfrange <41> <42> <0061> endbfrange beginbfchar <41> <0041> endbfchar",
                 {{0x41, {"0041"}}, {0x42, {"0062"}}}},
        CMapCase{"FirstMappingWins",
                 "beginbfchar <41> <0041> <41> <0061> endbfchar",
                 {{0x41, {"0041"}}}},
        // A bfchar destination keeps its digits; a range's gets four at least.
        CMapCase{"ShortDestinations",
                 "beginbfchar <05> <41> endbfchar beginbfrange <06> <06> <41> endbfrange",
                 {{5, {"41"}}, {6, {"0041"}}}},
        CMapCase{"SeveralSections",
                 "beginbfchar <01> <0031> endbfchar beginbfrange <02> <02> <0032> endbfrange "
                 "beginbfchar <03> <0033> endbfchar beginbfrange <04> <05> [<0034> <0035>] "
                 "endbfrange",
                 {{1, {"0031"}}, {2, {"0032"}}, {3, {"0033"}}, {4, {"0034"}}, {5, {"0035"}}}},
        // Counting up past FFFF keeps every digit.
        CMapCase{"RangePastFFFF",
                 "beginbfrange <01> <02> <FFFF> endbfrange",
                 {{1, {"FFFF"}}, {2, {"10000"}}}},
        CMapCase{"RangeBackwards",
                 "beginbfrange <05> <04> <0041> endbfrange "
                 "beginbfchar <01> <0031> endbfchar",
                 {{1, {"0031"}}}},
        CMapCase{"RangeWithoutDestination",
                 "beginbfrange <01> <02> endbfrange beginbfchar <07> <0037> endbfchar",
                 {{7, {"0037"}}}},
        // A destination too long for the range's value text is passed over.
        CMapCase{"OverlongRangeDestination",
                 "beginbfrange <01> <02> <000000000000000000000041> endbfrange "
                 "beginbfchar <07> <0037> endbfchar",
                 {{7, {"0037"}}}},
        CMapCase{"StrayEndKeyword", "endbfchar beginbfchar <01> <0041> endbfchar", {{1, {"0041"}}}},
        CMapCase{"CodespaceOnly", std::string(kHeader) + "endcmap", {}},
        CMapCase{"UnclosedSection", "beginbfchar <01> <0041>", {}}),
    [](const testing::TestParamInfo<CMapCase>& info) { return info.param.name; });

// Kept apart from the fixture above because these tests take no parameter and build their own
// streams.
class ToUnicodeStreams : public fmtest::FontModelTest {};

// The range names 2^32 codes. Reading has to stop at the bound for one range and keep what it has
// mapped until then, and ReadLimitHit() tells that the table is incomplete.
TEST_F(ToUnicodeStreams, HugeRangeIsBounded) {
    FontDocument doc;
    std::string font =
        doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                    doc.Stream("beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange") + " >>");
    auto model = Open(doc).Model(font);
    ASSERT_NE(model->GetBFCharMap(), nullptr);
    EXPECT_EQ(model->GetBFCharMap()->GetSize(), CurrentPluginLimits().maxCodesPerRange);
    EXPECT_TRUE(model->ReadLimitHit());
}

// Each range stays within its own bound, but together they would map millions of codes.
TEST_F(ToUnicodeStreams, ManyLargeRangesStopAtTheAssignmentBound) {
    std::string cmap = "beginbfrange";
    // Each range covers 0x10000 codes and k is its upper half, so the 64 ranges do not overlap and
    // name 4,194,304 different codes. With overlapping ranges the size of the map would not show
    // how many assignments were made.
    for (int k = 0; k < 64; ++k) {
        char range[64];
        std::snprintf(range, sizeof range, " <%04X0000> <%04XFFFF> <0041>", k, k);
        cmap += range;
    }
    cmap += " endbfrange";
    FontDocument doc;
    std::string font =
        doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                    doc.Stream(cmap) + " >>");
    auto model = Open(doc).Model(font);
    ASSERT_NE(model->GetBFCharMap(), nullptr);
    // The bound on assignments belongs to the whole table: the map ends up at exactly that size,
    // not at a multiple of it.
    EXPECT_EQ(model->GetBFCharMap()->GetSize(), CurrentPluginLimits().maxCodeAssignments);
    EXPECT_TRUE(model->ReadLimitHit());
}

// One section with more mappings than the budget: the mappings held until its end keyword
// stop at the bound as those assigned at once would.
TEST_F(ToUnicodeStreams, OneSectionBeyondTheAssignmentBound) {
    std::ostringstream cmap;
    cmap << "beginbfchar" << std::hex << std::setfill('0');
    // Sixteen mappings more than the bound, with distinct codes so that the map's size counts the
    // assignments. The width has to be set again for each number because the stream resets it
    // after one output, while the base and the fill character stay.
    for (long long k = 0; k < CurrentPluginLimits().maxCodeAssignments + 16; ++k)
        cmap << " <" << std::setw(8) << k << "> <0041>";
    cmap << " endbfchar";
    FontDocument doc;
    const std::string base = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode ";
    const std::string font = doc.AddFont(base + doc.Stream(cmap.str()) + " >>");
    const auto model = Open(doc).Model(font);
    const CIndexToUnicodeMap* map = model->GetBFCharMap();
    ASSERT_NE(map, nullptr);
    // Exactly the bound: the sixteen extra mappings are dropped and the rest is kept.
    EXPECT_EQ(map->GetSize(), CurrentPluginLimits().maxCodeAssignments);
    EXPECT_TRUE(model->ReadLimitHit());
}

TEST_F(ToUnicodeStreams, StreamsThatGiveNoMap) {
    FontDocument doc;
    const std::string base = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica ";
    std::string none = doc.AddFont(base + ">>");
    // A name where a stream is expected. Like a missing key it gives no map, but it is not
    // reported as corrupt; the empty stream on the next line is.
    std::string name = doc.AddFont(base + "/ToUnicode /Identity-H >>");
    std::string empty = doc.AddFont(base + "/ToUnicode " + doc.Stream("") + " >>");
    std::string damaged = doc.AddFont(
        base + "/ToUnicode " + doc.Stream("not deflated at all", "/Filter /FlateDecode") + " >>");
    // Decoded data is limited to a hundred times the stored size: the mapping behind 64 KB
    // of blanks is not seen.
    std::string inflated = doc.AddFont(
        base + "/ToUnicode " +
        doc.Stream(fmtest::Deflate(std::string(65536, ' ') + "beginbfchar <01> <0041> endbfchar"),
                   "/Filter /FlateDecode") +
        " >>");
    // The same mapping and filter as before but without the blanks. It is read, so what hides the
    // other one is its expansion and not the filter.
    std::string deflated = doc.AddFont(
        base + "/ToUnicode " +
        doc.Stream(fmtest::Deflate("beginbfchar <01> <0041> endbfchar"), "/Filter /FlateDecode") +
        " >>");
    auto& opened = Open(doc);
    for (const auto& [font, corrupt] : std::vector<std::pair<std::string, bool>>{
             {none, false}, {name, false}, {empty, true}, {damaged, true}, {inflated, true}}) {
        auto model = opened.Model(font);
        // The three answers have to agree on the missing map; only the error state tells a font
        // that has no usable /ToUnicode stream from one whose stream failed.
        EXPECT_FALSE(model->HasToUnicodeSection()) << font;
        EXPECT_EQ(model->GetBFCharMap(), nullptr) << font;
        EXPECT_EQ(model->HasErrorState(errToUnicodeCorrupt), corrupt) << font;
    }
    auto model = opened.Model(deflated);
    EXPECT_TRUE(model->HasToUnicodeSection());
    EXPECT_EQ(EntriesOf(*model), (Entries{{1, {"0041"}}}));
    // A small compressed stream must not count as cut short, or the flag would say nothing about
    // the large ones.
    EXPECT_FALSE(model->ReadLimitHit());
}

TEST_F(ToUnicodeStreams, ClearingTheSectionRemovesTheMap) {
    FontDocument doc;
    std::string font =
        doc.AddFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                    doc.Stream("beginbfchar <01> <0041> endbfchar") + " >>");
    auto model = Open(doc).Model(font);
    // Asserted first, so that the checks below show a change made by the clearing and not a map
    // that was missing from the start.
    ASSERT_TRUE(model->HasToUnicodeSection());
    model->ClearToUnicodeSection();
    EXPECT_FALSE(model->HasToUnicodeSection());
    // The map goes with the section: a pointer to it obtained before the clearing must not be used
    // afterwards.
    EXPECT_EQ(model->GetBFCharMap(), nullptr);
}

}  // namespace
