// Host text, host encodings, paths and files.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cos_support.h"

namespace {

using namespace host;

// Fixture for the ASText and file calls. The two reading helpers turn a text into a std::string
// and release the copy the host hands out, so a test only has to destroy the ASText itself.
class TextTest : public costest::HostTest {
protected:
    ASText FromUTF8(const std::string& s) { return as.ASTextFromUnicode(s.c_str(), kUTF8); }
    std::string UTF8(ASText t) {
        // The copy is read up to its first zero byte, so this helper suits only texts without an
        // embedded U+0000.
        char* copy = static_cast<char*>(as.ASTextGetUnicodeCopy(t, kUTF8));
        std::string s(copy);
        CoreTableImpl().Free(copy);
        return s;
    }
    std::string PDText(ASText t) {
        // The length must come from the host, because the UTF-16BE form contains zero bytes: "A"
        // followed by U+03A9 is FE FF 00 41 03 A9. Starting from -1 makes an unset length fail
        // loudly instead of passing as an empty string.
        ASInt32 len = -1;
        char* bytes = as.ASTextGetPDTextCopy(t, &len);
        std::string s(bytes, static_cast<size_t>(len));
        std::free(bytes);
        return s;
    }
};

TEST_F(TextTest, PdfTextStringsBothWays) {
    // Each row is checked in both directions. One character outside PDFDocEncoding switches the
    // whole string to marked UTF-16BE, so even the "A" beside U+03A9 takes two bytes. U+1D11E
    // becomes the surrogate pair D834 DD1E. Rows with zero bytes carry an explicit length, and
    // literals are split before "e" so that the hex escape does not swallow it.
    const struct {
        const char* what;
        std::string utf8;
        std::string pdText;  // what the host writes
    } cases[] = {
        {"ASCII", "Fonts", "Fonts"},
        {"Latin-1",
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         "Gr\xF6\xDF"
         "e"},
        {"PDFDocEncoding's own codes", "\xE2\x80\xA2 \xE2\x82\xAC \xEF\xAC\x81", "\x80 \xA0 \x93"},
        {"outside PDFDocEncoding", "A\xCE\xA9", std::string("\xFE\xFF\x00\x41\x03\xA9", 6)},
        {"beyond the BMP", "\xF0\x9D\x84\x9E", std::string("\xFE\xFF\xD8\x34\xDD\x1E", 6)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        ASText t = FromUTF8(c.utf8);
        EXPECT_EQ(PDText(t), c.pdText) << c.what;
        as.ASTextDestroy(t);
        ASText back = as.ASTextFromPDText(c.pdText.data(), static_cast<ASInt32>(c.pdText.size()));
        EXPECT_EQ(UTF8(back), c.utf8) << c.what;
        as.ASTextDestroy(back);
    }
}

TEST_F(TextTest, ReadsEveryFormOfPdfTextString) {
    // These forms are checked for reading only. A stray fifth byte after FE FF 00 41 is ignored,
    // and the unpaired unit D800 turns into U+FFFD (EF BF BD) without losing the "A" behind it.
    const struct {
        const char* what;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"UTF-16BE with mark", std::string("\xFE\xFF\x00\x48\x00\x69", 6), "Hi"},
        {"UTF-16LE with mark", std::string("\xFF\xFE\x48\x00\x69\x00", 6), "Hi"},
        {"UTF-8 with mark", "\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9"},
        {"PDFDocEncoding quotes", "\x8D\x8E", "\xE2\x80\x9C\xE2\x80\x9D"},
        {"odd UTF-16 byte dropped", std::string("\xFE\xFF\x00\x41\x00", 5), "A"},
        {"lone surrogate", std::string("\xFE\xFF\xD8\x00\x00\x41", 6),
         "\xEF\xBF\xBD"
         "A"},
    };
    for (const auto& c : cases) {
        ASText t = as.ASTextFromPDText(c.bytes.data(), static_cast<ASInt32>(c.bytes.size()));
        EXPECT_EQ(UTF8(t), c.utf8) << c.what;
        as.ASTextDestroy(t);
    }
}

TEST_F(TextTest, UnicodeFormatsInAndOut) {
    // The explicit size 8 keeps the embedded zeros and the final zero pair. The call below gets no
    // length, so that pair is what ends the text.
    const std::string be("\x00\x41\x00\xE9\x4E\x2D\x00\x00", 8);  // "Aé中", zero-terminated
    ASText t = as.ASTextFromUnicode(be.data(), kUTF16BigEndian);
    EXPECT_EQ(UTF8(t), "A\xC3\xA9\xE4\xB8\xAD");
    auto* copy = static_cast<char*>(as.ASTextGetUnicodeCopy(t, kUTF16BigEndian));
    EXPECT_EQ(std::string(copy, 8), be);  // no mark, two zero bytes at the end
    std::free(copy);
    auto* wide = static_cast<char32_t*>(as.ASTextGetUnicodeCopy(t, kUTF32HostEndian));
    // The string is built up to the first zero unit, so the comparison also needs a full 32-bit
    // terminator after the three characters.
    EXPECT_EQ(std::u32string(wide), U"A\u00E9\u4E2D");
    std::free(wide);
    as.ASTextDestroy(t);

    const char16_t host16[] = u"\uFEFFok";  // a mark in host order is dropped
    // The size counts bytes, not characters: the mark, "o" and "k" are three 16-bit units, hence
    // 6.
    t = as.ASTextFromSizedUnicode(host16, kUTF16HostEndian, 6);
    EXPECT_EQ(UTF8(t), "ok");
    // Setting replaces the old content of the same object. FF can never occur in UTF-8, so that
    // one byte becomes U+FFFD and the text around it survives.
    as.ASTextSetUnicode(t, "bad \xFF byte", kUTF8);
    EXPECT_EQ(UTF8(t), "bad \xEF\xBF\xBD byte");
    as.ASTextDestroy(t);
}

TEST_F(TextTest, BestHostEncodingAndEncodedBytes) {
    // The preferred Roman encoding is kept while it can hold every character. The CJK row falls
    // back to UCS-2, written high byte first: U+65E5 gives 65 E5.
    const struct {
        const char* what;
        std::string utf8;
        ASHostEncoding best;
        std::string encoded;
    } cases[] = {
        {"ASCII", "Producer", kHostEncodingRoman, "Producer"},
        {"Windows-1252 letters", "\xE2\x82\xAC \xC5\x93 \xC3\xBC", kHostEncodingRoman,
         "\x80 \x9C \xFC"},
        {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", kHostEncodingUCS2, std::string("\x65\xE5\x67\x2C", 4)},
    };
    for (const auto& c : cases) {
        ASText t = FromUTF8(c.utf8);
        const ASHostEncoding best = as.ASTextGetBestEncoding(t, kHostEncodingRoman);
        EXPECT_EQ(best, c.best) << c.what;
        ASInt32 len = -1;
        // Unlike the copies elsewhere in this fixture, these bytes are not freed by the caller,
        // and they are read before the text is destroyed.
        const char* bytes = as.ASTextGetEncoded(t, best, &len);
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(len)), c.encoded) << c.what;
        as.ASTextDestroy(t);
    }
    // Characters the encoding lacks become '?'.
    ASText t = FromUTF8("A\xE6\x97\xA5");
    EXPECT_STREQ(as.ASTextGetEncoded(t, kHostEncodingRoman, nullptr), "A?");
    as.ASTextDestroy(t);
    // Roman here follows Windows-1252, where byte 80 is the euro sign.
    t = as.ASTextFromEncoded("\x80\x41", 2, kHostEncodingRoman);
    EXPECT_EQ(UTF8(t),
              "\xE2\x82\xAC"
              "A");
    as.ASTextDestroy(t);

