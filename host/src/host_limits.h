// Every safety bound of the host in one place. Input PDFs are hostile: each loop, recursion and
// allocation that a document controls is bounded by one of these, and each value says why it is
// what it is. Areas append their own section; nobody rewrites another area's values.

#pragma once

#include <cstddef>
#include <cstdint>

namespace host::limits {

// ---------------------------------------------------------------------------------------
// Low-level objects (host/src/cos)
// ---------------------------------------------------------------------------------------

// Decoded bytes kept of one stream. Font programs, images and content streams of real
// documents stay far below it; it keeps a decompression bomb from taking the process's memory.
// Page content reaching it counts as unreadable (host/src/pde).
constexpr size_t kMaxDecodedStreamBytes = size_t{64} << 20;

// Elements (numbers, names, strings, keywords, arrays, dictionaries) of one object outside any
// stream, or of all objects of one object stream, which qpdf reads together. qpdf builds each
// element when it reads the object, at some 250 bytes and a few microseconds apiece: a width
// array of ten million numbers took it a minute and 2.5 GB, and a copy into the report as much
// again. The largest objects of real documents (the widths of a big CID font listed one by one,
// a flat list of 100 000 pages, a name-tree leaf) hold some 10^5 elements; a larger object reads
// as null (host/src/cos/object_guard.cpp).
constexpr size_t kMaxObjectElements = 1'000'000;

// Decoded bytes of the object streams of one document measured when it is opened. Real
// documents hold a few megabytes of them, very large ones some tens; the measuring decodes each
// once, so a document of thousands of compressed bombs is stopped here, its remaining object
// streams read as null.
constexpr size_t kMaxObjectStreamBytesPerDocument = size_t{512} << 20;

// ---------------------------------------------------------------------------------------
// Page content (host/src/pde)
// ---------------------------------------------------------------------------------------

// Bytes tokenized for one page, forms included, each time a form is drawn. A small form drawn
// a million times would otherwise cost as much as a gigabyte of content; 256 MiB is four
// maximal streams, far beyond any real page.
constexpr uint64_t kMaxPageContentBytes = uint64_t{256} << 20;

// Operators executed for one page, forms included. Text-heavy pages run some 10^4 to 10^5
// operators; ten million is a second or two of work, after which the page is given up.
constexpr uint64_t kMaxPageOperators = 10'000'000;

// Elements and text characters recorded for one page. Dense real pages hold some 10^4. A
// character of plain text costs some 32 bytes, but content made of forms some 300 per item (each
// drawn form is an element with its graphics state and a content of its own): half a million
// bound the page's model to some 150 MB, and a page cut short here is still reported in part.
constexpr uint64_t kMaxPageItems = 500'000;

// Operators executed per document for content read outside page contents: annotation
// appearances, the forms below them, forms whose content a plug-in asks for. Each such read has
// a page's budget of its own, so many annotations drawing one expensive form would multiply it
// (fifty appearances drawing ten levels of forms, each drawing the next ten times: minutes).
// Real appearance streams hold some tens of operators: 10^4 annotations x 10^2 = 10^6 is a
// tenth of this. Content that draws forms costs up to a microsecond per operator, so spending
// it takes some seconds; after that every further such read fails at once. A stream whose read
// ran out of budget also fails at once when read again with the same resources, so a shared
// form is not worked through for each annotation that draws it.
constexpr uint64_t kMaxOutsidePageOperatorsPerDocument = 10'000'000;

// Nesting of forms and marked-content containers. Real documents nest a handful of levels;
// 32 keeps the interpreter's recursion (one frame per form) far from the stack's limit.
constexpr int kMaxContentNesting = 32;

// Saved graphics states (q without Q) of one content stream. Generators that never close
// their q reach a few hundred; deeper saves are counted but not stored.
constexpr size_t kMaxGraphicsStateDepth = 256;

// Operands waiting for their operator. No operator takes more than the 33 of scn with a
// 32-component DeviceN colour; a longer run is garbage and is dropped.
constexpr size_t kMaxOperands = 64;

// ---------------------------------------------------------------------------------------
// Fonts (host/src/font)
// ---------------------------------------------------------------------------------------

// Decoded bytes read of one CMap (embedded stream or predefined file). The largest predefined
// CMaps of poppler-data are some 330 KB; 8 MiB is generous for embedded ones and keeps a
// compressed bomb from being parsed at all.
constexpr size_t kMaxCMapBytes = size_t{8} << 20;

// Codespace, cidrange and cidchar entries kept of one CMap, its usecmap parents included. The
// largest predefined CMaps hold some 20 000; the rest of a longer CMap is not read.
constexpr size_t kMaxCMapEntries = 200'000;

// Codespace ranges kept of one CMap chain. Real CMaps have fewer than ten; every code of a
// text is matched against them.
constexpr size_t kMaxCodespaceRanges = 256;

// CMaps followed through usecmap (and /UseCMap of embedded streams). Predefined chains are at
// most three long; a longer or cyclic chain stops here.
constexpr int kMaxUseCMapDepth = 8;

// Elements of a CID font's /W array that are read. Listing every CID of the largest
// character collection (about 23 000) one by one takes some 70 000 elements; the rest of a
// longer array is ignored, so a hostile one with millions of entries costs no more.
constexpr size_t kMaxWidthArrayItems = 262'144;

// Highest CID kept from /W. CIDs are 16-bit values: codes of two bytes can reach no higher,
// and a range up to a billion costs nothing beyond this.
constexpr uint32_t kMaxCid = 65535;

// Nesting of resource dictionaries followed when the fonts of a document are enumerated
// (forms in forms, Type3 fonts in forms, appearance streams). Real documents nest a few
// levels; the walk is recursive, one frame per level.
constexpr int kMaxFontResourceNesting = 32;

// Objects visited while the fonts of a document are enumerated (resource dictionaries, forms,
// fonts, annotations). Each is visited once; the bound stops a document built to make the
// walk itself endless in practice.
constexpr size_t kMaxFontEnumObjects = 1'000'000;

// Steps up the page tree when a page inherits /Resources. Page trees are a few levels deep;
// a cyclic /Parent chain stops here.
constexpr int kMaxInheritDepth = 64;

// Glyphs of one embedded font program whose CID, 'post' name or cmap entry is read. A font
// program addresses at most 65 536 glyphs; reading each costs microseconds.
constexpr size_t kMaxProgramGlyphsRead = 65'536;

// Entries of a font program's Unicode cmap walked to map glyphs back to characters. A cmap
// covering all of Unicode's assigned characters holds some 150 000; a format-12 table naming
// the whole code space stops here.
constexpr size_t kMaxProgramCmapEntries = 262'144;

// Decoded bytes of embedded font programs read per document. Each program is read once and
// closed after what is needed of it is taken; large CJK programs reach 20 MB, and a document
// embedding hundreds of fonts some hundreds of megabytes. Beyond it further programs are not
// read (reported as a limit), so a document of many compressed bombs costs no more than this
// much decoding.
constexpr size_t kMaxProgramBytesPerDocument = size_t{1} << 30;

// Glyph facts kept per document of all its programs (glyph -> Unicode, CID -> glyph, 'post'
// names) and ToUnicode ranges kept for extraction, some 10 to 40 bytes each: 4 million entries
// are a few dozen megabytes, more than a hundred fully embedded CJK fonts. Beyond it further
// programs and ToUnicode maps are not read (a limit error).
constexpr size_t kMaxProgramGlyphEntriesPerDocument = 4'000'000;

// ---------------------------------------------------------------------------------------
// Document model and form fields (host/src/pd, host/src/forms)
// ---------------------------------------------------------------------------------------

// Steps up a /Parent chain (form fields inheriting /DA and /V, outline items counting their
// open descendants). Real documents nest a handful of levels; a chain that loops stops here.
constexpr int kMaxParentChain = 1000;

}  // namespace host::limits
