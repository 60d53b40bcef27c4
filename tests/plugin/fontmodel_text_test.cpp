// The delimited-token extractor and the UTF-16 surrogate conversion, on plain buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StreamParser.h"
#include "UnicodeConversion.h"

namespace {

// Every token of the current range, in order.
std::vector<std::string> Tokens(CStreamParser& parser) {
    std::vector<std::string> tokens;
    // Bounded so that a parser that stops advancing cannot hang the test; the texts here hold far
    // fewer than 100 tokens.
    for (int guard = 0; guard < 100; ++guard) {
        // Starts as a non-null value, so that finding null after a length of 0 proves that the
        // call itself cleared it.
        char* token = reinterpret_cast<char*>(1);
        int length = parser.GetNextToken(&token);
        if (length == 0) {
            EXPECT_EQ(token, nullptr);
            break;
        }
        // A token is zero-terminated as well as counted, and the two lengths have to agree.
        EXPECT_EQ(static_cast<int>(std::strlen(token)), length);
        // Copied before the buffer is handed back to the parser, which allocated it and has to
        // free it.
        tokens.emplace_back(token, length);
        parser.FreeTokenBuffer(token);
    }
    return tokens;
}

using Strings = std::vector<std::string>;

// The text is given to the parser once, and the marker search is then repeated on it, one round
// for each expected section.
struct MarkerCase {
    const char* name;
    std::string text;
    const char* open;
    const char* close;
    int sections;       // how many marker rounds to run
    Strings tokens;     // all tokens of all rounds
    int lastSetResult;  // result of the round after the last section
};

class MarkerRanges : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerRanges, YieldTheTokensOfEachSection) {
    const MarkerCase& c = GetParam();
    CStreamParser parser;
    parser.SetStreamBuffer(c.text.c_str(), static_cast<int>(c.text.size()));
    Strings all;
    for (int round = 0; round < c.sections; ++round) {
        // A round goes on from the position where the tokens of the previous one left off.
        // Draining the range with Tokens() is therefore what brings the second section within
        // reach; the limits are not reset to the start of the text.
        ASSERT_EQ(parser.SetLimitations(c.open, c.close, "<", ">"), 0) << "round " << round;
        for (auto& t : Tokens(parser)) all.push_back(t);
    }
    EXPECT_EQ(all, c.tokens);
    // One more search after the last section has to report -1 instead of finding an earlier
    // section again.
    EXPECT_EQ(parser.SetLimitations(c.open, c.close, "<", ">"), c.lastSetResult);
}

// A length of 0 means the end of the range, so "<>" cannot be told from it and hides the <02>
// behind it. An opening "<" with no ">" before the end of the buffer ends the range in the same
// way; if there is a ">" further on, the token runs up to it, even across the end marker.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, MarkerRanges,
    testing::Values(MarkerCase{"OneSection",
                               "beginbfchar <0041> <0042> endbfchar",
                               "beginbfchar",
                               "endbfchar",
                               1,
                               {"0041", "0042"},
                               -1},
                    MarkerCase{
                        "TwoSections",
                        "1 beginbfchar <01> <0041> endbfchar 1 beginbfchar <02> <0042> endbfchar",
                        "beginbfchar",
                        "endbfchar",
                        2,
                        {"01", "0041", "02", "0042"},
                        -1},
                    MarkerCase{"EmptyTokenEndsRange",
                               "beginbfchar <01> <> <02> endbfchar",
                               "beginbfchar",
                               "endbfchar",
                               1,
                               {"01"},
                               -1},
                    MarkerCase{"UnclosedTokenEndsRange",
                               "beginbfchar <01> <02 endbfchar",
                               "beginbfchar",
                               "endbfchar",
                               1,
                               {"01"},
                               -1},
                    // Only a token's start is bounded by the range.
                    MarkerCase{"TokenMayEndBeyondRange",
                               "beginbfchar <01> <02 endbfchar 3>",
                               "beginbfchar",
                               "endbfchar",
                               1,
                               {"01", "02 endbfchar 3"},
                               -1},
                    // A stray end marker in front of the section does not hide it.
                    MarkerCase{"StrayEndMarkerFirst",
                               "endbfchar beginbfchar <01> <02> endbfchar",
                               "beginbfchar",
                               "endbfchar",
                               1,
                               {"01", "02"},
                               -1}),
    [](const testing::TestParamInfo<MarkerCase>& info) { return info.param.name; });