    EXPECT_EQ(as.ASScriptToHostEncoding(kASRomanScript), kHostEncodingRoman);
    EXPECT_EQ(as.ASScriptToHostEncoding(kASJapaneseScript), kHostEncodingUCS2);
    EXPECT_EQ(as.ASScriptFromHostEncoding(kHostEncodingRoman), kASRomanScript);
}

TEST_F(TextTest, PathsOfBothKinds) {
    ASFileSys fs = as.ASGetDefaultFileSys();
    ASPathName base = as.ASFileSysCreatePathName(fs, Intern("Cstring"), "/Users", nullptr);
    ASText tail = FromUTF8("j\xC3\xB6rg/Docs/report.pdf");
    // The record pairs a base path with a relative tail, and the host puts the slash between them:
    // "/Users" and "jörg/Docs/report.pdf" become one path.
    ASFolderPathWithASText folderPath{base, tail};
    ASPathName path =
        as.ASFileSysCreatePathName(fs, Intern("FolderPathNameWithASText"), &folderPath, nullptr);
    char* display = as.ASFileSysDisplayStringFromPath(fs, path);
    EXPECT_STREQ(display, "/Users/j\xC3\xB6rg/Docs/report.pdf");
    CoreTableImpl().Free(display);

    ASText name = as.ASTextNew();
    as.ASFileSysGetNameFromPathAsASText(fs, path, name);
    EXPECT_EQ(UTF8(name), "report.pdf");
    as.ASTextDestroy(name);
    as.ASTextDestroy(tail);
    as.ASFileSysReleasePath(fs, path);
    as.ASFileSysReleasePath(fs, base);

    // A path type the host does not know raises an error rather than returning null.
    EXPECT_EQ(
        costest::ErrorOf([&] { as.ASFileSysCreatePathName(fs, Intern("DIPath"), "/x", nullptr); }),
        errBadParameter);
    ASPathName special = nullptr;
    // A folder lookup that fails reports through its return value and leaves the output null.
    EXPECT_NE(as.ASFileSysGetSpecialFolder(1, 8, false, &special), 0);
    EXPECT_EQ(special, nullptr);
}

