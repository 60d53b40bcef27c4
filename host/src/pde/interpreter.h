// The content interpreter: turns content streams with their resources into page-content
// elements. One walker for every consumer: the page scan, annotation appearances, forms made
// by a plug-in, and the re-read of a page the writer produced.
#pragma once

#include "host_limits.h"
#include "pde/pde_model.h"

namespace host::pde {

// Where the interpreter gets the fonts of font resources from. The host's own provider asks
// the font area; tests may give their own.
class FontProvider {
public:
    virtual ~FontProvider() = default;
    // The PDEFont (a reference of the caller's) and the loaded font of a font dictionary; an
    // empty slot when the dictionary is not a usable font.
    virtual FontSlot Load(QPDFObjectHandle fontDict, detail::CosDocImpl* doc) = 0;
};
FontProvider& HostFonts();

enum class ReadStatus {
    kOk,
    kUnreadable,  // a content stream could not be decoded
    kTooLarge,    // the work budget of the page ran out; the content stops there
};

// What went wrong while reading content that the reader could step over. A form drawn more
// than once counts once; unknown operators inside BX/EX compatibility sections do not count.
struct ContentWarnings {
    uint32_t syntaxErrors = 0;      // bad tokens, unbalanced brackets and restores, operands
                                    // of the wrong kind or number
    uint32_t unknownOperators = 0;  // words that are no operator
    uint32_t missingResources = 0;  // names the resources do not hold (font, XObject,
                                    // ExtGState, colour space, pattern, shading, properties)
    // Of the missing resources, those lost because the file's resources could not be read: the
    // resource dictionary, the kind's dictionary (/Font ...) or the entry is an object the file
    // lists that reads as null (too large or nested too deep to read, or damaged).
    uint32_t unreadableResources = 0;
    bool Any() const { return syntaxErrors || unknownOperators || missingResources; }
};

struct ReadResult {
    Ref<ContentObj> content;  // what was read (also when the status is not kOk)
    ReadStatus status = ReadStatus::kOk;
    uint64_t operators = 0;  // operators executed, forms included
    ContentWarnings warnings;
};

// A maxOperators that asks for no less than the page's budget of the running host's bounds.
constexpr uint64_t kPageOperatorBudget = UINT64_MAX;

// A page's content: its /Contents (one stream or several, joined by a newline) with the page's
// (inherited) resources.
ReadResult ReadPageContent(QPDFObjectHandle page, detail::CosDocImpl* doc,
                           FontProvider& fonts = HostFonts());

// One content stream (a form, an appearance) with the resources given, the stream's own when
// resources is null. The stream's /Matrix is applied to ctm first when useStreamMatrix is set.
// maxOperators lowers the operator budget below the page's (never above it).
ReadResult ReadStreamContent(QPDFObjectHandle stream, QPDFObjectHandle resources, const Matrix& ctm,
                             detail::CosDocImpl* doc, FontProvider& fonts = HostFonts(),
                             bool useStreamMatrix = true,
                             uint64_t maxOperators = kPageOperatorBudget);

// Content stream data already decoded (tests, and the joined page streams).
ReadResult ReadContentData(const std::string& data, QPDFObjectHandle resources, const Matrix& ctm,
                           detail::CosDocImpl* doc, FontProvider& fonts = HostFonts(),
                           uint64_t maxOperators = kPageOperatorBudget);

}  // namespace host::pde
