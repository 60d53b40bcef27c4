// The host's function tables. A plug-in imports each by name and minimum version at set-up
// and reaches the host only through them. Every operation that fails throws host::Error.
#pragma once

#include <cstddef>

#include "host/cos.h"
#include "host/handles.h"
#include "host/types.h"

namespace host {

// ---------------------------------------------------------------------------------------
// "Core": exceptions, atoms, memory, and the table registry itself.
// ---------------------------------------------------------------------------------------
class CoreTable {
public:
    virtual ~CoreTable() = default;
    // Error code of the host::Error being handled (inside a catch block); errGeneral for any
    // other exception, errNoError outside a handler.
    virtual ASInt32 GetExceptionErrorCode() = 0;
    // Writes the host's text for an error code into buf (always zero-terminated).
    virtual char* GetErrorString(ASInt32 code, char* buf, size_t bufSize) = 0;
    virtual ASAtom AtomFromString(const char* str) = 0;
    virtual const char* AtomGetString(ASAtom atom) = 0;
    // Host memory: what the host hands out as "host-allocated" is freed with Free.
    virtual void* Malloc(size_t size) = 0;
    virtual void Free(void* ptr) = 0;
    // The table of that name at a version >= the one asked for, or null.
    virtual void* AcquireTable(const char* name, ASUns32 version) = 0;
};

// ---------------------------------------------------------------------------------------
// "AcroSupport": host text, host encodings, files and paths, configuration.
// ---------------------------------------------------------------------------------------
enum ASUnicodeFormat : ASInt32 {
    kUTF16HostEndian = 0,
    kUTF16BigEndian = 1,
    kUTF8 = 2,
    kUTF32HostEndian = 3,
};

// Host encodings. Script 0 (Roman) is Windows-1252, the encoding of the Latin title font.
using ASHostEncoding = ASInt32;
constexpr ASHostEncoding kHostEncodingRoman = 0;
constexpr ASHostEncoding kHostEncodingUCS2 = 0x7FFF;  // UTF-16BE, for CJK title fonts

enum ASScript : ASInt32 {
    kASRomanScript = 0,
    kASJapaneseScript = 1,
    kASTraditionalChineseScript = 2,
    kASKoreanScript = 3,
    kASSimplifiedChineseScript = 25,
    kASDontKnowScript = -1,
};

enum ASFileMode : ASInt32 { ASFILE_READ = 1, ASFILE_WRITE = 2, ASFILE_CREATE = 4 };

class AcroSupportTable {
public:
    virtual ~AcroSupportTable() = default;

    // Text objects.
    virtual ASText ASTextNew() = 0;
    virtual ASText ASTextFromUnicode(const void* text, ASUnicodeFormat format) = 0;
    virtual ASText ASTextFromSizedUnicode(const void* text, ASUnicodeFormat format,
                                          ASInt32 byteLen) = 0;
    // Bytes of a PDF text string: UTF-16BE with FE FF, else PDFDocEncoding.
    virtual ASText ASTextFromPDText(const char* bytes, ASInt32 len) = 0;
    // Bytes in a host encoding (for kHostEncodingUCS2: UTF-16BE without mark).
    virtual ASText ASTextFromEncoded(const char* bytes, ASInt32 len, ASHostEncoding enc) = 0;
    virtual void ASTextSetUnicode(ASText text, const void* unicode, ASUnicodeFormat format) = 0;
    virtual void ASTextDestroy(ASText text) = 0;
    // Host-allocated, zero-terminated copy (two zero bytes for UTF-16); free with Core Free.
    virtual void* ASTextGetUnicodeCopy(ASText text, ASUnicodeFormat format) = 0;
    // Host-allocated PDF text-string bytes (PDFDocEncoding when possible, else UTF-16BE with
    // mark) and their count.
    virtual char* ASTextGetPDTextCopy(ASText text, ASInt32* len) = 0;
    // The encoding in which the text is best represented, preferring `preferred`.
    virtual ASHostEncoding ASTextGetBestEncoding(ASText text, ASHostEncoding preferred) = 0;
    // The text in that encoding; the pointer lives as long as the text object. Characters the
    // encoding lacks become '?'. *len gets the byte count when len is not null.
    virtual const char* ASTextGetEncoded(ASText text, ASHostEncoding enc, ASInt32* len) = 0;
    virtual ASScript ASScriptFromHostEncoding(ASHostEncoding enc) = 0;
    virtual ASHostEncoding ASScriptToHostEncoding(ASScript script) = 0;

    // Files and paths. Path kinds: "Cstring" (data: const char*), and
    // "FolderPathNameWithASText" (data: const ASFolderPathWithASText*).
    virtual ASFileSys ASGetDefaultFileSys() = 0;
    virtual ASPathName ASFileSysCreatePathName(ASFileSys fs, ASAtom pathKind, const void* data,
                                               const void* unused) = 0;
    virtual void ASFileSysReleasePath(ASFileSys fs, ASPathName path) = 0;
    // Host-allocated display text of a path (UTF-8).
    virtual char* ASFileSysDisplayStringFromPath(ASFileSys fs, ASPathName path) = 0;
    virtual ASInt32 ASFileSysOpenFile(ASFileSys fs, ASPathName path, ASInt32 mode,
                                      ASFile* outFile) = 0;
    virtual void ASFileClose(ASFile file) = 0;
    virtual int64_t ASFileGetEOF(ASFile file) = 0;
    virtual ASInt32 ASFileRead(ASFile file, char* buf, ASInt32 count) = 0;
    virtual ASPathName ASFileAcquirePathName(ASFile file) = 0;
    virtual ASFileSys ASFileGetFileSys(ASFile file) = 0;
    // The file name (last component) of a path as text.
    virtual void ASFileSysGetNameFromPathAsASText(ASFileSys fs, ASPathName path, ASText out) = 0;
    // A special folder of the host (category, kind). 0 and *outPath set on success.
    virtual ASInt32 ASFileSysGetSpecialFolder(ASInt32 category, ASInt32 kind, bool create,
                                              ASPathName* outPath) = 0;

