// Font error states and their descriptions in the current language.
#include "Errors.h"

#include <utility>

#include "Service.h"

// Holds the one shared table that turns a font's error state into text, filled by Initialize from
// the language strings and read by GetErrorDescription.
CFontError FontError;

CFontError::CFontError() = default;

CFontError::~CFontError() { m_mapErrorDescriptions.clear(); }

void CFontError::Initialize() {
    const std::pair<ErrorCode, std::string> descriptions[] = {
        {errOK, Service.GetStringByID(40)},
        {errToUnicodeCorrupt, Service.GetStringByID(41)},
        {errToUnicodeRemoved, Service.GetStringByID(42)},
        {errCorrupt, Service.GetStringByID(43)},
        {errEmbeddedFontCorrupt, Service.GetStringByID(44)},
        {errGlyphTable, Service.GetStringByID(69)},
        {errLast, "always must be the last in this list!"},
    };
    // Neither insert nor emplace replaces an existing key, so without this a second call would
    // keep the old language.
    m_mapErrorDescriptions.clear();
    for (const auto& entry : descriptions) {
        if (entry.first == errLast) break;
        m_mapErrorDescriptions.insert(entry);
    }
    // Added separately because the loop stops at errLast.
    m_mapErrorDescriptions.emplace(errFontProgramKind, Service.GetStringByID(80));
}

std::string CFontError::GetErrorDescription(ErrorCode code) {
    // Using find keeps a lookup of an unknown code from adding an empty entry.
    auto found = m_mapErrorDescriptions.find(code);
    return found != m_mapErrorDescriptions.end() ? found->second : std::string();
}
