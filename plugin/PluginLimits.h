// Every safety bound of the plug-in in one place, beside the host's (host/src/host_limits.h).
// The plug-in reads documents only through the host's tables, but it walks object graphs and
// decodes streams itself, and the input decides how far: each such walk and read is bounded by
// one of these. The host's configuration "Limits" names the profile to use ("Default" or
// "Low"); the plug-in reads it when it imports the host's tables.
//
// Not here: facts of the formats that no profile changes (the highest CID, the longest name)
// stay with the code that reads them, and sizes of what the report shows (summary pages,
// lengths of texts) with the code that lays it out.
#pragma once

#include <cstddef>
#include <cstdint>

struct PluginLimits {
    // ---------------------------------------------------------------------------------------
    // Page content and resources (ContentEnumerator, Type3Resources)
    // ---------------------------------------------------------------------------------------

    // Containers and forms of the host's content model followed by the walk over a page.
    // The host already cuts that model at its own bound (Limits::maxContentNesting, 32); this
    // one, set higher so that it never cuts what the host handed over, keeps the walk's stack
    // bounded whatever a host hands over.
    int maxContentNesting = 64;

    // Pages inherit their resources through the page tree, which is a few levels deep; the
    // bound ends a /Parent chain that loops.
    int maxInheritLevels = 64;

    // Type3 fonts and the forms that take their resources from where they are used: how deep
    // they may nest below the font, how many content streams are read for names and how many of
    // their bytes, how many names are looked up and how many resources given.
    int maxType3Nesting = 8;
    int maxType3Streams = 1024;
    long long maxType3StreamBytes = 16LL * 1024 * 1024;
    size_t maxType3Names = 4096;
    size_t maxType3Resources = 1024;
    // Distinct places of use (pages, forms, appearances) whose resources a Type3 font without
    // resources of its own keeps for its glyph procedures.
    size_t maxType3UsePlaces = 64;

    // ---------------------------------------------------------------------------------------
    // Annotations and form fields (PageAnnotations, AcroFormAnotation)
    // ---------------------------------------------------------------------------------------

    // The walk below an appearance follows the object graph, which the input controls. Real
    // appearances are a few levels deep (appearance states, resources, forms, Type3 fonts) and
    // hold some dozens of entries; these bounds stop reference cycles and shared objects reached
    // along very many paths from making the walk endless.
    size_t maxAppearanceWalkDepth = 32;
    long maxEntriesPerAnnotation = 200000;
    int maxStreamsPerAnnotation = 256;

    // Field hierarchies are a few levels deep; the bound ends a /Parent chain that loops.
    int maxFieldParentLevels = 64;

    // ---------------------------------------------------------------------------------------
    // Fonts (FontInfo, UnicodeSupport)
    // ---------------------------------------------------------------------------------------

    // Decoded bytes of its streams (program, ToUnicode, CIDSet, ...) that one font reads in
    // all; a stream cut short by it marks the font's model as cut by a limit.
    long long maxDecodedFontData = 64LL * 1024 * 1024;

    // A Type0 font has one descendant; more are read, up to this many.
    int maxDescendantFonts = 16;

    // At most this many widths are stored from one W array, whatever its entries repeat.
    long long maxWidthStores = 1 << 22;

    // A hostile ToUnicode CMap cannot make the map grow without end: codes per
    // single-destination range, and code assignments per section in all. Two-byte codes, which
    // nearly every ToUnicode CMap uses, give 65 536 codes; four times that leaves room for the
    // rare CMaps of longer codes, while each mapping costs some hundred bytes, so a font's map
    // stays below some 30 MB however many ranges a CMap piles up.
    long long maxCodesPerRange = 65536;
    long long maxCodeAssignments = 1 << 18;

    // ---------------------------------------------------------------------------------------
    // Files of the plug-in (GeneralInfoPage)
    // ---------------------------------------------------------------------------------------

    // The shipped logo is small; anything much larger is not it.
    int64_t maxLogoFileSize = 16 * 1024 * 1024;

    // ---------------------------------------------------------------------------------------
    // Profiles
    // ---------------------------------------------------------------------------------------

    // Bounds far smaller, for tests and fuzz targets whose documents are built to exhaust one;
    // ordinary test documents stay inside all of them. The content-nesting bound stays above
    // the host's low one, as the defaults do.
    static PluginLimits Low();
    // The profile the host's configuration names; the defaults for a null or unknown name.
    static PluginLimits ForProfile(const char* name);
};

// The bounds in force: the defaults until the host's tables are imported.
const PluginLimits& CurrentPluginLimits();
void SetPluginLimits(const PluginLimits& limits);
