#include "PageUtil.h"

#include <cstdio>

#include "Errors.h"
#include "FontInfo.h"
#include "GeneralInfoPage.h"
#include "PageTitle.h"

namespace pageutil {

namespace {

constexpr int kFontFileErrorLine = 6;

}  // namespace

std::string RangeText(int rangeStart, int drawn) {
    char buf[128];
    std::snprintf(buf, sizeof buf, Service.GetStringByID(drawn == 1 ? 51 : 52), rangeStart, drawn);
    return buf;
}

bool FontFileCorrupt(const CFontInfo& font) {
    if (font.HasErrorState(errEmbeddedFontCorrupt)) return true;
    const CFontInfo* descendant = font.GetNthDescendantFonts(0);
    return descendant != nullptr && descendant->HasErrorState(errEmbeddedFontCorrupt);
}

void AddFontFileErrorLine(CPageTitle& title) {
    const std::string text = FontError.GetErrorDescription(errEmbeddedFontCorrupt);
    title.AddTextToLine(kFontFileErrorLine, text.c_str(), static_cast<int>(text.size()), fixedOne,
                        0, 0, 1);
    if (pGeneralInfo != nullptr) {
        pGeneralInfo->DrawLine(kFontFileErrorLine, text.c_str(), static_cast<int>(text.size()),
                               fixedOne, 0, 0);
    }
}

}  // namespace pageutil
