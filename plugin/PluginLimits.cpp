/*
 * Keeps the one set of bounds in force and turns a profile name into such a set. Low starts from
 * the defaults, so a bound it doesn't assign, such as the logo's file size, keeps its default.
 */
#include "PluginLimits.h"

#include <cstring>

namespace {

PluginLimits current;

}  // namespace

PluginLimits PluginLimits::Low() {
    PluginLimits low;
    low.maxContentNesting = 32;
    low.maxInheritLevels = 16;
    low.maxType3Nesting = 4;
    low.maxType3Streams = 64;
    low.maxType3StreamBytes = 1LL << 20;
    low.maxType3Names = 256;
    low.maxType3Resources = 64;
    low.maxType3UsePlaces = 8;
    // The walk depth below an appearance stays: ten levels of forms take thirty steps of it.
    low.maxEntriesPerAnnotation = 10000;
    low.maxStreamsPerAnnotation = 32;
    low.maxFieldParentLevels = 16;
    low.maxDecodedFontData = 4LL << 20;
    low.maxDescendantFonts = 4;
    low.maxWidthStores = 1 << 16;
    low.maxCodesPerRange = 4096;
    low.maxCodeAssignments = 1 << 14;
    return low;
}

PluginLimits PluginLimits::ForProfile(const char* name) {
    // The match is exact and case-sensitive: "low" gives the defaults.
    if (name && std::strcmp(name, "Low") == 0) return Low();
    return PluginLimits();
}

const PluginLimits& CurrentPluginLimits() { return current; }

// Copies into the same object, so references handed out earlier see the new values.
void SetPluginLimits(const PluginLimits& limits) { current = limits; }
