// Resources for the report's copy of a Type3 font whose glyph procedures have none of their
// own: they take them from the page (or form) on which the font is used, and the report's
// font page has none of them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "PIMain.h"

// Gives `copy` (the report's copy of the Type3 font dictionary `font`) a resource dictionary
// in `report` that holds what its glyph procedures name from `useResources` (the resource
// dictionaries in force where the font is used, innermost first): the fonts, forms, graphics
// states, colour spaces, patterns, shadings and property lists they mention, and what those
// fonts and forms in turn take from the same place. Returns the number of resources given;
// the copy is left alone when it has resources or when nothing it names is found.
int GiveType3FontResources(const CosObj& font, const CosObj& copy,
                           const std::vector<CosObj>& useResources, CosDoc report);

// Adds the names a content stream mentions (its /Name tokens, outside strings, comments and
// inline image data) to names, up to `limit` names in all.
void CollectContentNames(const char* data, size_t length, std::set<std::string>& names,
                         size_t limit);