    // Host configuration, e.g. "Product" ("Exchange-Pro", "Reader").
    virtual const char* ASGetConfiguration(const char* key) = 0;
};

struct ASFolderPathWithASText {
    ASPathName base;  // the folder
    ASText tail;      // the rest of the path below it
};

// ---------------------------------------------------------------------------------------
// "Cos": low-level objects.
// ---------------------------------------------------------------------------------------
class CosTable {
public:
    virtual ~CosTable() = default;
    virtual CosObj CosNewNull() = 0;
    virtual bool CosObjEqual(const CosObj& a, const CosObj& b) = 0;
    virtual CosType CosObjGetType(const CosObj& obj) = 0;
    virtual bool CosObjIsIndirect(const CosObj& obj) = 0;
    virtual CosDoc CosObjGetDoc(const CosObj& obj) = 0;

    virtual ASInt32 CosIntegerValue(const CosObj& obj) = 0;  // integers; reals truncated
    virtual ASFixed CosFixedValue(const CosObj& obj) = 0;    // integers and reals
    virtual double CosFloatValue(const CosObj& obj) = 0;
    virtual bool CosBooleanValue(const CosObj& obj) = 0;
    virtual ASAtom CosNameValue(const CosObj& obj) = 0;
    // The bytes of a string object; valid while the object lives.
    virtual const char* CosStringValue(const CosObj& obj, ASInt32* len) = 0;
    // Host-allocated zero-terminated copy of a string's bytes.
    virtual char* CosCopyStringValue(const CosObj& obj, ASInt32* len) = 0;

    // Dictionaries (also a stream's dictionary, when given the stream).
    virtual bool CosDictKnown(const CosObj& dict, const char* key) = 0;
    virtual CosObj CosDictGet(const CosObj& dict, const char* key) = 0;  // null when absent
    virtual void CosDictPut(const CosObj& dict, const char* key, const CosObj& value) = 0;
    virtual void CosDictRemove(const CosObj& dict, const char* key) = 0;
    virtual bool CosObjEnum(const CosObj& dict, CosObjEnumProc proc, void* clientData) = 0;

    virtual ASInt32 CosArrayLength(const CosObj& array) = 0;
    virtual CosObj CosArrayGet(const CosObj& array, ASInt32 index) = 0;  // null past the end
    virtual void CosArrayInsert(const CosObj& array, ASInt32 pos, const CosObj& value) = 0;

    // Streams.
    virtual CosObj CosStreamDict(const CosObj& stream) = 0;
    virtual ASInt32 CosStreamLength(const CosObj& stream) = 0;  // stored (encoded) length
    virtual ASStm CosStreamOpenStm(const CosObj& stream, CosStreamOpenMode mode) = 0;
    // Reads count elements of elemSize bytes; returns the number read (0 at the end, and for
    // a stream whose filter fails).
    virtual ASInt32 ASStmRead(char* buf, ASInt32 elemSize, ASInt32 count, ASStm stm) = 0;
    virtual void ASStmClose(ASStm stm) = 0;

    // New objects in a document (indirect when asked).
    virtual CosObj CosNewName(CosDoc doc, bool indirect, ASAtom name) = 0;
    virtual CosObj CosNewInteger(CosDoc doc, bool indirect, ASInt32 value) = 0;
    virtual CosObj CosNewFixed(CosDoc doc, bool indirect, ASFixed value) = 0;
    virtual CosObj CosNewBoolean(CosDoc doc, bool indirect, bool value) = 0;
    virtual CosObj CosNewString(CosDoc doc, bool indirect, const char* bytes, ASInt32 len) = 0;
    virtual CosObj CosNewDict(CosDoc doc, bool indirect, ASInt32 sizeHint) = 0;
    virtual CosObj CosNewArray(CosDoc doc, bool indirect, ASInt32 sizeHint) = 0;
    // Deep copy of an object with everything it refers to into another document.
    virtual CosObj CosObjCopy(const CosObj& obj, CosDoc dest, bool indirect) = 0;
    virtual CosObj CosDocGetRoot(CosDoc doc) = 0;
    virtual CosObj CosDocGetInfoDict(CosDoc doc) = 0;

