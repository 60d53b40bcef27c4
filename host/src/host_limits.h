// Every safety bound of the host in one place. Input PDFs are hostile: each loop, recursion and
// allocation that a document controls is bounded by one of these, and each value says why it is
// what it is. Areas append their own section; nobody rewrites another area's values.
//
// The bounds are one object, `Limits`, given to the host when it starts (HostConfig::limits) and
// read by the code through limits::Current(). The defaults are the program's; Limits::Low() has
// small values for the tests and fuzz targets that build documents to exhaust a bound, so that
// they reach it in a fraction of a second. The plug-in keeps bounds of its own
// (plugin/PluginLimits.h) and learns which profile to use from the host's configuration.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

struct Limits {
    // ---------------------------------------------------------------------------------------
    // Low-level objects (host/src/cos)
    // ---------------------------------------------------------------------------------------

    // Decoded bytes kept of one stream. Font programs, images and content streams of real
    // documents stay far below it; it keeps a decompression bomb from taking the process's
    // memory. Page content reaching it counts as unreadable (host/src/pde).
    size_t maxDecodedStreamBytes = size_t{64} << 20;

    // Elements (numbers, names, strings, keywords, arrays, dictionaries) of one object outside
    // any stream, or of all objects of one object stream, which qpdf reads together. qpdf builds
    // each element when it reads the object, at some 250 bytes and a few microseconds apiece: a
    // width array of ten million numbers took it a minute and 2.5 GB, and a copy into the report
    // as much again. The largest objects of real documents (the widths of a big CID font listed
    // one by one, a flat list of 100 000 pages, a name-tree leaf) hold some 10^5 elements; a
    // larger object reads as null (host/src/cos/object_guard.cpp).
    size_t maxObjectElements = 1'000'000;

    // Decoded bytes of the object streams of one document measured when it is opened. Real
    // documents hold a few megabytes of them, very large ones some tens; the measuring decodes
    // each once, so a document of thousands of compressed bombs is stopped here, its remaining
    // object streams read as null.
    size_t maxObjectStreamBytesPerDocument = size_t{512} << 20;

    // Memory the objects of one document may take once qpdf has built them, with the decoded
    // data of its streams that clients hold open. Every bound above holds for one object; this
    // one holds for their sum: eight fonts, each with a /Differences array of 900 000 names in
    // an object stream of its own (a 24 KB file), took 4 GB, each bound kept. qpdf builds an
    // element at 230 to 300 bytes (counted as limits::kBytesPerElement), and the report builds
    // the elements of the fonts it copies as much again, so that what this budget admits costs
    // up to twice what it says: 320 MiB (1.3 million elements) kept the runs of every hostile
    // document tried below 900 MB, bombs in its streams beside the objects included. It is
    // also what the largest documents the program reads in less than 1 GB build: the
    // benchmark's text document of 10 000 pages holds some 300 000 elements, one of 40 000
    // pages 1.25 million (800 MB in all). The objects are measured when the document is
    // opened and admitted, what the catalog reaches first, then the rest the smallest first;
    // those beyond it read as null (a document that cannot be opened, or keeps no page,
    // without them is refused as too large), and a stream opened beyond it
    // gives no data, each a part of the document left unread (host/src/cos/object_guard.cpp,
    // cos_stream.cpp).
    size_t maxDocumentMemoryBytes = size_t{320} << 20;

    // Objects one document may declare: entries of its cross-references, or objects found
    // where qpdf looks when it rebuilds them. qpdf holds each entry (some 80 bytes) whether an
    // object stands behind it or not, before any other bound can act, and a compressed
    // cross-reference stream of 200 KB declared 20 million (2.5 GB in qpdf alone, 5 GB in
    // all). Real documents declare up to some 10^5 objects, the largest a few 10^5; a file of
    // 2 million one-number objects took 830 MB in all. A document declaring more is refused.
    size_t maxCrossReferenceEntries = 2'000'000;

    // ---------------------------------------------------------------------------------------
    // Page content (host/src/pde)
    // ---------------------------------------------------------------------------------------

    // Bytes tokenized for one page, forms included, each time a form is drawn. A small form
    // drawn a million times would otherwise cost as much as a gigabyte of content; 256 MiB is
    // four maximal streams, far beyond any real page.
    uint64_t maxPageContentBytes = uint64_t{256} << 20;

    // Operators executed for one page, forms included. Text-heavy pages run some 10^4 to 10^5
    // operators; ten million is a second or two of work, after which the page is given up.
    uint64_t maxPageOperators = 10'000'000;

    // Elements and text characters recorded for one page. Dense real pages hold some 10^4. A
    // character of plain text costs some 32 bytes, but content made of forms some 300 per item
    // (each drawn form is an element with its graphics state and a content of its own): half a
    // million bound the page's model to some 150 MB, and a page cut short here is still reported
    // in part.
    uint64_t maxPageItems = 500'000;

    // Operators executed per document for content read outside page contents: annotation
    // appearances, the forms below them, forms whose content a plug-in asks for. Each such read
    // has a page's budget of its own, so many annotations drawing one expensive form would
    // multiply it (fifty appearances drawing ten levels of forms, each drawing the next ten
    // times: minutes). Real appearance streams hold some tens of operators: 10^4 annotations x
    // 10^2 = 10^6 is a tenth of this. Content that draws forms costs up to a microsecond per
    // operator, so spending it takes some seconds; after that every further such read fails at
    // once. A stream whose read ran out of budget also fails at once when read again with the
    // same resources, so a shared form is not worked through for each annotation that draws it.
    uint64_t maxOutsidePageOperatorsPerDocument = 10'000'000;

