// The object layer: identity, types, dictionaries, bounded stream reading and deep copies.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <set>
#include <sstream>
#include <vector>

#include "cos/cos_internal.h"
#include "cos_support.h"
#include "font/cmap.h"
#include "host_limits.h"

namespace {

using namespace host;
using costest::Doc;
using costest::ErrorOf;

// These tests run under the limits a default-constructed Limits gives. Documents are locals of
// each test, so they close before TearDown destroys the host they need.
class CosTest : public costest::HostTest {};

std::string Deflate(const std::string& data) {
    std::string out;
    Pl_String sink("deflated", nullptr, out);
    Pl_Flate flate("deflate", &sink, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // finish() pushes out what zlib still holds back and the end of the stream; without it the
    // result would be cut short.
    flate.finish();
    return out;
}

// A stream whose stored bytes are given as they are, with a filter.
QPDFObjectHandle RawStream(QPDF& q, const std::string& stored, const std::string& filter) {
    // newStream makes an indirect object, so each stream built here has an object number that
    // warnings can name.
    auto s = QPDFObjectHandle::newStream(&q);
    // The filter is a name with its slash, as in "/FlateDecode". An empty one becomes a null
    // /Filter, which in PDF counts as no entry. The bytes are not encoded here, so they may
    // contradict the filter, as the tests of broken data need.
    s.replaceStreamData(
        stored, filter.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::newName(filter),
        QPDFObjectHandle::newNull());
    return s;
}

// Reads a stream to its end in pieces of chunk bytes and closes it. Elements are one byte, so the
// count returned is also the number of bytes to append. chunk must be above zero, or the loop ends
// before anything is read.
std::string ReadAll(CosTable& cos, const CosObj& stream, CosStreamOpenMode mode,
                    ASInt32 chunk = 4096) {
    ASStm stm = cos.CosStreamOpenStm(stream, mode);
    std::string out;
    std::string buf(static_cast<size_t>(chunk), '\0');
    for (;;) {
        const ASInt32 n = cos.ASStmRead(buf.data(), 1, chunk, stm);
        // A larger count would mean that the read went past the end of buf.
        EXPECT_LE(n, chunk);
        // Zero ends the loop both at the end of the data and for a stream that gives none, so an
        // undecodable stream comes out as an empty string.
        if (n <= 0) break;
        out.append(buf.data(), static_cast<size_t>(n));
    }
    cos.ASStmClose(stm);
    return out;
}

TEST_F(CosTest, EqualityIsIdentityNotValue) {
    // Two new documents number their objects alike, so the first object added to each gets the
    // same number.
    Doc a(NewPDDoc());
    Doc b(NewPDDoc());
    QPDFObjectHandle ind1 = a.qpdf().makeIndirectObject(QPDFObjectHandle::parse("<< /K 1 >>"));
    // The same object number in another document is another object.
    QPDFObjectHandle other = b.qpdf().makeIndirectObject(QPDFObjectHandle::parse("<< /K 1 >>"));
    // The last case below rests on this: with different numbers it would pass without showing that
    // the document is part of the identity.
    ASSERT_EQ(other.getObjGen(), ind1.getObjGen());
    QPDFObjectHandle ind2 = a.qpdf().makeIndirectObject(QPDFObjectHandle::parse("<< /K 1 >>"));
    // Both the holder and its two inner dictionaries are direct, so there is no object number to
    // compare and equality has to tell D from E in another way.
    QPDFObjectHandle holder = QPDFObjectHandle::parse("<< /D << /K 1 >> /E << /K 1 >> >>");

    struct Case {
        const char* what;
        CosObj x, y;
        bool equal;
    } cases[] = {
        {"same indirect, two wrappers", a.Wrap(ind1), a.Wrap(ind1), true},
        {"same indirect, fetched again", a.Wrap(ind1),
         a.Wrap(a.qpdf().getObjectByObjGen(ind1.getObjGen())), true},
        {"equal values, two indirect objects", a.Wrap(ind1), a.Wrap(ind2), false},
        {"same direct object, fetched twice", cos.CosDictGet(a.Wrap(holder), "D"),
         cos.CosDictGet(a.Wrap(holder), "D"), true},
        {"equal direct values", cos.CosDictGet(a.Wrap(holder), "D"),
         cos.CosDictGet(a.Wrap(holder), "E"), false},
        {"two nulls", cos.CosNewNull(), cos.CosDictGet(a.Wrap(holder), "Missing"), true},
        {"null and a dictionary", cos.CosNewNull(), a.Wrap(ind1), false},
        {"same number, other document", a.Wrap(ind1), b.Wrap(other), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cos.CosObjEqual(c.x, c.y), c.equal) << c.what;
        // Equality has to be symmetric, which matters where the two sides differ in kind, as with
        // null and a dictionary.
        EXPECT_EQ(cos.CosObjEqual(c.y, c.x), c.equal) << c.what << " (swapped)";
    }
}

TEST_F(CosTest, TypeCodesAndWrongTypes) {
    Doc d(NewPDDoc());
    QPDFObjectHandle dict = QPDFObjectHandle::parse(
        "<< /I 7 /R 2.5 /B true /N /Name /S (str) /D << >> /A [1 2] /Z null >>");
    // A stream cannot be written inside a direct object, so it is made in the document and put in
    // as a reference; its type still has to come out as a stream.
    dict.replaceKey("/St", QPDFObjectHandle::newStream(&d.qpdf(), "data"));
    const CosObj obj = d.Wrap(dict);
    const struct {
        const char* key;
        CosType type;
    } types[] = {{"I", CosInteger}, {"R", CosReal},      {"B", CosBoolean}, {"N", CosName},
                 {"S", CosString},  {"D", CosDict},      {"A", CosArray},   {"St", CosStream},
                 {"Z", CosNull},    {"Missing", CosNull}};
    // A key that holds null and a key that is absent both give CosNull, so the type alone does not
    // tell them apart.
    for (const auto& t : types) {
        EXPECT_EQ(cos.CosObjGetType(cos.CosDictGet(obj, t.key)), t.type) << t.key;
    }
    EXPECT_EQ(cos.CosIntegerValue(cos.CosDictGet(obj, "I")), 7);
    // A real is accepted where an integer is asked for and loses its fraction: 2.5 reads as 2.
    EXPECT_EQ(cos.CosIntegerValue(cos.CosDictGet(obj, "R")), 2);
    // As a fixed number 2.5 is five halves of fixedOne, so the expected value needs no floating
    // point.
    EXPECT_EQ(cos.CosFixedValue(cos.CosDictGet(obj, "R")), 5 * fixedOne / 2);
    EXPECT_TRUE(cos.CosBooleanValue(cos.CosDictGet(obj, "B")));
    EXPECT_STREQ(AtomName(cos.CosNameValue(cos.CosDictGet(obj, "N"))), "Name");

    // Reading a value of another type is an error of its own kind, never a crash.
    EXPECT_EQ(ErrorOf([&] { cos.CosIntegerValue(cos.CosDictGet(obj, "N")); }), errBadObjectType);
    EXPECT_EQ(ErrorOf([&] { cos.CosNameValue(cos.CosDictGet(obj, "S")); }), errBadObjectType);
    EXPECT_EQ(ErrorOf([&] { cos.CosStringValue(cos.CosDictGet(obj, "I"), nullptr); }),
              errBadObjectType);
    EXPECT_EQ(ErrorOf([&] { cos.CosDictGet(cos.CosDictGet(obj, "A"), "K"); }), errBadObjectType);
    EXPECT_EQ(ErrorOf([&] { cos.CosArrayLength(cos.CosDictGet(obj, "D")); }), errBadObjectType);
    // Null is not taken as false: it is an error like any other wrong type.
    EXPECT_EQ(ErrorOf([&] { cos.CosBooleanValue(cos.CosNewNull()); }), errBadObjectType);
    // Index 2 is one past the end of [1 2]. That gives null, where a wrong type would throw.
    EXPECT_EQ(cos.CosObjGetType(cos.CosArrayGet(cos.CosDictGet(obj, "A"), 2)), CosNull);
}

TEST_F(CosTest, StreamKeysComeFromItsDictionary) {
    Doc d(NewPDDoc());
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&d.qpdf(), "data");
    s.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    s.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    const CosObj stream = d.Wrap(s);
    EXPECT_TRUE(cos.CosDictKnown(stream, "Type"));
    EXPECT_STREQ(AtomName(cos.CosNameValue(cos.CosDictGet(stream, "Subtype"))), "Form");
    EXPECT_TRUE(cos.CosObjEqual(cos.CosStreamDict(stream), cos.CosStreamDict(stream)));

    // The state of one enumeration: the keys met so far, and how many to take before the callback
    // asks to stop.
    struct Walk {
        std::vector<std::string> keys;
        size_t stopAfter;
    };
    // The callback is a plain function pointer, so the lambda can capture nothing: its state comes
    // through data, and the table is fetched anew instead of using the fixture's member.
    auto proc = [](CosObj key, CosObj, void* data) {
        auto* w = static_cast<Walk*>(data);
        w->keys.push_back(AtomName(CosTableImpl().CosNameValue(key)));
        // False stops the walk. With stopAfter 1 the first key makes 1 < 1 false; with 100 the
        // three keys of this stream all return true.
        return w->keys.size() < w->stopAfter;
    };
    Walk all{{}, 100};
    EXPECT_TRUE(cos.CosObjEnum(stream, proc, &all));
    // /Length is listed though the test never set it, because qpdf adds it with the stream's data.
    // The keys come in sorted order.
    EXPECT_EQ(all.keys, (std::vector<std::string>{"Length", "Subtype", "Type"}));
    Walk first{{}, 1};
    // The result tells whether the walk reached the end, so a stop by the callback gives false.
    EXPECT_FALSE(cos.CosObjEnum(stream, proc, &first));
    EXPECT_EQ(first.keys.size(), 1u);
}

TEST_F(CosTest, StreamReadsAreBoundedByTheCallersCount) {
    Doc d(NewPDDoc());
    const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
    const CosObj stream = d.Wrap(RawStream(d.qpdf(), Deflate(text), "/FlateDecode"));

    ASStm stm = cos.CosStreamOpenStm(stream, cosOpenFiltered);
    char buf[64];
    // The filler makes a write beyond the requested count visible.
    std::memset(buf, '#', sizeof(buf));
    EXPECT_EQ(cos.ASStmRead(buf, 1, 5, stm), 5);
    EXPECT_EQ(std::string(buf, 5), "BT /F");
    EXPECT_EQ(buf[5], '#');                       // nothing written past the count
    // The result counts elements, not bytes: 3 elements of 4 bytes are 12 bytes, which with the 5
    // read before puts the position at 17.
    EXPECT_EQ(cos.ASStmRead(buf, 4, 3, stm), 3);  // elements of four bytes
    EXPECT_EQ(std::string(buf, 12), "1 12 Tf (Hel");
    // The text has 26 bytes, so a request for 64 gets the 9 that are left, and the next read gets
    // 0.
    EXPECT_EQ(cos.ASStmRead(buf, 1, 64, stm), static_cast<ASInt32>(text.size() - 17));
    EXPECT_EQ(cos.ASStmRead(buf, 1, 64, stm), 0);
    cos.ASStmClose(stm);

    // 26 is not a multiple of 3, so the last piece is a short one of 2 bytes.
    EXPECT_EQ(ReadAll(cos, stream, cosOpenFiltered, 3), text);
    EXPECT_EQ(ReadAll(cos, stream, cosOpenRaw), Deflate(text));
    // The length is that of the stored, compressed bytes, not of the text they decode to.
    EXPECT_EQ(cos.CosStreamLength(stream), static_cast<ASInt32>(Deflate(text).size()));
}

TEST_F(CosTest, StreamsThatCannotBeDecodedReadAsNothing) {
    Doc d(NewPDDoc());
    const struct {
        const char* what;
        std::string stored;
        std::string filter;
    } cases[] = {
        {"Flate data that is not Flate", "this is not zlib data at all", "/FlateDecode"},
        {"Flate data cut short", Deflate(std::string(5000, 'x')).substr(0, 20), "/FlateDecode"},
        {"a filter qpdf does not decode", "\x01\x02\x03", "/JBIG2Decode"},
        {"an unknown filter", "abc", "/NoSuchDecode"},
    };
    for (const auto& c : cases) {
        const CosObj stream = d.Wrap(RawStream(d.qpdf(), c.stored, c.filter));
        // A failed decode gives nothing at all, even for the Flate data that is merely cut short.
        // This differs from data stopped at the size limit, where the part before the limit is
        // kept.
        EXPECT_EQ(ReadAll(cos, stream, cosOpenFiltered), "") << c.what;
        // A raw read bypasses the filter, so the stored bytes stay available whatever the filter
        // is.
        EXPECT_EQ(ReadAll(cos, stream, cosOpenRaw), c.stored) << c.what;
    }
    // qpdf's complaints reach the host's warnings, not the terminal.
    EXPECT_FALSE(TheHost().TakeWarnings().empty());
}

TEST_F(CosTest, DecodedDataStopsAtTheStreamLimit) {
    Doc d(NewPDDoc());
    const size_t cap = limits::Current().maxDecodedStreamBytes;
    // Some 70 KB of Flate data that inflate to more than the limit.
    std::string bomb;
    {
        Pl_String sink("bomb", nullptr, bomb);
        // The level is a static setting of qpdf shared by the whole process, so it is put back to
        // zlib's default (-1) below; otherwise later streams would be compressed at level 1 too.
        Pl_Flate::setCompressionLevel(1);
        Pl_Flate flate("deflate", &sink, Pl_Flate::a_deflate);
        const std::string chunk(1 << 20, 'A');
        // The <= writes one chunk more than fills the limit: at 64 MB that is 65 chunks of 1 MB.
        // With < the data would end exactly at the limit and nothing would be cut.
        for (size_t n = 0; n <= cap; n += chunk.size()) {
            flate.write(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
        }
        flate.finish();
        Pl_Flate::setCompressionLevel(-1);
    }
    const CosObj stream = d.Wrap(RawStream(d.qpdf(), bomb, "/FlateDecode"));
    bool ok = false;
    const std::string data = cos::StreamData(Unwrap(stream), true, &ok);
    // Reaching the limit is not a failure: ok stays true, the data up to the limit is returned and
    // a warning tells of the rest.
    EXPECT_TRUE(ok);
    EXPECT_EQ(data.size(), cap);
    const auto warnings = TheHost().TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "object " + Unwrap(stream).getObjGen().unparse(' ') +
                               ": stream data inflates past 64 MB; the rest is not read");
}

TEST_F(CosTest, StringBytesOutliveTheTemporaryObject) {
    Doc d(NewPDDoc());
    const CosObj dict = d.Wrap(QPDFObjectHandle::parse("<< /S <00414200> >>"));
    ASInt32 len = 0;
    // The object that CosDictGet returns is gone at the end of this statement, while the bytes are
    // read after it. They hold zeros at both ends (00 41 42 00), so the length is needed to read
    // them whole.
    const char* bytes = cos.CosStringValue(cos.CosDictGet(dict, "S"), &len);
    ASSERT_EQ(len, 4);
    EXPECT_EQ(std::string(bytes, 4), std::string("\0AB\0", 4));
    // Unlike the pointer above, this copy belongs to the caller, who releases it with std::free.
    char* copy = cos.CosCopyStringValue(cos.CosDictGet(dict, "S"), &len);
    EXPECT_EQ(std::memcmp(copy, "\0AB\0", 5), 0);  // zero-terminated
    std::free(copy);
}

TEST_F(CosTest, NewObjectsBelongToTheirDocument) {
    Doc d(NewPDDoc());
    const CosObj dict = cos.CosNewDict(d.cos(), true, 4);
    EXPECT_TRUE(cos.CosObjIsIndirect(dict));
    EXPECT_EQ(cos.CosObjGetDoc(dict), d.cos());
    cos.CosDictPut(dict, "Name", cos.CosNewName(d.cos(), false, Intern("Helvetica")));
    // Three quarters of fixedOne has to be written out as 0.75.
    cos.CosDictPut(dict, "Size", cos.CosNewFixed(d.cos(), false, 3 * fixedOne / 4));
    // The length of 3 carries the string past its inner zero, so it comes out below as 610062 and
    // not as 61.
    cos.CosDictPut(dict, "Str", cos.CosNewString(d.cos(), false, "a\0b", 3));
    const CosObj array = cos.CosNewArray(d.cos(), false, 2);
    // The 2 goes in first and is pushed back by the 1 inserted at the same place. Position 99 lies
    // past the end and appends, which gives [ 1 2 true ].
    cos.CosArrayInsert(array, 0, cos.CosNewInteger(d.cos(), false, 2));
    cos.CosArrayInsert(array, 0, cos.CosNewInteger(d.cos(), false, 1));
    cos.CosArrayInsert(array, 99, cos.CosNewBoolean(d.cos(), false, true));
    cos.CosDictPut(dict, "A", array);
    EXPECT_EQ(Unwrap(dict).unparseResolved(),
              "<< /A [ 1 2 true ] /Name /Helvetica /Size 0.75 /Str <610062> >>");
    cos.CosDictRemove(dict, "Str");
    EXPECT_FALSE(cos.CosDictKnown(dict, "Str"));
    EXPECT_TRUE(cos.CosObjEqual(cos.CosDocGetRoot(d.cos()), d.Wrap(d.qpdf().getRoot())));
}

// A font dictionary written directly into a page's resources, as some producers do.
std::string WriteDirectFontDoc(const std::string& dir) {
    auto q = fixtures::NewDocument();
    auto descriptor = q->makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /FontDescriptor /FontName /Demo /Flags 32 >>"));
    // The descriptor is indirect and the font is not, so a copy of the font has to follow a
    // reference out of a direct object and bring the font program along.
    descriptor.replaceKey("/FontFile2", QPDFObjectHandle::newStream(q.get(), "font program"));
    auto font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /TrueType /BaseFont /Demo >>");
    font.replaceKey("/FontDescriptor", descriptor);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    // getKey returns a handle to the same dictionary, so the entry lands in resources. The font is
    // put in without makeIndirectObject, which keeps it direct.
    resources.getKey("/Font").replaceKey("/F1", font);
    fixtures::AddPage(*q, "BT /F1 12 Tf (A) Tj ET", resources);
    return fixtures::Write(*q, dir + "/direct-font.pdf");
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(CosTest, DeepCopyOfADirectFontIntoAnotherDocument) {
    const std::string dir = fixtures::TempDir("cos-copy");
    const std::string path = WriteDirectFontDoc(dir);
    const std::string before = FileBytes(path);
    {
        // Both documents close at the end of this block, before the file is compared, so a write
        // made on closing would be noticed too.
        Doc src(OpenPDDoc(path, ""));
        Doc dest(NewPDDoc());
        PDPage page = pd.PDDocAcquirePage(src, 0);
        const CosObj font = cos.CosDictGet(
            cos.CosDictGet(cos.CosDictGet(pd.PDPageGetCosObj(page), "Resources"), "Font"), "F1");
        // The font is used after its page is released: the object belongs to the document, not to
        // the acquired page.
        pd.PDPageRelease(page);
        // Were the font indirect, the rest would test an ordinary copy by object number.
        ASSERT_FALSE(cos.CosObjIsIndirect(font));

        const CosObj copy = cos.CosObjCopy(font, dest.cos(), true);
        EXPECT_TRUE(cos.CosObjIsIndirect(copy));
        EXPECT_EQ(cos.CosObjGetDoc(copy), dest.cos());
        // The owner is checked on the copy and on the font program two references down, since one
        // object left in the source would tie the new document to it.
        EXPECT_EQ(Unwrap(copy).getOwningQPDF(), &dest.qpdf());
        const CosObj file = cos.CosDictGet(cos.CosDictGet(copy, "FontDescriptor"), "FontFile2");
        EXPECT_EQ(Unwrap(file).getOwningQPDF(), &dest.qpdf());
        EXPECT_EQ(ReadAll(cos, file, cosOpenFiltered), "font program");
        // Copied once: a second copy is the same object.
        EXPECT_TRUE(cos.CosObjEqual(cos.CosObjCopy(font, dest.cos(), true), copy));

        // A direct copy is a dictionary of its own, yet its descriptor is the one copied before:
        // indirect objects below it are not copied again.
        const CosObj direct = cos.CosObjCopy(font, dest.cos(), false);
        EXPECT_FALSE(cos.CosObjIsIndirect(direct));
        EXPECT_TRUE(cos.CosObjEqual(cos.CosDictGet(direct, "FontDescriptor"),
                                    cos.CosDictGet(copy, "FontDescriptor")));
    }
    EXPECT_EQ(FileBytes(path), before);  // the input file is never written
    std::filesystem::remove_all(dir);
}

// Streams of a document that inflate past the bound of one stream, each read several ways: as
// an open stream by a client, by the font reader, and through a copy in another document (as
// the report reads the fonts it copies). What happened is said once per stream, naming the
// object as the file numbers it, and nothing of what the decoder said when it was stopped.
class CosLowTest : public costest::HostTest {
protected:
    // The limits are set in the constructor because SetUp, which runs after it, hands them to the
    // new host; a later change would have no effect.
    CosLowTest() { hostLimits = Limits::Low(); }
};

TEST_F(CosLowTest, DataPastTheBoundIsNamedOnceByTheObjectOfTheFile) {
    const std::string dir = fixtures::TempDir("cos-cut");
    // The host already runs, so Current() gives the low limit of 1 MB and the data inflates to 2
    // MB.
    const std::string bomb = Deflate(std::string(2 * limits::Current().maxDecodedStreamBytes, 'A'));
    std::string path;
    {
        auto q = fixtures::NewDocument();
        auto font = q->makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /TrueType /BaseFont /Demo /FontDescriptor << /Type "
            "/FontDescriptor /FontName /Demo /Flags 32 >> >>"));
        font.getKey("/FontDescriptor")
            .replaceKey("/FontFile2", q->makeIndirectObject(RawStream(*q, bomb, "/FlateDecode")));
        // The same bytes in a second object: the two expected sentences differ only in the object
        // number.
        font.replaceKey("/ToUnicode", q->makeIndirectObject(RawStream(*q, bomb, "/FlateDecode")));
        auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
        resources.getKey("/Font").replaceKey("/F1", font);
        fixtures::AddPage(*q, "BT /F1 12 Tf (A) Tj ET", resources);
        path = fixtures::WriteAsStored(*q, dir + "/bombs.pdf");
    }
    {
        Doc src(OpenPDDoc(path, ""));
        Doc dest(NewPDDoc());
        QPDFObjectHandle page = src.qpdf().getAllPages().at(0);
        const CosObj font = src.Wrap(page.getKey("/Resources").getKey("/Font").getKey("/F1"));
        const CosObj copy = cos.CosObjCopy(font, dest.cos(), true);
        std::set<std::string> expected;
        // The original is read first and alone fills expected. The copy has its own numbers in
        // dest, so a warning that used one of those would not match the set.
        for (const bool original : {true, false}) {
            const CosObj& f = original ? font : copy;
            const CosObj file = cos.CosDictGet(cos.CosDictGet(f, "FontDescriptor"), "FontFile2");
            const CosObj toUnicode = cos.CosDictGet(f, "ToUnicode");
            for (const CosObj& stream : {file, toUnicode}) {
                if (original) {
                    expected.insert("object " + Unwrap(stream).getObjGen().unparse(' ') +
                                    ": stream data inflates past 1 MB; the rest is not read");
                }
                // Reading again has to give the same data without a second warning.
                for (int twice = 0; twice < 2; ++twice) {
                    EXPECT_EQ(ReadAll(cos, stream, cosOpenFiltered).size(),
                              limits::Current().maxDecodedStreamBytes);
                    EXPECT_EQ(font::ReadStreamBounded(Unwrap(stream), 1000).size(), 1000u);
                }
            }
        }
        // Both documents are drained before the warnings are taken, so that anything qpdf itself
        // said about either shows up in the comparison and the count below.
        cos::DrainWarnings(dest.qpdf());
        cos::DrainWarnings(src.qpdf());
        const auto warnings = TheHost().TakeWarnings();
        std::set<std::string> told;
        for (const std::string& w : warnings) {
            // The font reader's own bound of 1000 bytes gives separate warnings; they are left out
            // of this set and counted below.
            if (w.find("inflates past 1000 bytes") != std::string::npos) continue;
            told.insert(w);
        }
        EXPECT_EQ(told, expected);
        // A set hides repeats, so the number is checked as well: two streams with two bounds each
        // give 4 warnings for 16 reads.
        EXPECT_EQ(warnings.size(), 2 * expected.size());  // the cut at 1000 bytes, once each
        // Parts of the file's document left unread, what was met through the copy included.
        UnreadPartsTable& unread = UnreadPartsTableImpl();
        EXPECT_EQ(unread.PDDocGetNumUnreadParts(dest), 0);
        // An assertion, because the loop below asks for exactly these four parts.
        ASSERT_EQ(unread.PDDocGetNumUnreadParts(src), 4);
        std::set<std::string> parts;
        for (ASInt32 i = 0; i < 4; ++i) {
            char text[200];
            const ASInt32 length = unread.PDDocGetUnreadPart(src, i, text, sizeof text);
            EXPECT_EQ(length, static_cast<ASInt32>(std::strlen(text)));
            parts.insert(text);
        }
        // The parts also hold the cuts at 1000 bytes, so expected is only a subset. std::includes
        // needs sorted ranges, which sets provide.
        EXPECT_TRUE(std::includes(parts.begin(), parts.end(), expected.begin(), expected.end()));
        char small[8];
        // The full length is returned even when the buffer is too small, so a caller can tell that
        // the text was cut. Comparing with the first expected sentence works for either stream
        // while their object numbers have equally many digits.
        EXPECT_EQ(unread.PDDocGetUnreadPart(src, 0, small, sizeof small),
                  static_cast<ASInt32>(expected.begin()->size()));
        // Seven characters and the closing zero fill the eight bytes.
        EXPECT_EQ(std::strlen(small), sizeof small - 1);
        // Index 4 is one past the last part and gives -1, which no length can be.
        EXPECT_EQ(unread.PDDocGetUnreadPart(src, 4, small, sizeof small), -1);
    }
    std::filesystem::remove_all(dir);
}