    // A hash of an object's identity, consistent with CosObjEqual (equal objects hash
    // equally), so that callers can index objects instead of comparing them one by one.
    // Every object hashing alike is correct but slow.
    virtual size_t CosObjHash(const CosObj& obj) {
        (void)obj;
        return 0;
    }
    // The object number and generation of an indirect object, as the file gives them; 0 for
    // a direct object and the null object.
    virtual ASInt32 CosObjGetID(const CosObj& obj) {
        (void)obj;
        return 0;
    }
    virtual ASInt32 CosObjGetGeneration(const CosObj& obj) {
        (void)obj;
        return 0;
    }
};

// ---------------------------------------------------------------------------------------
// "PDModel": documents, pages, fonts, bookmarks, actions, annotations.
// ---------------------------------------------------------------------------------------
struct PDFontFlags {
    ASInt32 flags = 0;
};
using PDFontEnumProc = bool (*)(PDFont font, PDFontFlags* flags, void* clientData);

// Progress monitor record: the host's bar while a long operation runs.
using ProgressMonitorBeginProc = void (*)(void* clientData);
using ProgressMonitorEndProc = void (*)(void* clientData);
using ProgressMonitorSetDurationProc = void (*)(ASInt32 duration, void* clientData);
using ProgressMonitorSetCurrValueProc = void (*)(ASInt32 value, void* clientData);
using ProgressMonitorGetIntProc = ASInt32 (*)(void* clientData);
using ProgressMonitorSetTextProc = void (*)(ASText text, void* clientData);
struct ProgressMonitorRec {
    size_t size = sizeof(ProgressMonitorRec);
    ProgressMonitorBeginProc beginOperation = nullptr;
    ProgressMonitorEndProc endOperation = nullptr;
    ProgressMonitorSetDurationProc setDuration = nullptr;
    ProgressMonitorSetCurrValueProc setCurrValue = nullptr;
    ProgressMonitorGetIntProc getDuration = nullptr;
    ProgressMonitorGetIntProc getCurrValue = nullptr;
    ProgressMonitorSetTextProc setText = nullptr;
};
using ProgressMonitor = ProgressMonitorRec*;

// Facts about a document that opening it established.
enum PDDocFlags : ASInt32 {
    kPDDocWasRepaired = 1,  // its cross-reference table or page tree had to be rebuilt
    kPDDocIsEncrypted = 2,  // it is encrypted (and was opened with its password)
    // The page tree could not be walked as the file has it and was rebuilt from the pages
    // reachable from the catalog (a kind of repair: kPDDocWasRepaired is set with it).
    kPDDocPageTreeRebuilt = 4,
};

class PDModelTable {
public:
    virtual ~PDModelTable() = default;

    // Documents. PDDocOpen opens read-only; a wrong or missing password throws
    // errNeedPassword. Closing releases the document's pages, fonts and content.
    virtual PDDoc PDDocOpen(ASPathName path, ASFileSys fs, const char* password, bool doRepair) = 0;
    virtual PDDoc PDDocCreate() = 0;
    virtual void PDDocClose(PDDoc doc) = 0;
    virtual ASInt32 PDDocGetNumPages(PDDoc doc) = 0;
    virtual PDPage PDDocAcquirePage(PDDoc doc, ASInt32 pageIndex) = 0;
    // A new page with the media box after afterIndex (-1: at the front); acquired.
    virtual PDPage PDDocCreatePage(PDDoc doc, ASInt32 afterIndex, ASFixedRect mediaBox) = 0;
    virtual void PDDocDeletePages(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage,
                                  ProgressMonitor monitor, void* monitorData) = 0;
    virtual CosDoc PDDocGetCosDoc(PDDoc doc) = 0;
    virtual ASFile PDDocGetFile(PDDoc doc) = 0;  // null for a new document
    // Document information: the bytes of an entry, copied into buffer (at most bufSize);
    // returns the entry's byte count (0 when absent).
    virtual ASInt32 PDDocGetInfo(PDDoc doc, const char* key, char* buffer, ASInt32 bufSize) = 0;
    virtual void PDDocSetInfo(PDDoc doc, const char* key, const char* bytes, ASInt32 len) = 0;
    // Fonts of pages first..last (page resources, nested forms, Type3 resources, annotation
    // appearances), each font once, in first-seen order.
    virtual void PDDocEnumFonts(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, PDFontEnumProc proc,
                                void* clientData, ProgressMonitor monitor, void* monitorData) = 0;
    virtual PDBookmark PDDocGetBookmarkRoot(PDDoc doc) = 0;
    virtual PDDoc PDDocOpenFromASFile(ASFile file, const char* password, bool doRepair) = 0;
    // What opening the document found: PDDocFlags bits.
    virtual ASInt32 PDDocGetFlags(PDDoc doc) = 0;

    // Pages.
    virtual void PDPageAcquire(PDPage page) = 0;
    virtual void PDPageRelease(PDPage page) = 0;
    virtual ASInt32 PDPageGetNumber(PDPage page) = 0;
    virtual ASFixedRect PDPageGetMediaBox(PDPage page) = 0;
    virtual CosObj PDPageGetCosObj(PDPage page) = 0;
    virtual PDDoc PDPageGetDoc(PDPage page) = 0;
    virtual ASInt32 PDPageGetNumAnnots(PDPage page) = 0;
    virtual PDAnnot PDPageGetAnnot(PDPage page, ASInt32 index) = 0;
    // A new annotation of the subtype with the rectangle, inserted at addAfter (-2: at the
    // end of the page's list).
    virtual PDAnnot PDPageAddNewAnnot(PDPage page, ASInt32 addAfter, ASAtom subtype,
                                      const ASFixedRect* rect) = 0;

    // Annotations.
    virtual bool PDAnnotIsValid(const PDAnnot& annot) = 0;
    virtual ASAtom PDAnnotGetSubtype(const PDAnnot& annot) = 0;
    virtual bool PDAnnotEqual(const PDAnnot& a, const PDAnnot& b) = 0;
    virtual CosObj PDAnnotGetCosObj(const PDAnnot& annot) = 0;

