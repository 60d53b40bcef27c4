// The CMap reader: the entries of each kind of section as the handler gets them, and the
// edges of hostile CMap text.
#include "syntax/cmap_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pdfsyntax::CMapToken;

// Writes down what the reader hands over, one item per entry.
class Recorder final : public pdfsyntax::CMapHandler {
public:
    // Entries and section ends share one list, so a comparison with it also checks their order.
    std::vector<std::string> log;
    // The number of log items at which Note() asks the reader to stop. The default is out of
    // reach, so a plain Recorder reads to the end.
    size_t stopAfter = SIZE_MAX;

    bool CodeSpace(const CMapToken& lo, const CMapToken& hi) override {
        return Note("cs " + Text(lo) + "-" + Text(hi));
    }
    bool Cid(const CMapToken& lo, const CMapToken& hi, const CMapToken& cid) override {
        return Note("cid " + Text(lo) + "-" + Text(hi) + ">" + Text(cid));
    }
    bool BfChar(const CMapToken& src, const CMapToken& dst) override {
        return Note("bfchar " + Text(src) + ">" + Text(dst));
    }
    bool BfRange(const CMapToken& lo, const CMapToken& hi, const CMapToken& dst) override {
        return Note("bfrange " + Text(lo) + "-" + Text(hi) + ">" + Text(dst));
    }
    // An array destination arrives item by item, and index is the item's place in the array,
    // counted from 0. Here lo and hi stay those of the whole range.
    bool BfRangeItem(const CMapToken& lo, const CMapToken& hi, uint64_t index,
                     const CMapToken& dst) override {
        return Note("item " + Text(lo) + "-" + Text(hi) + "#" + std::to_string(index) + ">" +
                    Text(dst));
    }
    // The section is logged as the number of its flag: 1 for code spaces, 2 for CIDs, 4 for bfchar
    // and 8 for bfrange. There is no return value, so a section end cannot stop the reading,
    // though it does count towards stopAfter.
    void SectionEnd(pdfsyntax::CMapSections section, bool closed) override {
        log.push_back("end " + std::to_string(section) + (closed ? " closed" : " open"));
    }
    void UseCMap(std::string_view name) override { log.push_back("use " + std::string(name)); }
    void Def(std::string_view key, const CMapToken& value) override {
        log.push_back("def " + std::string(key) + "=" + Text(value));
    }

private:
    // Hex strings as their digits, numbers and keywords as written.
    static std::string Text(const CMapToken& t) {
        // Uses raw and not the decoded text, so stray bytes stay visible: <0 0> is logged as
        // written. Hex is tested first because decoded bytes may not be printable.
        if (t.IsHex()) return "<" + t.raw + ">";
        if (t.kind == pdfsyntax::Kind::kName) return "/" + t.text;
        return t.text.empty() ? "?" : t.text;
    }
    // The entry that reaches the limit is still logged. With stopAfter at 2, the first returns
    // true (1 < 2) and the second false.
    bool Note(std::string entry) {
        log.push_back(std::move(entry));
        return log.size() < stopAfter;
    }
};

// Runs one reading with a fresh Recorder, so that no log carries over between cases.
std::vector<std::string> Read(const std::string& text, unsigned sections) {
    Recorder r;
    pdfsyntax::ReadCMap(text, sections, r);
    return r.log;
}

// Sections are chosen by or-ing flags. kDefinitions covers both def and usecmap, and without it
// neither is reported.
constexpr unsigned kAll = pdfsyntax::kCodeSpaceSections | pdfsyntax::kCidSections |
                          pdfsyntax::kBfCharSections | pdfsyntax::kBfRangeSections |
                          pdfsyntax::kDefinitions;

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The log is the complete expected output, including section ends.
struct ReaderCase {
    const char* name;
    std::string text;
    unsigned sections;
    std::vector<std::string> log;
};

class CMapReaderCases : public testing::TestWithParam<ReaderCase> {};

TEST_P(CMapReaderCases, HandsOverTheEntries) {
    EXPECT_EQ(Read(GetParam().text, GetParam().sections), GetParam().log);
}

