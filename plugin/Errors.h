// Font error states and their descriptions.
#pragma once

#include <map>
#include <string>

// What went wrong while a font was read or drawn; kept per font model.
enum ErrorCode : int {
    errOK = 0,
    errToUnicodeCorrupt = 1,
    errToUnicodeRemoved = 2,
    errCorrupt = 3,
    errEmbeddedFontCorrupt = 4,
    errGlyphTable = 5,
    errLast = 6,  // end marker, has no description

    // States found by loading the embedded font program through the host's extraction
    // service, numbered apart from the list that errLast ends.
    errFontProgramKind = 100,  // the program is of another kind than the font's type expects
};

class CFontError {
public:
    CFontError();
    ~CFontError();

    // Fills the descriptions from the messages of the current language; call after the
    // language has been chosen.
    void Initialize();
    // The description of the code; empty before Initialize and for codes without one.
    std::string GetErrorDescription(ErrorCode code);

private:
    std::map<ErrorCode, std::string> m_mapErrorDescriptions;
};

extern CFontError FontError;