    // Fonts. PDFontFromCosObj gives the document's handle for a font dictionary.
    virtual PDFont PDFontFromCosObj(const CosObj& fontDict) = 0;
    virtual CosObj PDFontGetCosObj(PDFont font) = 0;
    // The font's name into text. flag false: its BaseFont (or Name for Type3). flag true: the
    // key under which the AcroForm's /DR names the font, falling back to its BaseFont.
    virtual void PDFontGetName(PDFont font, bool flag, ASText out) = 0;
    virtual ASAtom PDFontGetSubtype(PDFont font) = 0;
    // The /Encoding name or the Type0 CMap name; null for an encoding dictionary or none.
    virtual const char* PDFontGetEncodingName(PDFont font) = 0;
    // 256 glyph names (base encoding named by the font, overlaid by /Differences; null entries
    // where none); null without /Encoding. Free with PDFontFreeEncodingArray.
    virtual char** PDFontGetEncodingArray(PDFont font) = 0;
    virtual void PDFontFreeEncodingArray(PDFont font, char** array) = 0;
    virtual bool PDFontIsEmbedded(PDFont font) = 0;
    virtual PDFont PDFontGetDescendant(PDFont font) = 0;  // null when none
    virtual void PDFontGetFontMatrix(PDFont font, ASFixedMatrix* matrix) = 0;
    // Code bytes to UTF-16BE through the font's encoding and the Adobe Glyph List; 0 on
    // success.
    virtual ASInt32 PDFontXlateToUCS(PDFont font, const unsigned char* bytes, ASInt32 len,
                                     unsigned char* out, ASInt32 outSize) = 0;

    // Bookmarks.
    virtual PDBookmark PDBookmarkAddNewChild(const PDBookmark& parent, const char* title) = 0;
    virtual void PDBookmarkSetTitleASText(const PDBookmark& bm, ASText title) = 0;
    virtual void PDBookmarkSetTitle(const PDBookmark& bm, const char* bytes, ASInt32 len) = 0;
    virtual void PDBookmarkSetColor(const PDBookmark& bm, const PDColorValueRec* color) = 0;
    virtual PDAction PDBookmarkGetAction(const PDBookmark& bm) = 0;
    virtual void PDBookmarkSetAction(const PDBookmark& bm, const PDAction& action) = 0;
    virtual bool PDBookmarkIsValid(const PDBookmark& bm) = 0;

    // Actions and view destinations.
    virtual bool PDActionIsValid(const PDAction& action) = 0;
    virtual PDAction PDActionNewFromDest(PDDoc doc, const PDViewDestination& dest,
                                         PDDoc destDoc) = 0;
    virtual PDViewDestination PDActionGetDest(const PDAction& action) = 0;
    virtual void PDActionDestroy(const PDAction& action) = 0;
    virtual CosObj PDActionGetCosObj(const PDAction& action) = 0;
    // fitType "XYZ", "Fit", ...; a zoom of fixedNegativeInfinity means "keep the zoom".
    virtual PDViewDestination PDViewDestCreate(PDDoc doc, PDPage page, ASAtom fitType,
                                               const ASFixedRect* rect, ASFixed zoom,
                                               ASInt32 pageNum) = 0;
    virtual bool PDViewDestIsValid(const PDViewDestination& dest) = 0;
    virtual void PDViewDestDestroy(const PDViewDestination& dest) = 0;
};

// ---------------------------------------------------------------------------------------
// Page content: "PDFEditRead", "PDFEditWrite", "PagePDEContent".
// ---------------------------------------------------------------------------------------
enum PDEType : ASInt32 {
    kPDEText = 1,
    kPDEPath = 2,
    kPDEImage = 3,
    kPDEForm = 4,
    kPDEPS = 5,
    kPDEXObject = 6,
    kPDEClip = 7,
    kPDEFont = 8,
    kPDEColorSpace = 9,
    kPDEPlace = 10,
    kPDEBeginContainer = 11,
    kPDEContainer = 12,
    kPDEContent = 13,
    kPDEExtGState = 14,
    kPDEShading = 15,
    kPDEGroup = 16,
};

// Selectors of the per-item text queries.
enum PDETextFlags : ASInt32 {
    kPDETextRun = 1,   // a run: text with common attributes
    kPDETextChar = 2,  // a single character (one code)
};

// Insertion index meaning "before the first element".
constexpr ASInt32 kPDEBeforeFirst = -1;
// Insertion index meaning "after the last element".
constexpr ASInt32 kPDEAfterLast = -2;

// Path segments and paint operations.
enum PDEPathElementType : ASInt32 {
    kPDEMoveTo = 0,
    kPDELineTo = 1,
    kPDECurveTo = 2,
    kPDECurveToV = 3,
    kPDECurveToY = 4,
    kPDERect = 5,
    kPDEClosePath = 6,
};
enum PDEPathOpFlags : ASInt32 { kPDEInvisible = 0, kPDEStroke = 1, kPDEFill = 2, kPDEEOFill = 4 };

struct PDEColorValue {
    ASFixed color[4] = {0, 0, 0, 0};
};
struct PDEColorSpec {
    PDEColorSpace space = nullptr;  // null: DeviceGray
    PDEColorValue value;
};
// Not owning: the host takes its own references when a state is used.
struct PDEGraphicState {
    PDEColorSpec strokeColorSpec;
    PDEColorSpec fillColorSpec;
    ASFixed lineWidth = fixedOne;
    PDEExtGState extGState = nullptr;
};

class PDFEditReadTable {
public:
    virtual ~PDFEditReadTable() = default;
    virtual ASInt32 PDEContentGetNumElems(PDEContent content) = 0;
    virtual PDEElement PDEContentGetElem(PDEContent content, ASInt32 index) = 0;  // borrowed
    virtual PDEType PDEObjectGetType(PDEObject obj) = 0;
    virtual void PDEElementGetMatrix(PDEElement elem, ASFixedMatrix* matrix) = 0;