TEST(Tokenizer, PositionRestsOnTheEndDelimiterAndMovesPastAnExhaustedRange) {
    std::string text = "beginbfchar <0041> <0042> endbfchar";
    CStreamParser parser;
    // Without a buffer the position is -1, which keeps that state apart from the start of a text.
    EXPECT_EQ(parser.GetCurrentPos(), -1);
    parser.SetStreamBuffer(text.c_str(), static_cast<int>(text.size()));
    EXPECT_EQ(parser.GetCurrentPos(), 0);
    ASSERT_EQ(parser.SetLimitations("beginbfchar", "endbfchar", "<", ">"), 0);
    // The opening marker stands at offset 0, so setting the range leaves the position there.
    EXPECT_EQ(parser.GetCurrentPos(), 0);
    char* token = nullptr;
    ASSERT_EQ(parser.GetNextToken(&token), 4);
    parser.FreeTokenBuffer(token);
    // The first "<" is at offset 12 and the four digits follow, so the position is now 17, on the
    // ">" and not behind it.
    EXPECT_EQ(parser.GetCurrentPos(), static_cast<int>(text.find('>')));
    Tokens(parser);
    int rangeEnd = static_cast<int>(text.find("endbfchar"));
    // The end marker begins at offset 26, and running out of tokens leaves the position at 27, one
    // past the range.
    EXPECT_EQ(parser.GetCurrentPos(), rangeEnd + 1);
    // Nothing more to take: the position stays.
    EXPECT_EQ(parser.GetNextToken(&token), 0);
    EXPECT_EQ(parser.GetCurrentPos(), rangeEnd + 1);
}

TEST(Tokenizer, EqualDelimitersShareTheirByte) {
    std::string text = "/A/B/C";
    CStreamParser parser;
    parser.SetStreamBuffer(text.c_str(), static_cast<int>(text.size()));
    ASSERT_EQ(parser.SetLimitations(0, static_cast<int>(text.size()), "/", "/"), 0);
    // The slash that ends A is also the one that opens B, which works because the position rests
    // on the end delimiter. C has no slash after it and is not a token.
    EXPECT_EQ(Tokens(parser), (Strings{"A", "B"}));
}

TEST(Tokenizer, RefusesBadLimits) {
    std::string text = "<01>";
    const int n = static_cast<int>(text.size());
    CStreamParser parser;
    EXPECT_EQ(parser.SetLimitations(0, 1, "<", ">"), -1);  // no buffer yet
    EXPECT_EQ(parser.SetLimitations("a", "b", "<", ">"), -1);
    parser.SetStreamBuffer(text.c_str(), n);
    // The end is exclusive and may equal the buffer length; one more is refused on the next line,
    // as are a negative start and an empty range.
    EXPECT_EQ(parser.SetLimitations(0, n, "<", ">"), 0);
    EXPECT_EQ(parser.SetLimitations(0, n + 1, "<", ">"), -1);
    EXPECT_EQ(parser.SetLimitations(-1, n, "<", ">"), -1);
    EXPECT_EQ(parser.SetLimitations(2, 2, "<", ">"), -1);
    EXPECT_EQ(parser.SetLimitations(nullptr, "b", "<", ">"), -1);
    // Puts the search back at the start, where "<" is found. The failure that follows is then due
    // to the missing closing marker alone.
    parser.SetCurrentPos(0);
    EXPECT_EQ(parser.SetLimitations("<", "missing", "<", ">"), -1);
    // A failed marker search leaves range and position alone.
    ASSERT_EQ(parser.SetLimitations(1, n, "<", ">"), 0);
    EXPECT_EQ(parser.SetLimitations("<", "missing", "<", ">"), -1);
    EXPECT_EQ(parser.GetCurrentPos(), 1);
    // A "<" in front of the range is not seen.
    EXPECT_EQ(Tokens(parser), Strings{});
}

