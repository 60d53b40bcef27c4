// The report command "Create Font Report" and the single-page option.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "PIMain.h"

class CProgressBar;

// The fonts of the analysed document in host enumeration order; refilled every run.
extern std::vector<PDFont> fontArray;
// Remarks on fonts found outside page content; cleared every run.
extern std::map<PDFont, std::string> fontSourceTable;
// Single-page mode; off at every start of the plug-in.
extern ASBool bSinglePage;
// The progress indicator of the font loop; null outside it.
extern CProgressBar* pProgressBar;

// The active document view, or null.
AVDoc GetActiveDoc();
bool AnalyzeFontsPDFontEnumPreProc(PDFont font, PDFontFlags* flags, void* clientData);
bool DocContainsXFAAcroForm(PDDoc doc);

// Host callbacks of the menu items and the tool button.
void execAnalyzeFonts(void* clientData);
bool enableAnalyzeFonts(void* clientData);
bool markedAnalyzeFonts(void* clientData);
void execSinglePageFonts(void* clientData);
bool enableSinglePageFonts(void* clientData);
bool markedSinglePageFonts(void* clientData);