    // Text objects: items are runs or single characters (flags).
    virtual ASInt32 PDETextGetNumRuns(PDEText text) = 0;
    virtual ASInt32 PDETextGetNumChars(PDEText text) = 0;
    virtual ASInt32 PDETextGetNumItems(PDEText text, ASInt32 flags) = 0;
    virtual PDEFont PDETextGetFont(PDEText text, ASInt32 flags, ASInt32 index) = 0;  // borrowed
    // The item's bytes, at most bufSize copied; returns the item's full byte count.
    virtual ASInt32 PDETextGetText(PDEText text, ASInt32 flags, ASInt32 index, unsigned char* buf,
                                   ASInt32 bufSize) = 0;
    // Text-rendering matrix: [Tfs*Th 0 0 Tfs 0 Ts] x Tm x CTM.
    virtual void PDETextGetTextMatrix(PDEText text, ASInt32 flags, ASInt32 index,
                                      ASFixedMatrix* matrix) = 0;
    virtual void PDETextGetQuad(PDEText text, ASInt32 flags, ASInt32 index, ASFixedQuad* quad) = 0;
    virtual void PDETextGetBBox(PDEText text, ASInt32 flags, ASInt32 index, ASFixedRect* bbox) = 0;

    // Containers, forms and images.
    virtual PDEContent PDEContainerGetContent(PDEContainer container) = 0;  // borrowed
    virtual PDEContent PDEFormGetContent(PDEForm form) = 0;                 // borrowed; null
    virtual CosObj PDEFormGetCosObj(PDEForm form) = 0;
    virtual bool PDEImageIsCosObj(PDEImage image) = 0;  // false for inline images
    virtual CosObj PDEImageGetCosObj(PDEImage image) = 0;

    // Fonts.
    virtual void PDEFontGetCosObj(PDEFont font, CosObj* out) = 0;
    virtual bool PDEFontIsMultiByte(PDEFont font) = 0;
    // Widths of codes 0..255 in glyph space units x 1000; -1 where the font has none.
    virtual void PDEFontGetWidths(PDEFont font, ASInt16* widths) = 0;
    // How many bytes a code takes when written in this font: 1 for simple fonts; for Type0
    // fonts the length of the codespace range that holds the code (so that a one-byte code
    // of a mixed-width CMap such as 90ms-RKSJ-H is written as one byte).
    virtual ASInt32 PDEFontGetCodeLength(PDEFont font, ASUns32 code);
};

class PDFEditWriteTable {
public:
    virtual ~PDFEditWriteTable() = default;
    virtual void PDEAcquire(PDEObject obj) = 0;
    virtual void PDERelease(PDEObject obj) = 0;

    // Content built from a stream (page content syntax) and its resources; the page's
    // resources apply where the stream's are null.
    virtual PDEContent PDEContentCreateFromCosObj(const CosObj* stream,
                                                  const CosObj* resources) = 0;
    virtual PDEContent PDEContentCreate() = 0;
    // Inserts after index (kPDEBeforeFirst: at the front; an index at or past the end
    // appends). The content takes its own reference.
    virtual void PDEContentAddElem(PDEContent content, ASInt32 addAfterIndex, PDEElement elem) = 0;

    virtual void PDEDefaultGState(PDEGraphicState* state) = 0;
    virtual PDEColorSpace PDEColorSpaceCreateFromName(ASAtom family) = 0;  // "DeviceRGB"
    virtual PDEExtGState PDEExtGStateCreateNew(CosDoc doc) = 0;
    virtual void PDEExtGStateSetBlendMode(PDEExtGState state, ASAtom mode) = 0;
    virtual CosObj PDEExtGStateGetCosObj(PDEExtGState state) = 0;
    virtual PDEExtGState PDEExtGStateCreateFromCosObj(const CosObj* obj) = 0;

    virtual PDEText PDETextCreate() = 0;
    // Adds a run (kPDETextRun) or one character (kPDETextChar) at item index.
    virtual void PDETextAdd(PDEText text, ASInt32 flags, ASInt32 index, const unsigned char* bytes,
                            ASInt32 len, PDEFont font, const PDEGraphicState* gstate,
                            const ASFixedMatrix* textMatrix) = 0;

    virtual PDEPath PDEPathCreate() = 0;
    virtual void PDEPathSetPaintOp(PDEPath path, ASInt32 op) = 0;
    virtual void PDEPathAddSegment(PDEPath path, ASInt32 segType, ASFixed x1, ASFixed y1,
                                   ASFixed x2, ASFixed y2, ASFixed x3, ASFixed y3) = 0;
    virtual void PDEElementSetGState(PDEElement elem, const PDEGraphicState* state) = 0;