// Data that clients hold open counts with the document's objects: a stream opened beyond what
// the budget has left reads empty and is named as a part not read, and closing a stream gives
// its memory back.
TEST_F(CosLowTest, StreamsHeldOpenBeyondTheBudgetReadEmpty) {
    Doc d(NewPDDoc());
    const size_t cap = limits::Current().maxDecodedStreamBytes;
    // The number of full streams the budget holds: 64 MB / 1 MB = 64.
    const size_t fit = limits::Current().maxDocumentMemoryBytes / cap;
    // One object serves for all the opens, since each open stream counts its decoded data
    // separately. The data is exactly as long as the limit of one stream, so it is not cut and
    // adds no warning of its own.
    const CosObj stream = d.Wrap(d.qpdf().makeIndirectObject(
        RawStream(d.qpdf(), Deflate(std::string(cap, 'A')), "/FlateDecode")));
    char byte = 0;
    std::vector<ASStm> open;
    for (size_t i = 0; i < fit; ++i) {
        open.push_back(cos.CosStreamOpenStm(stream, cosOpenFiltered));
        // A byte read shows that the stream got its data; opening alone does not, as the stream
        // beyond the budget opens as well.
        EXPECT_EQ(cos.ASStmRead(&byte, 1, 1, open.back()), 1);
    }
    ASStm beyond = cos.CosStreamOpenStm(stream, cosOpenFiltered);
    EXPECT_EQ(cos.ASStmRead(&byte, 1, 1, beyond), 0);
    cos.ASStmClose(beyond);
    // This frees the 1 MB that the next open needs. Closing the empty stream before it gives back
    // no data.
    cos.ASStmClose(open.back());
    open.back() = cos.CosStreamOpenStm(stream, cosOpenFiltered);
    EXPECT_EQ(cos.ASStmRead(&byte, 1, 1, open.back()), 1);
    // The streams are closed before d goes out of scope and closes the document they read from.
    for (ASStm stm : open) cos.ASStmClose(stm);

    const std::string what = "object " + Unwrap(stream).getObjGen().unparse(' ') +
                             ": stream data not read: more than is left of the memory allowed "
                             "for the document (64 MB)";
    // Exactly one warning: the opens that fitted, the closing and the reopening add none.
    EXPECT_EQ(TheHost().TakeWarnings(), std::vector<std::string>{what});
    ASSERT_EQ(UnreadPartsTableImpl().PDDocGetNumUnreadParts(d), 1);
    char text[200];
    UnreadPartsTableImpl().PDDocGetUnreadPart(d, 0, text, sizeof text);
    EXPECT_EQ(text, what);
}

}  // namespace
