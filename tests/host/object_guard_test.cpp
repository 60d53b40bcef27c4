// Objects that qpdf is kept from building when a document is opened: one object of more elements
// than the bound, and object streams that decode to the stream cap or hold that many elements.
// Large objects of other kinds (a long stream, text left behind by an update) stay as they are.
#include <filesystem>
#include <fstream>
#include <functional>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>

#include "cos/cos_internal.h"
#include "cos_support.h"
#include "host_limits.h"

namespace {

using namespace host;
using costest::Doc;

// An array of n elements in all: itself and n - 1 zeros.
std::string ArrayOf(size_t n) {
    std::string text = "[";
    text.reserve(2 * n + 2);
    for (size_t i = 1; i < n; ++i) text += "0 ";
    return text + "]";
}

struct Shape {
    std::string object5;          // the text of object 5, the page's font /F1
    bool inObjectStream = false;  // object 5 inside an object stream (and an xref stream)
    size_t padding = 0;           // spaces after the objects of the object stream, then deflated
    std::string after5;           // text after object 5 that no cross-reference names
    bool wrongOffset = false;     // the cross-reference table points object 5 at object 3
};

Shape Plain(std::string object5, std::string after5 = "") {
    Shape shape;
    shape.object5 = std::move(object5);
    shape.after5 = std::move(after5);
    return shape;
}

Shape InObjectStream(std::string object5, size_t padding = 0) {
    Shape shape;
    shape.object5 = std::move(object5);
    shape.inObjectStream = true;
    shape.padding = padding;
    return shape;
}

std::string Deflated(const std::string& data, size_t spaces) {
    std::string out;
    Pl_String sink("deflated", nullptr, out);
    Pl_Flate::setCompressionLevel(1);
    Pl_Flate flate("deflate", &sink, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    const std::string chunk(1 << 20, ' ');
    for (size_t done = 0; done < spaces; done += chunk.size())
        flate.write(reinterpret_cast<const unsigned char*>(chunk.data()),
                    std::min(chunk.size(), spaces - done));
    flate.finish();
    Pl_Flate::setCompressionLevel(-1);
    return out;
}

// A one-page document written by hand, so that object 5 may be far larger than anything qpdf
// would be asked to build here: a cross-reference table, or with an object stream a
// cross-reference stream.
void WriteDocument(const std::string& path, const Shape& shape) {
    std::ofstream out(path, std::ios::binary);
    out << "%PDF-1.5\n";
    std::vector<long long> offsets(7, 0);
    auto object = [&](int number, const std::string& text) {
        offsets[number] = out.tellp();
        out << number << " 0 obj\n" << text << "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(3,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 "
           "R >> >> >>");
    if (!shape.inObjectStream) {
        object(5, shape.object5);
        out << shape.after5;
        const long long xref = out.tellp();
        out << "xref\n0 6\n0000000000 65535 f \n";
        char entry[24];
        for (int i = 1; i <= 5; ++i) {
            const long long offset = i == 5 && shape.wrongOffset ? offsets[3] : offsets[i];
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offset);
            out << (i == 4 ? std::string("0000000000 65535 f \n") : std::string(entry));
        }
        out << "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
        return;
    }
    const std::string header = "5 0 ";
    std::string data = header + shape.object5;
    std::string dict = "/Type /ObjStm /N 1 /First " + std::to_string(header.size());
    if (shape.padding > 0) {
        data = Deflated(data, shape.padding);
        dict += " /Filter /FlateDecode";
    }
    object(4, "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                  "\nendstream");
    std::string entries;
    auto entry = [&entries](int type, long long field2, int field3) {
        entries += fixtures::XRefStreamEntry(type, field2, field3);
    };
    offsets[6] = out.tellp();
    entry(0, 0, 0xFFFF);
    for (int i = 1; i <= 4; ++i) entry(1, offsets[i], 0);
    entry(2, 4, 0);
    entry(1, offsets[6], 0);
    out << "6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length " << entries.size()
        << " >>\nstream\n"
        << entries << "\nendstream\nendobj\nstartxref\n"
        << offsets[6] << "\n%%EOF\n";
}

class ObjectGuardTest : public costest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        m_dir = fixtures::TempDir("object-guard");
    }
    void TearDown() override {
        std::filesystem::remove_all(m_dir);
        HostTest::TearDown();
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

private:
    std::string m_dir;
};

bool AnyReadAsNull(const std::vector<std::string>& warnings) {
    for (const auto& w : warnings)
        if (w.find("read as null") != std::string::npos) return true;
    return false;
}

// The documents beyond the bounds are built from the bounds of the running host: with the low
// ones they are small.
class ObjectGuardLowTest : public ObjectGuardTest {
protected:
    ObjectGuardLowTest() { hostLimits = host::Limits::Low(); }
};

TEST_F(ObjectGuardLowTest, ObjectsBeyondTheBoundReadAsNull) {
    const size_t over = limits::Current().maxObjectElements + 1;
    const struct {
        const char* what;
        Shape shape;
    } cases[] = {
        {"an array of one element more than the bound", Plain(ArrayOf(over))},
        {"a dictionary whose value is such an array",
         Plain("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Widths " + ArrayOf(over) +
               " >>")},
        {"such an array that qpdf finds only by rebuilding the cross-references",
         [&] {
             Shape shape = Plain(ArrayOf(over));
             shape.wrongOffset = true;
             return shape;
         }()},
        {"such an array in an object stream", InObjectStream(ArrayOf(over))},
        {"an object stream whose data decodes to the stream cap",
         InObjectStream("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                        limits::Current().maxDecodedStreamBytes)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("over-" + std::to_string(++n) + ".pdf");
        WriteDocument(path, c.shape);
        Doc doc(OpenPDDoc(path, ""));
        EXPECT_TRUE(doc.qpdf().getObjectByID(5, 0).isNull());
        EXPECT_TRUE(AnyReadAsNull(TheHost().TakeWarnings()));
        // The rest of the document is read as usual.
        EXPECT_EQ(doc.qpdf().getAllPages().size(), 1u);
    }
}

// Fonts whose objects each stay inside the bound of one object, more of them than the document
// may build together. They are admitted to the document's budget the smallest first: a small
// font after the large ones is read, the large fonts beyond what is left read as null, each
// named in a warning (and with an object stream, qpdf's complaints that it is no stream are not
// passed on). Plain objects and object streams alike.
TEST_F(ObjectGuardLowTest, ObjectsBeyondTheDocumentsBudgetReadAsNull) {
    const size_t names = limits::Current().maxObjectElements - 100;
    const size_t fit = limits::Current().maxDocumentMemoryBytes / limits::kBytesPerElement / names;
    constexpr size_t kLarge = 4;
    ASSERT_GE(fit, 1u);
    ASSERT_LT(fit, kLarge);
    std::string differences = "[0";
    differences.reserve(3 * names + 4);
    for (size_t i = 0; i < names; ++i) differences += " /a";
    differences += "]";
    const std::string large =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences " +
        differences + " >> >>";
    // Objects 5 to 8 the large fonts, 9 a small one.
    std::vector<std::string> fonts(kLarge, large);
    fonts.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams ? "each font in an object stream" : "plain objects");
        const std::string path = Path("budget.pdf");
        fixtures::WriteFontObjects(fonts, objectStreams, path);
        Doc doc(OpenPDDoc(path, ""));
        for (size_t i = 0; i < fonts.size(); ++i) {
            const int number = static_cast<int>(5 + i);
            const bool kept = i < fit || i == kLarge;
            EXPECT_EQ(doc.qpdf().getObjectByID(number, 0).isDictionary(), kept) << number;
        }
        EXPECT_EQ(doc.qpdf().getAllPages().size(), 1u);
        cos::DrainWarnings(doc.qpdf());
        size_t budgetWarnings = 0;
        for (const std::string& w : TheHost().TakeWarnings()) {
            EXPECT_EQ(w.find("supposed object stream"), std::string::npos) << w;
            if (w.find("read as null") != std::string::npos &&
                w.find("memory allowed for the document's objects") != std::string::npos)
                ++budgetWarnings;
        }
        EXPECT_EQ(budgetWarnings, kLarge - fit);
    }
}

// Objects 1, 2, ... of the given texts, then a cross-reference table naming each (or, with
// xref false, none: qpdf finds them by rebuilding the table).
void WritePlainObjects(const std::string& path, const std::vector<std::string>& objects,
                       bool xref = true) {
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    if (xref) {
        const size_t at = out.size();
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        char entry[24];
        for (size_t offset : offsets) {
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            out += entry;
        }
        out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
               " /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    }
    std::ofstream(path, std::ios::binary) << out;
}

// What opening the document throws; errNoError when it opens.
Error OpenError(const std::string& path) {
    try {
        ClosePDDoc(OpenPDDoc(path, ""));
    } catch (const Error& e) {
        return e;
    }
    return Error(errNoError);
}

// A catalog, page tree and page that draws with font 4 and has its content in object 5.
std::vector<std::string> OnePage(const std::string& fill = "") {
    const std::string content = "BT /F1 12 Tf 72 720 Td (A) Tj ET";
    return {
        "<< /Type /Catalog /Pages 2 0 R " + fill + ">>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 " + fill + ">>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 "
        "R >> >> /Contents 5 0 R " +
            fill + ">>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
}

// A document whose catalog, page tree and page are each near the bound of one object: the
// page is beyond what the budget has left once the others are in, and without it the document
// cannot be reported. It is refused as too large rather than as damaged or empty.
TEST_F(ObjectGuardLowTest, ADocumentThatNeedsWhatItsBudgetLeavesOutIsTooLarge) {
    std::string filler = "/Filler [";
    for (size_t i = 0; i < limits::Current().maxObjectElements - 100; ++i) filler += "/a ";
    filler += "] ";
    const std::string path = Path("too-large.pdf");
    WritePlainObjects(path, OnePage(filler));
    const Error refused = OpenError(path);
    EXPECT_EQ(refused.Code(), errLimitExceeded);
    EXPECT_NE(refused.Detail().find("memory allowed for one document"), std::string::npos)
        << refused.Detail();
}

// More one-number objects than the budget holds, which nothing uses, beside a small document:
// what the catalog reaches is admitted first and the document read as usual. Of the many
// objects left out, a hundred are named and the rest counted, where naming each took some
// 500 bytes apiece (1.1 GB for two million).
TEST_F(ObjectGuardLowTest, ObjectsNothingUsesGiveWayToThoseTheDocumentReaches) {
    const size_t budget = limits::Current().maxDocumentMemoryBytes / limits::kBytesPerElement;
    std::vector<std::string> objects = OnePage();
    objects.resize(objects.size() + budget + 20'000, "1");
    const std::string path = Path("unused.pdf");
    WritePlainObjects(path, objects);
    Doc doc(OpenPDDoc(path, ""));
    EXPECT_EQ(doc.qpdf().getAllPages().size(), 1u);
    EXPECT_TRUE(doc.qpdf().getObjectByID(4, 0).isDictionary());
    const auto& unread = cos::StateOf(&doc.qpdf())->Unread();
    ASSERT_EQ(unread.size(), 101u);
    EXPECT_NE(unread.back().find("more objects read as null"), std::string::npos) << unread.back();
    EXPECT_LE(TheHost().TakeWarnings().size(), 110u);
}

// Files that declare more objects than a document may have are refused before qpdf reads
// their cross-references, which it holds whole whatever stands behind them: a compressed
// cross-reference stream declares millions in a few kilobytes.
TEST_F(ObjectGuardLowTest, DocumentsDeclaringTooManyObjectsAreRefused) {
    const size_t over = limits::Current().maxCrossReferenceEntries + 1;
    auto xrefStream = [&](const std::string& counting) {
        std::string out = "%PDF-1.5\n";
        std::vector<size_t> offsets;
        for (const std::string& text : OnePage()) {
            offsets.push_back(out.size());
            out += std::to_string(offsets.size()) + " 0 obj\n" + text + "\nendobj\n";
        }
        std::string entries = fixtures::XRefStreamEntry(0, 0, 65535);
        for (size_t offset : offsets)
            entries += fixtures::XRefStreamEntry(1, static_cast<long long>(offset), 0);
        // The rest all point at the font.
        const std::string font =
            fixtures::XRefStreamEntry(1, static_cast<long long>(offsets[3]), 0);
        for (size_t i = offsets.size() + 1; i < over + 10; ++i) entries += font;
        const std::string data = Deflated(entries, 0);
        const size_t at = out.size();
        out += std::to_string(over + 10) + " 0 obj\n<< /Type /XRef " + counting +
               " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " +
               std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
        return out + "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    };
    std::vector<std::string> headers = OnePage();
    headers.resize(over, "1");
    const struct {
        const char* what;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"a cross-reference stream by its /Size",
         [&](const std::string& path) {
             std::ofstream(path, std::ios::binary)
                 << xrefStream("/Size " + std::to_string(over + 11));
         }},
        {"a cross-reference stream by its /Index",
         [&](const std::string& path) {
             std::ofstream(path, std::ios::binary)
                 << xrefStream("/Size 6 /Index [0 5 5 " + std::to_string(over + 6) + "]");
         }},
        {"objects that qpdf finds only by rebuilding the cross-references",
         [&](const std::string& path) { WritePlainObjects(path, headers, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("declared.pdf");
        c.write(path);
        const Error refused = OpenError(path);
        EXPECT_EQ(refused.Code(), errLimitExceeded);
        EXPECT_NE(refused.Detail().find("objects, more than the " + std::to_string(over - 1) +
                                        " a document may have"),
                  std::string::npos)
            << refused.Detail();
    }
}

TEST_F(ObjectGuardTest, LargeTextOfOtherKindsStaysAsItIs) {
    // Strings with brackets, parentheses, keywords and comment signs inside count once each.
    std::string strings = "[";
    for (int i = 0; i < 100'000; ++i) strings += "(a\\) [ endobj % << (b) ) <41> ";
    strings += "]";
    std::string streamData;
    for (size_t i = 0; i < limits::Current().maxObjectElements; ++i) streamData += "0 ";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const struct {
        const char* what;
        Shape shape;
        size_t items;  // of object 5 when it is an array
    } cases[] = {
        {"200 000 elements in 3 MB of strings", Plain(strings), 200'000},
        {"a stream whose data looks like a million elements",
         Plain("<< /Length " + std::to_string(streamData.size()) + " >>\nstream\n" + streamData +
               "\nendstream"),
         0},
        {"a font followed by 2 MB of text that no cross-reference names",
         Plain(font, ArrayOf(limits::Current().maxObjectElements)), 0},
        {"an array of 100 000 elements in an object stream", InObjectStream(ArrayOf(100'000)),
         99'999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("kept.pdf");
        WriteDocument(path, c.shape);
        Doc doc(OpenPDDoc(path, ""));
        EXPECT_FALSE(AnyReadAsNull(TheHost().TakeWarnings()));
        QPDFObjectHandle object5 = doc.qpdf().getObjectByID(5, 0);
        ASSERT_FALSE(object5.isNull());
        if (c.items > 0) {
            EXPECT_EQ(object5.getArrayNItems(), static_cast<int>(c.items));
        }
        if (object5.isStream()) {
            EXPECT_EQ(object5.getRawStreamData()->getSize(), streamData.size());
        }
    }
}

}  // namespace