TEST(Tokenizer, SearchesStopAtTheBufferLength) {
    // The bytes after the given length are not part of the buffer, embedded zeros are.
    const char text[] = "<01>\0<02><03>";
    CStreamParser parser;
    // Nine bytes are "<01>", the zero and "<02>" (4 + 1 + 4). The zero is stepped over like any
    // other byte between tokens, while <03> lies beyond the length and must not be read.
    parser.SetStreamBuffer(text, 9);
    ASSERT_EQ(parser.SetLimitations(0, 9, "<", ">"), 0);
    EXPECT_EQ(Tokens(parser), (Strings{"01", "02"}));
}

// ---------------------------------------------------------------------------------------

const unsigned char* Hex(const std::string& s) {
    // Points into the string without copying it, so the string has to outlive the use. A temporary
    // made from a literal lives until the end of the full expression, which is enough for a direct
    // call.
    return reinterpret_cast<const unsigned char*>(s.c_str());
}

struct SurrogateCase {
    std::string hex;
    bool isSurrogate;
    std::string converted;
};

class Surrogates : public testing::TestWithParam<SurrogateCase> {};

TEST_P(Surrogates, AreRecognisedAndConverted) {
    const SurrogateCase& c = GetParam();
    int n = static_cast<int>(c.hex.size());
    // The length counts hexadecimal digits, not bytes or UTF-16 units: "D835DC00" is 8.
    EXPECT_EQ(UnicodeConversion.IsUnicodeSurrogate(Hex(c.hex), n), c.isSurrogate);
    EXPECT_EQ(UnicodeConversion.ConvertUnicodeSurrogate(Hex(c.hex), n), c.converted);
}

// For D835 DC00 the sum is 0x10000 + 0x35 * 0x400 + 0 = 0x1D400; for D83D DE00 it is 0x10000 +
// 0x3D * 0x400 + 0x200 = 0x1F600. Recognition is looser than conversion: a lone or misplaced
// surrogate is still recognised, but converts to FFFFFFFF for each whole unit. So "00410042" gives
// two of them, "D835DC" one, and "41", with no whole unit, an empty text.
INSTANTIATE_TEST_SUITE_P(UTF16, Surrogates,
                         testing::Values(SurrogateCase{"D835DC00", true, "1D400"},
                                         SurrogateCase{"D83DDE00", true, "1F600"},
                                         SurrogateCase{"D835DC00D835DC01", true, "1D4001D401"},
                                         SurrogateCase{"0041", false, "FFFFFFFF"},
                                         SurrogateCase{"00410042", false, "FFFFFFFFFFFFFFFF"},
                                         SurrogateCase{"D8350041", true, "FFFFFFFFFFFFFFFF"},
                                         SurrogateCase{"DC00D835", true, "FFFFFFFFFFFFFFFF"},
                                         SurrogateCase{"D835DC", true, "FFFFFFFF"},
                                         SurrogateCase{"41", false, ""}));

TEST(UTF16, UnitsOfHexValues) {
    // Fewer than four digits give no array at all, although a short rest behind whole units does
    // count, as the next call shows.
    EXPECT_EQ(UnicodeConversion.GetUTF16Value(Hex("41"), 2), nullptr);
    // Nine digits are cut into D835, DCzz and 1, three units in all.
    unsigned short* units = UnicodeConversion.GetUTF16Value(Hex("D835DCzz1"), 9);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units[0], 0xD835);
    EXPECT_EQ(units[1], 0xDC);  // "DCzz" reads as far as it is hexadecimal
    EXPECT_EQ(units[2], 0x1);
    EXPECT_TRUE(UnicodeConversion.IsSurrogate(&units[0]));
    // The second unit is 0x00DC, since reading stopped at the first z, and that is no surrogate
    // although it was written with DC in front.
    EXPECT_FALSE(UnicodeConversion.IsSurrogate(&units[1]));
    // The array is the caller's to give back, through the class that made it.
    UnicodeConversion.FreeUTF16Value(units);
}

