#include "host_limits.h"

#include "internal.h"

namespace host {

Limits Limits::Low() {
    Limits low;
    low.maxDecodedStreamBytes = size_t{1} << 20;
    // The font resources of a page of five thousand fonts are still read.
    low.maxObjectElements = 100'000;
    low.maxObjectStreamBytesPerDocument = size_t{8} << 20;
    // 262 144 elements: the test documents of five thousand fonts are still read whole, and
    // three objects of the low bound's size are more than it.
    low.maxDocumentMemoryBytes = size_t{64} << 20;
    low.maxCrossReferenceEntries = 500'000;
    low.maxPageContentBytes = uint64_t{4} << 20;
    low.maxPageOperators = 100'000;
    low.maxPageItems = 50'000;
    // Room for an appearance drawing ten levels of shared forms to be read level by level, each
    // read cut by the items bound, down to the innermost form.
    low.maxOutsidePageOperatorsPerDocument = 1'000'000;
    // Forms a dozen levels deep (the forms-in-forms documents draw ten) are still read.
    low.maxContentNesting = 16;
    low.maxGraphicsStateDepth = 32;
    // Predefined CMaps of some 330 KB and 20 000 entries are still read whole.
    low.maxCMapBytes = size_t{1} << 20;
    low.maxCMapEntries = 50'000;
    low.maxCodespaceRanges = 64;
    low.maxUseCMapDepth = 4;
    low.maxWidthArrayItems = 10'000;
    low.maxFontResourceNesting = 16;
    low.maxFontEnumObjects = 100'000;
    low.maxInheritDepth = 16;
    low.maxProgramCmapEntries = 65'536;
    low.maxProgramBytesPerDocument = size_t{64} << 20;
    low.maxProgramGlyphEntriesPerDocument = 500'000;
    low.maxParentChain = 100;
    low.profile = "Low";
    return low;
}

namespace limits {

const Limits& Current() { return CurrentConfig().limits; }

}  // namespace limits

}  // namespace host