    virtual PDEForm PDEFormCreateFromCosObj(const CosObj* xobject, const CosObj* attrs,
                                            const ASFixedMatrix* matrix) = 0;
    virtual PDEImage PDEImageCreateFromCosObj(const CosObj* xobject, const ASFixedMatrix* matrix,
                                              PDEColorSpace space, PDEImage base) = 0;

    // Fonts: from a font dictionary (null when it is not a usable font) or a system font.
    virtual PDEFont PDEFontCreateFromCosObj(const CosObj* fontDict) = 0;
    virtual PDEFont PDEFontCreateFromSysFont(PDSysFont sysFont, ASInt32 flags) = 0;
};

class PagePDEContentTable {
public:
    virtual ~PagePDEContentTable() = default;
    // The page's content for editing; null when it cannot be read (the page is then
    // inaccessible). The same content is returned to the same client until released.
    virtual PDEContent PDPageAcquirePDEContent(PDPage page, ExtensionID client) = 0;
    // Writes the content back into the page. False when the host refuses it.
    virtual bool PDPageSetPDEContent(PDPage page, ExtensionID client) = 0;
    virtual void PDPageReleasePDEContent(PDPage page, ExtensionID client) = 0;
};

// ---------------------------------------------------------------------------------------
// "PDSysFont": installed fonts.
// ---------------------------------------------------------------------------------------
struct PDSysFontAttrs {
    ASAtom name = 0;  // the only field the host matches on
    ASAtom type = 0;
    ASInt32 charSet = 0;
    ASInt32 flags = 0;
    char reserved[68] = {};
};

class PDSysFontTable {
public:
    virtual ~PDSysFontTable() = default;
    virtual PDSysFont PDFindSysFont(const PDSysFontAttrs* attrs, ASUns32 attrsSize,
                                    ASUns32 flags) = 0;
};

// ---------------------------------------------------------------------------------------
// "AcroView": windows, menus, toolbar, alerts, progress, application facts.
// ---------------------------------------------------------------------------------------
using AVExecuteProc = void (*)(void* clientData);
using AVComputeEnabledProc = bool (*)(void* clientData);
using AVComputeMarkedProc = bool (*)(void* clientData);

struct AVAlertParams {
    size_t size = sizeof(AVAlertParams);
    AVDoc parentDoc = nullptr;
    ASText windowTitle = nullptr;
    ASInt32 iconType = 0;  // 3: note
    ASText message = nullptr;
};

struct AVDocViewDef {
    size_t size = sizeof(AVDocViewDef);
    bool bringToFront = false;
    bool usePageViewInfo = false;
    ASInt32 layoutMode = 0;  // 1: single page
    ASInt32 pageNum = 0;
    ASInt32 zoomType = 0;  // 1: fit page
    ASFixed zoom = 0;
    bool useOverViewInfo = false;
    ASInt32 overViewMode = 0;  // 3: bookmarks
    ASInt32 overViewSize = 0;  // pane width
};

struct AVDocOpenParams {
    size_t size = sizeof(AVDocOpenParams);
    bool useViewType = false;
    const char* viewType = nullptr;  // "AVDocView"
    bool useViewDef = false;
    AVDocViewDef* viewDef = nullptr;
};

enum AVIconType : ASInt32 { kAVIconPDF = 1, kAVIconPNG = 3 };

class AcroViewTable {
public:
    virtual ~AcroViewTable() = default;

    // Application.
    virtual AVDoc AVAppGetActiveDoc() = 0;
    virtual AVMenubar AVAppGetMenubar() = 0;
    virtual void AVAppGetLanguage(char* buffer) = 0;  // "ENU", "DEU", ... (4 bytes)
    virtual ASHostEncoding AVAppGetLanguageEncoding() = 0;
    virtual void AVAppGetVersion(ASInt16* major, ASInt16* minor) = 0;
    virtual ProgressMonitor AVAppGetDocProgressMonitor(void** clientData) = 0;

    // Documents in windows.
    virtual PDDoc AVDocGetPDDoc(AVDoc doc) = 0;
    virtual AVPageView AVDocGetPageView(AVDoc doc) = 0;
    virtual ASInt32 AVPageViewGetPageNum(AVPageView view) = 0;  // 0-based
    // Shows a document in a new window; the host owns it from then on.
    virtual AVDoc AVDocOpenFromPDDocWithParams(PDDoc doc, ASText title,
                                               const AVDocOpenParams* params) = 0;
    virtual AVDoc AVDocOpenFromFile(ASPathName path, ASFileSys fs, ASText title) = 0;

    // Alerts.
    virtual ASInt16 AVAlertConfirm(const char* msg) = 0;  // 1: yes/continue, 0: no
    virtual void AVAlertNote(const char* msg) = 0;
    virtual ASInt32 AVAlertWithParams(const AVAlertParams* params) = 0;