TEST(UTF16, ConvertSurrogateStepsOverThePair) {
    const unsigned short units[] = {0xD835, 0xDC00, 0x0041};
    int index = 0;
    EXPECT_EQ(UnicodeConversion.ConvertSurrogate(units, &index, 3), 0x1D400);
    // The index ends on the low surrogate, not behind it, so a caller's loop that adds one goes on
    // to the next character.
    EXPECT_EQ(index, 1);
    index = 2;
    // An ordinary unit is refused with -1 and the index stays, so the caller can take the unit as
    // it is.
    EXPECT_EQ(UnicodeConversion.ConvertSurrogate(units, &index, 3), -1);
    EXPECT_EQ(index, 2);
    // The low surrogate must lie within the bound.
    index = 0;
    EXPECT_EQ(UnicodeConversion.ConvertSurrogate(units, &index, 1), -1);
    EXPECT_EQ(index, 0);
}

// room is the number of target elements the conversion may fill, and consumed the number of source
// units it must have passed when it returns.
struct ConversionCase {
    const char* name;
    std::vector<UTF16> source;
    ConversionFlags flags;
    size_t room;
    ConversionResult result;
    std::vector<UTF32> target;
    size_t consumed;
};

class Conversions : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, WalkTheSource) {
    const ConversionCase& c = GetParam();
    // One element more than the conversion is told about: a write past the room lands in valid
    // memory and shows up as an extra value in the comparison.
    std::vector<UTF32> target(c.room + 1, 0xEEEE);
    const UTF16* source = c.source.data();
    UTF32* out = target.data();
    // Both pointers are passed by address and moved: source to the first unit not yet converted,
    // out to just behind the last value written. The checks below turn them into counts.
    EXPECT_EQ(UnicodeConversion.ConvertUTF16toUTF32(&source, c.source.data() + c.source.size(),
                                                    &out, target.data() + c.room, c.flags),
              c.result);
    EXPECT_EQ(static_cast<size_t>(source - c.source.data()), c.consumed);
    EXPECT_EQ(std::vector<UTF32>(target.data(), out), c.target);
}

// Strict mode stops in front of the offending unit, so StrictLoneLow has converted 0x41 and
// consumed 1, while lenient mode copies lone surrogates through. A high surrogate at the very end
// is copied even in strict mode, with conversionOK. When the target is full the source stays on
// the unit that did not fit, and a caller can resume there.
INSTANTIATE_TEST_SUITE_P(
    UTF16, Conversions,
    testing::Values(
        ConversionCase{
            "Pair", {0x41, 0xD835, 0xDC00}, strictConversion, 4, conversionOK, {0x41, 0x1D400}, 3},
        ConversionCase{"StrictBadLow", {0xD835, 0x41}, strictConversion, 4, sourceIllegal, {}, 0},
        ConversionCase{
            "LenientBadLow", {0xD835, 0x41}, lenientConversion, 4, conversionOK, {0xD835, 0x41}, 2},
        ConversionCase{
            "TrailingHigh", {0x41, 0xD835}, strictConversion, 4, conversionOK, {0x41, 0xD835}, 2},
        ConversionCase{
            "StrictLoneLow", {0x41, 0xDC00}, strictConversion, 4, sourceIllegal, {0x41}, 1},
        ConversionCase{"LenientLoneLow", {0xDC00}, lenientConversion, 4, conversionOK, {0xDC00}, 1},
        ConversionCase{
            "TargetFull", {0x41, 0x42}, strictConversion, 1, targetExhausted, {0x41}, 1}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

}  // namespace
