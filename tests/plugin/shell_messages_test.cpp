// Message tables, language choice, the message cache and the font error texts.
#include <gtest/gtest.h>

#include <string>

#include "Errors.h"
#include "Service.h"
#include "fixtures/plugin_host.h"

namespace {

struct MessageCase {
    const char* language;
    int id;
    std::string text;
};

class MessagesTest : public ::testing::TestWithParam<MessageCase> {};

// The language is fixed in the options before the host exists and before the tables are imported;
// the message is asked for afterwards, so the choice of table rests on the host alone.
TEST_P(MessagesTest, HostLanguageChoosesTheTable) {
    const MessageCase& c = GetParam();
    fixtures::PluginHostOptions options;
    options.language = c.language;
    fixtures::PluginHost host(options);
    ASSERT_TRUE(host.ImportTables());
    EXPECT_EQ(std::string(Service.GetStringByID(c.id)), c.text) << c.language << " " << c.id;
}

// Supplied by the build, so the expected texts of message 39 follow the configured address.
const std::string kSupport = GLYPHALYZER_SUPPORT_ADDRESS;

// Id 9 names the manual of the language, while id 67 gives the English one in both tables.
INSTANTIATE_TEST_SUITE_P(
    Tables, MessagesTest,
    ::testing::Values(
        MessageCase{"DEU", 3, "Glyphalysis erstellen"},
        MessageCase{"DEU", 11, "Fonts analysieren, Seite %i von %i"},
        MessageCase{"DEU", 9, "Orvane-Glyphalyzer-D.pdf"},
        MessageCase{"DEU", 67, "Orvane-Glyphalyzer-E.pdf"}, MessageCase{"DEU", 43, "(beschädigt)"},
        MessageCase{"DEU", 66, "Konnte das Orvane Glyphalyzer Plugin nicht laden\n"},
        MessageCase{"DEU", 76,
                    "Icon-Datei  'Orvane_group_icon.pdf'  für Orvane-Gruppe nicht gefunden oder "
                    "ungültig"},
        MessageCase{"DEU", 39,
                    "Glyphalyzer hat bei der Verarbeitung dieser Datei ein Problem festgestellt. "
                    "Bitte kontaktieren Sie " +
                        kSupport},
        MessageCase{"ENU", 3, "Create Font Report"},
        MessageCase{"ENU", 9, "Orvane-Glyphalyzer-E.pdf"},
        MessageCase{"ENU", 67, "Orvane-Glyphalyzer-E.pdf"}, MessageCase{"ENU", 4, " Exception"},
        MessageCase{"ENU", 66, "Couldn't load Orvane Glyphalyzer plugin\n"},
        MessageCase{
            "ENU", 39,
            "Glyphalyzer found a problem while processing this file. Please contact " + kSupport},
        MessageCase{"ENU", 77,
                    "%i page(s), %i font(s) in document, processing %i fonts from page %i"},
        // Every other language reads English.
        MessageCase{"JPN", 3, "Create Font Report"},
        MessageCase{"FRA", 11, "Analyzing fonts, page %i of %i"},
        // Ids the tables lack read as their digits.
        MessageCase{"ENU", 6, "6"}, MessageCase{"DEU", 68, "68"}),
    [](const auto& info) {
        // Gives names such as DEU_3. They must be unique within the suite, so a second row with
        // the same language and id would clash.
        return std::string(info.param.language) + "_" + std::to_string(info.param.id);
    });

// Callers may hold on to the returned pointers, so neither a larger cache nor a repeated request
// may move or replace a text.
TEST(MessageCacheTest, PointersStayValidAndMissingIdsAreCached) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    const char* create = Service.GetStringByID(3);
    const char* six = Service.GetStringByID(6);
    EXPECT_STREQ(six, "6");
    for (int id = 0; id < 200; ++id) Service.GetStringByID(id);  // grow the cache
    // Compares addresses, not characters: the digits made for an unknown id must be stored once
    // and handed out again, not built anew for each call.
    EXPECT_EQ(Service.GetStringByID(6), six);
    EXPECT_EQ(Service.GetStringByID(3), create);
    EXPECT_STREQ(create, "Create Font Report");
}

TEST(FontErrorTest, DescriptionsFollowTheLanguageAndStopAtTheEndMarker) {
    {
        // A local object that nobody has initialised stays empty even for errOK, whereas the
        // global FontError below answers "OK" once the tables are imported.
        CFontError fresh;  // before Initialize nothing is described
        EXPECT_EQ(fresh.GetErrorDescription(errOK), "");
        EXPECT_EQ(fresh.GetErrorDescription(errGlyphTable), "");
    }
    fixtures::PluginHostOptions options;
    options.language = "DEU";
    fixtures::PluginHost host(options);
    ASSERT_TRUE(host.ImportTables());
    EXPECT_EQ(FontError.GetErrorDescription(errGlyphTable),
              "Glyph-Tabelle kann nicht erzeugt werden");
    // The leading comma and blank belong to the text.
    EXPECT_EQ(FontError.GetErrorDescription(errToUnicodeCorrupt), ", ToUnicode-Tabelle beschädigt");
    EXPECT_EQ(FontError.GetErrorDescription(errOK), "OK");
    // The end marker, a code without a text and a negative code all have to give an empty string,
    // so the lookup may not run past either end.
    EXPECT_EQ(FontError.GetErrorDescription(errLast), "");
    EXPECT_EQ(FontError.GetErrorDescription(static_cast<ErrorCode>(7)), "");
    EXPECT_EQ(FontError.GetErrorDescription(static_cast<ErrorCode>(-1)), "");
}

}  // namespace