    // Menus.
    virtual AVMenu AVMenubarAcquireMenuByName(AVMenubar bar, const char* name) = 0;
    virtual void AVMenubarAddMenu(AVMenubar bar, AVMenu menu, ASInt32 pos) = 0;
    virtual AVMenu AVMenuNew(const char* title, const char* name, ExtensionID owner) = 0;
    virtual AVMenu AVMenuNewWithASText(ASText title, const char* name, ExtensionID owner) = 0;
    virtual void AVMenuRelease(AVMenu menu) = 0;
    virtual void AVMenuAddMenuItem(AVMenu menu, AVMenuItem item, ASInt32 pos) = 0;
    virtual AVMenuItem AVMenuItemNew(const char* title, const char* name, AVMenu submenu,
                                     bool longMenusOnly, char shortcut, ASInt32 flags, AVIcon icon,
                                     ExtensionID owner) = 0;
    virtual AVMenuItem AVMenuItemNewWithASText(ASText title, const char* name, AVMenu submenu,
                                               bool longMenusOnly, char shortcut, ASInt32 flags,
                                               AVIcon icon, ExtensionID owner) = 0;
    virtual void AVMenuItemRelease(AVMenuItem item) = 0;
    virtual void AVMenuItemSetExecuteProc(AVMenuItem item, AVExecuteProc proc, void* data) = 0;
    virtual void AVMenuItemSetComputeEnabledProc(AVMenuItem item, AVComputeEnabledProc proc,
                                                 void* data) = 0;
    virtual void AVMenuItemSetComputeMarkedProc(AVMenuItem item, AVComputeMarkedProc proc,
                                                void* data) = 0;

    // Toolbar.
    virtual AVToolBar AVAppGetToolBarByName(const char* name) = 0;  // null when none
    virtual AVToolBar AVToolBarNew(const char* name, const char* title) = 0;
    virtual void AVToolBarSetIcon(AVToolBar bar, AVIcon icon, AVIcon hiddenIcon) = 0;
    virtual void AVToolBarAddButton(AVToolBar bar, AVToolButton button, bool before,
                                    AVToolButton other) = 0;
    virtual void AVToolBarUpdateButtonStates(AVToolBar bar) = 0;
    virtual AVToolButton AVToolButtonNew(ASAtom name, AVIcon icon, bool longOnly,
                                         bool isSeparator) = 0;
    virtual void AVToolButtonSetExecuteProc(AVToolButton b, AVExecuteProc proc, void* data) = 0;
    virtual void AVToolButtonSetComputeEnabledProc(AVToolButton b, AVComputeEnabledProc proc,
                                                   void* data) = 0;
    virtual void AVToolButtonSetComputeMarkedProc(AVToolButton b, AVComputeMarkedProc proc,
                                                  void* data) = 0;
    virtual void AVToolButtonSetHelpText(AVToolButton b, const char* text) = 0;
    virtual void AVToolButtonSetLabelText(AVToolButton b, ASText text, ASInt32 priority) = 0;