    // Nesting of forms and marked-content containers. Real documents nest a handful of levels;
    // 32 keeps the interpreter's recursion (one frame per form) far from the stack's limit.
    // The plug-in walks the content model this bound has already cut, and guards its own
    // recursion with a bound of its own set higher (PluginLimits::maxContentNesting, 64), so
    // that it never cuts what the host handed over: this one is the bound that acts.
    int maxContentNesting = 32;

    // Saved graphics states (q without Q) of one content stream. Generators that never close
    // their q reach a few hundred; deeper saves are counted but not stored.
    size_t maxGraphicsStateDepth = 256;

    // ---------------------------------------------------------------------------------------
    // Fonts (host/src/font)
    // ---------------------------------------------------------------------------------------

    // Decoded bytes read of one CMap (embedded stream or predefined file). The largest
    // predefined CMaps of poppler-data are some 330 KB; 8 MiB is generous for embedded ones and
    // keeps a compressed bomb from being parsed at all.
    size_t maxCMapBytes = size_t{8} << 20;

    // Codespace, cidrange and cidchar entries kept of one CMap, its usecmap parents included.
    // The largest predefined CMaps hold some 20 000; the rest of a longer CMap is not read.
    size_t maxCMapEntries = 200'000;

    // Codespace ranges kept of one CMap chain. Real CMaps have fewer than ten; every code of a
    // text is matched against them.
    size_t maxCodespaceRanges = 256;

    // CMaps followed through usecmap (and /UseCMap of embedded streams). Predefined chains are
    // at most three long; a longer or cyclic chain stops here.
    int maxUseCMapDepth = 8;

    // Elements of a CID font's /W array that are read. Listing every CID of the largest
    // character collection (about 23 000) one by one takes some 70 000 elements; the rest of a
    // longer array is ignored, so a hostile one with millions of entries costs no more.
    size_t maxWidthArrayItems = 262'144;

    // Nesting of resource dictionaries followed when the fonts of a document are enumerated
    // (forms in forms, Type3 fonts in forms, appearance streams). Real documents nest a few
    // levels; the walk is recursive, one frame per level.
    int maxFontResourceNesting = 32;

    // Objects visited while the fonts of a document are enumerated (resource dictionaries,
    // forms, fonts, annotations). Each is visited once; the bound stops a document built to make
    // the walk itself endless in practice.
    size_t maxFontEnumObjects = 1'000'000;

    // Steps up the page tree when a page inherits /Resources. Page trees are a few levels deep;
    // a cyclic /Parent chain stops here.
    int maxInheritDepth = 64;

    // Entries of a font program's Unicode cmap walked to map glyphs back to characters. A cmap
    // covering all of Unicode's assigned characters holds some 150 000; a format-12 table naming
    // the whole code space stops here.
    size_t maxProgramCmapEntries = 262'144;

    // Decoded bytes of embedded font programs read per document. Each program is read once and
    // closed after what is needed of it is taken; large CJK programs reach 20 MB, and a document
    // embedding hundreds of fonts some hundreds of megabytes. Beyond it further programs are not
    // read (reported as a limit), so a document of many compressed bombs costs no more than this
    // much decoding.
    size_t maxProgramBytesPerDocument = size_t{1} << 30;

    // Glyph facts kept per document of all its programs (glyph -> Unicode, CID -> glyph, 'post'
    // names) and ToUnicode ranges kept for extraction, some 10 to 40 bytes each: 4 million
    // entries are a few dozen megabytes, more than a hundred fully embedded CJK fonts. Beyond it
    // further programs and ToUnicode maps are not read (a limit error).
    size_t maxProgramGlyphEntriesPerDocument = 4'000'000;

    // ---------------------------------------------------------------------------------------
    // Document model and form fields (host/src/pd, host/src/forms)
    // ---------------------------------------------------------------------------------------

    // Steps up a /Parent chain (form fields inheriting /DA and /V, outline items counting their
    // open descendants). Real documents nest a handful of levels; a chain that loops stops here.
    int maxParentChain = 1000;

    // ---------------------------------------------------------------------------------------
    // Profiles
    // ---------------------------------------------------------------------------------------

    // The profile's name, which the plug-in reads as the configuration "Limits" to choose its
    // own bounds: "Default" or "Low".
    std::string profile = "Default";

    // Bounds some hundred times smaller, for tests and fuzz targets: a document built to exhaust
    // one reaches it in a fraction of a second, while every ordinary document of a test (a few
    // pages, standard and embedded fonts, predefined CMaps, forms a dozen levels deep) stays
    // inside all of them and reads as it does with the defaults.
    static Limits Low();
};

namespace limits {

// The bounds of the running host; the defaults when none is running (tests that call the host's
// code directly).
const Limits& Current();

// Facts of the formats rather than budgets, the same in every profile:

// Highest CID kept from /W. CIDs are 16-bit values: codes of two bytes can reach no higher,
// and a range up to a billion costs nothing beyond this.
constexpr uint32_t kMaxCid = 65535;

// Operands waiting for their operator. No operator takes more than the 33 of scn with a
// 32-component DeviceN colour; a longer run is garbage and is dropped.
constexpr size_t kMaxOperands = 64;

// Glyphs of one embedded font program whose CID, 'post' name or cmap entry is read. A font
// program addresses at most 65 536 glyphs; reading each costs microseconds.
constexpr size_t kMaxProgramGlyphsRead = 65'536;

// Memory counted for one element of an object (a number, name, string, array or dictionary)
// as qpdf 11 builds it, with what the allocator adds: some 230 bytes were measured for a
// number in an array, 260 for a name and 300 for an empty array.
constexpr size_t kBytesPerElement = 256;

}  // namespace limits

}  // namespace host