// A single cidchar comes as a range with equal ends: <A0> 633 gives "cid <A0>-<A0>>633". Array
// items are not cut to the range: <30> to <31> covers two codes, yet its three items arrive with
// index 0 to 2, so the handler has to check the index. A destination that is not hex is still
// handed over before the section ends as open, as with "bfchar <01>>65".
INSTANTIATE_TEST_SUITE_P(
    Syntax, CMapReaderCases,
    testing::Values(
        ReaderCase{"Header",
                   "/CIDInit /ProcSet findresource begin /CMapName /Adobe-Japan1-H def "
                   "/WMode 1 def /UniJIS-UCS2-H usecmap 1 begincodespacerange <00> <80> "
                   "<8140> <9FFC> endcodespacerange",
                   kAll,
                   {"def CMapName=/Adobe-Japan1-H", "def WMode=1", "use UniJIS-UCS2-H",
                    "cs <00>-<80>", "cs <8140>-<9FFC>", "end 1 closed"}},
        ReaderCase{"Cids",
                   "begincidrange <20> <7E> 1 endcidrange begincidchar <A0> 633 endcidchar",
                   kAll,
                   {"cid <20>-<7E>>1", "end 2 closed", "cid <A0>-<A0>>633", "end 2 closed"}},
        ReaderCase{"BfEntries",
                   "beginbfchar <01> <0041> endbfchar beginbfrange <20> <22> <0061> "
                   "<30> <31> [<0031> <0032> <0033>] endbfrange",
                   kAll,
                   {"bfchar <01>><0041>", "end 4 closed", "bfrange <20>-<22>><0061>",
                    "item <30>-<31>#0><0031>", "item <30>-<31>#1><0032>", "item <30>-<31>#2><0033>",
                    "end 8 closed"}},
        // Sections not asked for are read as plain tokens.
        ReaderCase{"OnlyTheSectionsAskedFor",
                   "/X usecmap beginbfchar <01> <0041> endbfchar begincidchar <01> 1 endcidchar",
                   pdfsyntax::kCidSections,
                   {"cid <01>-<01>>1", "end 2 closed"}},
        // A section's entries end at the first token that starts none.
        ReaderCase{"EntriesEndAtAStrayToken",
                   "beginbfchar <01> <0041> /x <02> <0042> endbfchar",
                   pdfsyntax::kBfCharSections,
                   {"bfchar <01>><0041>", "end 4 open"}},
        ReaderCase{"BfCharWithoutHexDestination",
                   "beginbfchar <01> 65 <02> <0042> endbfchar",
                   pdfsyntax::kBfCharSections,
                   {"bfchar <01>>65", "end 4 open"}},
        // The end keyword ends the section even where it ends an array.
        ReaderCase{
            "UnclosedArray",
            "beginbfrange <01> <02> [<0041> endbfrange beginbfchar <05> <0045> endbfchar",
            kAll,
            {"item <01>-<02>#0><0041>", "end 8 closed", "bfchar <05>><0045>", "end 4 closed"}},
        ReaderCase{"UnterminatedSection",
                   "beginbfchar <01> <0041>",
                   kAll,
                   {"bfchar <01>><0041>", "end 4 open"}},
        // Stray bytes inside a hex string are passed over; an unterminated one runs to the end.
        ReaderCase{"LenientHex",
                   "begincodespacerange <0 0> <F,F> endcodespacerange "
                   "beginbfchar <01> <00 4",
                   kAll,
                   {"cs <0 0>-<F,F>", "end 1 closed", "bfchar <01>><00 4>", "end 4 open"}},
        ReaderCase{"StringsAndCommentsHideKeywords",
                   "(beginbfchar <01> <02>) % beginbfchar <03> <04>\n beginbfchar <05> <06> "
                   "endbfchar",
                   kAll,
                   {"bfchar <05>><06>", "end 4 closed"}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// Once the handler returns false nothing more is handed over: the third and fourth items are
// missing, and so is the SectionEnd call, so a handler that stops cannot count on one.
TEST(CMapReader, TheHandlerStopsTheReading) {
    Recorder r;
    r.stopAfter = 2;
    pdfsyntax::ReadCMap("beginbfrange <01> <09> [<01> <02> <03> <04>] endbfrange", kAll, r);
    EXPECT_EQ(r.log, (std::vector<std::string>{"item <01>-<09>#0><01>", "item <01>-<09>#1><02>"}));
}

// The tokens are filled by hand, which tests the conversions apart from the lexer.
TEST(CMapReader, TokensKeepTheirValues) {
    CMapToken t;
    t.kind = pdfsyntax::Kind::kHexString;
    t.text = std::string("\x01\x02\x03\x04", 4);
    EXPECT_TRUE(t.IsCode());
    // The first byte is the highest, so 01 02 03 04 reads as 0x01020304.
    EXPECT_EQ(t.Value(), 0x01020304u);
    // A code has at most four bytes, and the fifth ends that.
    t.text += '\x05';
    EXPECT_FALSE(t.IsCode());
    long long v = 0;
    // A hex string is no number, whatever its bytes are.
    EXPECT_FALSE(t.Integer(&v));
    t.kind = pdfsyntax::Kind::kReal;
    t.text = "-12.5";
    EXPECT_TRUE(t.Integer(&v));
    // The fraction is cut off towards zero, giving -12 and not -13.
    EXPECT_EQ(v, -12);
    t.text = std::string(40, '9');
    // Forty digits do not fit a long long. The call fails and does not clamp the value.
    EXPECT_FALSE(t.Integer(&v));
}

// Large and broken CMaps: the reading ends, and hands over no more entries than the text has.
TEST(CMapReader, HostileTextEnds) {
    // Opens 100000 arrays and closes none, so a reader that searched ahead for each closing
    // bracket would take quadratic time.
    std::string many = "beginbfrange";
    for (int i = 0; i < 100000; ++i) many += " <00> <FF> [";
    // The other texts press on one weak spot each: a hex string without digits, a number far too
    // long, nested parentheses that never close, and open brackets in front of operators that lack
    // their operands.
    const std::vector<std::string> texts = {
        many,
        "beginbfchar " + std::string(1 << 20, '<'),
        "begincidrange <00> <FF> " + std::string(100000, '9') + " endcidrange",
        "beginbfrange <00> <FF> [" + std::string(1 << 20, '(') + "] endbfrange",
        std::string(1 << 20, '[') + " usecmap def",
    };
    for (const std::string& text : texts) {
        Recorder r;
        pdfsyntax::ReadCMap(text, kAll, r);
        // The bound is loose on purpose. It catches a reader that hands over entries without
        // moving on, and the message shows just the head of a text that may be a megabyte long.
        EXPECT_LE(r.log.size(), text.size()) << text.substr(0, 24);
    }
}

}  // namespace