TEST_F(TextTest, FilesOpenReadAndClose) {
    const std::string dir = fixtures::TempDir("text-files");
    const std::string file = dir + "/logo.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the host opens it.
    std::ofstream(file, std::ios::binary) << "0123456789";
    ASFileSys fs = as.ASGetDefaultFileSys();
    ASPathName path = as.ASFileSysCreatePathName(fs, Intern("Cstring"), file.c_str(), nullptr);
    ASFile f = nullptr;
    ASSERT_EQ(as.ASFileSysOpenFile(fs, path, ASFILE_READ, &f), 0);
    EXPECT_EQ(as.ASFileGetEOF(f), 10);
    char buf[16] = {};
    EXPECT_EQ(as.ASFileRead(f, buf, 4), 4);
    EXPECT_EQ(as.ASFileRead(f, buf + 4, 16), 6);
    EXPECT_STREQ(buf, "0123456789");
    // Reads move the file position on. After 4 and 6 bytes all ten are consumed, and a read at the
    // end returns 0, not an error.
    EXPECT_EQ(as.ASFileRead(f, buf, 16), 0);
    ASPathName again = as.ASFileAcquirePathName(f);
    char* shown = as.ASFileSysDisplayStringFromPath(fs, again);
    EXPECT_EQ(std::string(shown), file);
    std::free(shown);
    // The path acquired from the open file is released separately from the one used to open it.
    as.ASFileSysReleasePath(fs, again);
    as.ASFileClose(f);
    as.ASFileSysReleasePath(fs, path);

    const std::string missing = dir + "/missing.pdf";
    // A directory is refused just like a missing file.
    for (const std::string& p : {missing, dir}) {
        ASPathName bad = as.ASFileSysCreatePathName(fs, Intern("Cstring"), p.c_str(), nullptr);
        // The variable still holds the handle closed above, so it is cleared to make the null
        // check after the failed open meaningful.
        f = nullptr;
        EXPECT_EQ(as.ASFileSysOpenFile(fs, bad, ASFILE_READ, &f), errFileOpen) << p;
        EXPECT_EQ(f, nullptr);
        as.ASFileSysReleasePath(fs, bad);
    }
    std::filesystem::remove_all(dir);
}

TEST(TextConfiguration, ProductComesFromTheHostConfiguration) {
    hosttest::UiRecorder ui;
    HostConfig config = hosttest::ConfigFor(ui);
    // The product has to be set before the Host is built from the configuration. An unknown key
    // yields null, so callers must test the result before comparing it.
    config.product = "Reader";
    Host h(config);
    EXPECT_STREQ(AcroSupportTableImpl().ASGetConfiguration("Product"), "Reader");
    EXPECT_EQ(AcroSupportTableImpl().ASGetConfiguration("NoSuchKey"), nullptr);
}

}  // namespace