    // Icons: from the first page of a document, or from image data (kAVIconPNG).
    virtual AVIcon AVIconFromPDPage(PDPage page, ASInt32 size) = 0;
    virtual AVIcon AVIconFromData(const void* data, ASInt32 len, ASInt32 type) = 0;
};

// ---------------------------------------------------------------------------------------
// "Forms" (optional): form fields of widget annotations.
// ---------------------------------------------------------------------------------------
struct AFDefaultAppearance {
    ASFixed fontSize = 0;
    ASFixedMatrix textMatrix;
    ASAtom fontName = 0;  // the /DA font resource name
};

class FormsTable {
public:
    virtual ~FormsTable() = default;
    // The field dictionary of a widget (the widget itself when it is merged with its field).
    virtual CosObj AFFieldFromWidget(const CosObj& widget) = 0;
    // /DA inherited from parent fields and from the AcroForm dictionary.
    virtual bool AFFieldGetDefaultAppearance(const CosObj& field, AFDefaultAppearance* da) = 0;
    virtual CosObj AFFieldGetValue(const CosObj& field) = 0;  // /V, inherited
};

// ---------------------------------------------------------------------------------------
// "ExtractsAs" (optional): the text a text extractor gets for a code of a font, and the
// state of the font's embedded program. Each font object is read once per document (its
// program with FreeType); what is needed of it is kept until the document closes. A document
// whose fonts exceed the host's bounds gets errLimitExceeded for the fonts beyond them.
// ---------------------------------------------------------------------------------------
// Where an extracted value comes from, in the order extractors try them.
enum ExtractSource : ASInt32 {
    kExtractNone = 0,        // nothing gives the code a text
    kExtractToUnicode = 1,   // the font's /ToUnicode CMap
    kExtractGlyphName = 2,   // a glyph name of /Differences or the named base encoding
    kExtractBuiltIn = 3,     // a glyph name of the encoding the font has built in, where it
                             // names no base encoding: its embedded program's, a standard
                             // font's own, else StandardEncoding (WinAnsiEncoding for TrueType)
    kExtractCollection = 4,  // the CID-to-Unicode table of the font's character collection
    kExtractFontCmap = 5,    // the TrueType/OpenType program's cmap or 'post' glyph names
    kExtractIdentity = 6,    // the CID itself, as extractors take it for the Adobe-Identity
                             // and Adobe-UCS collections when nothing else maps it
};

struct ExtractedText {
    ExtractSource source = kExtractNone;
    ASInt32 count = 0;        // code points in text
    ASUns32 text[8] = {};     // Unicode scalar values (a ligature gives several)
    char glyphName[64] = {};  // the glyph name the value came from, when one did
};

// The kind of an embedded font program, from the stream that holds it and what FreeType
// makes of it.
enum FontProgramKind : ASInt32 {
    kProgramNone = 0,       // not embedded
    kProgramType1 = 1,      // FontFile
    kProgramTrueType = 2,   // FontFile2
    kProgramType1C = 3,     // FontFile3 /Type1C
    kProgramCIDType0C = 4,  // FontFile3 /CIDFontType0C
    kProgramOpenType = 5,   // FontFile3 /OpenType
    kProgramUnknown = 6,    // FontFile3 of another subtype
};

struct FontProgramInfo {
    FontProgramKind kind = kProgramNone;
    bool loads = false;          // FreeType opened it
    bool kindMatches = true;     // false when the program's format disagrees with /Subtype
    ASInt32 glyphCount = 0;      // glyphs in the program, 0 when it does not load
    long long decodedBytes = 0;  // decoded length of the program stream
    char format[32] = {};        // FreeType's format name ("TrueType", "CFF", "Type 1"...)
};

class ExtractsAsTable {
public:
    virtual ~ExtractsAsTable() = default;
    // What extracting `code` (codeLen bytes, big-endian; a simple font's codes are one byte)
    // of the font dictionary gives. For a Type0 font the descendant and the CMap are
    // followed (a CIDFont asked directly takes its codes as CIDs). useToUnicode false skips
    // the /ToUnicode step (the caller has its own). Sources are tried in the order of
    // ExtractSource: ToUnicode; for simple fonts the glyph name (Adobe Glyph List, uniXXXX,
    // uXXXXX, ZapfDingbats names for Dingbats fonts), else an sfnt program's cmap or 'post'
    // name of the code's glyph; for CID fonts the collection's table, the program's cmap or
    // 'post' name of the CID's glyph, then the CID itself for Adobe-Identity and Adobe-UCS.
    virtual void ExtractCode(const CosObj& font, ASUns32 code, ASInt32 codeLen, bool useToUnicode,
                             ExtractedText* out) = 0;
    // The embedded program of the font (of its descendant for a Type0 font).
    virtual void GetFontProgramInfo(const CosObj& font, FontProgramInfo* out) = 0;
    // 1 when the embedded program has a glyph for the code, 0 when it has none, -1 when it
    // cannot tell (no program, or it does not load).
    virtual ASInt32 HasGlyph(const CosObj& font, ASUns32 code, ASInt32 codeLen) = 0;
};

// ---------------------------------------------------------------------------------------
// "ContentWarnings" (optional): what the host stepped over while reading a page's content.
// ---------------------------------------------------------------------------------------
struct PDEContentWarnings {
    ASUns32 syntaxErrors = 0;      // bad tokens, unbalanced brackets and restores, operands of
                                   // the wrong kind or number
    ASUns32 unknownOperators = 0;  // outside BX/EX compatibility sections
    ASUns32 missingResources = 0;  // fonts, XObjects, graphics states, colour spaces, patterns,
                                   // shadings and properties named but not in the resources
};

class ContentWarningsTable {
public:
    virtual ~ContentWarningsTable() = default;
    // The warnings of reading the page's content (its forms included, each once) that the
    // client holds from PDPageAcquirePDEContent; false when it holds none of the page.
    virtual bool PDPageGetContentWarnings(PDPage page, ExtensionID client,
                                          PDEContentWarnings* out) = 0;
    // Version 1.1. Of the page's missing resources, how many are missing because resources of
    // the file could not be read (the resource dictionary, the /Font or other kind's dictionary,
    // or the entry: an object the file has that is too large or nested too deep to read, or
    // damaged), so that the fonts and forms behind them are lost; false when the client holds
    // no content of the page.
    virtual bool PDPageGetUnreadableResources(PDPage page, ExtensionID client, ASUns32* out) {
        (void)page;
        (void)client;
        (void)out;
        return false;
    }
};

// ---------------------------------------------------------------------------------------
// "UnreadParts" (optional): what of a document the host left unread because it passes a bound.
// ---------------------------------------------------------------------------------------
class UnreadPartsTable {
public:
    virtual ~UnreadPartsTable() = default;
    // The parts of the document left unread so far: objects read as null and stream data cut
    // because they pass the host's bounds, each a sentence naming the object as the file
    // numbers it ("object 12 0: stream data inflates past 64 MB; the rest is not read"), each
    // once, in the order they were met. What is met reading a copy of the document's objects
    // in another document counts with the document.
    virtual ASInt32 PDDocGetNumUnreadParts(PDDoc doc) = 0;
    // Part `index` (from 0) as UTF-8 into buffer, cut to bufSize - 1 bytes and terminated;
    // returns its whole byte count, -1 when there is no such part.
    virtual ASInt32 PDDocGetUnreadPart(PDDoc doc, ASInt32 index, char* buffer, ASInt32 bufSize) = 0;
};

// ---------------------------------------------------------------------------------------
// "RunRequest" (optional): what a host without windows asks of the command it runs. A viewer
// has no such table, and a plug-in then does what it does in a viewer.
// ---------------------------------------------------------------------------------------
class RunRequestTable {
public:
    virtual ~RunRequestTable() = default;
    // The file (UTF-8 path) that the command's results go to as data, or null when no data is
    // wanted. The host chose the path (a temporary name it removes if the program is stopped);
    // the command creates the file when it writes the data.
    virtual const char* GetDataPath() = 0;
    // False when the host wants only the data: the command then makes no new document.
    virtual bool IsDocumentWanted() = 0;
    // Since 1.1: the data could not be written (why: the system's reason, one line); the
    // command has removed what it wrote, and the host tells the user.
    virtual void DataNotWritten(const char* why) = 0;
};

// Tables the host serves that carry nothing our plug-ins call; kept so that set-up can
// import them by name as it always has.
class EmptyTable {
public:
    virtual ~EmptyTable() = default;
};

}  // namespace host
