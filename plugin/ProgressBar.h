// A thin wrapper around the host's document progress monitor, with an active flag the long
// loops poll to learn that the operation was ended (e.g. the user declined to continue).
#pragma once

#include <string>

#include "PIMain.h"

class CProgressBar {
public:
    CProgressBar();
    ~CProgressBar();

    // The text and script are accepted but not shown: the monitor shows text only through
    // SetFontsInfo.
    void BeginOperation(const std::string& text, int script);
    void Duration(int duration);
    void CurrValue(int value);
    // Shown only while the operation is active.
    void SetFontsInfo(const std::string& text, int script);
    bool IsActive();
    // Harmless when called twice or without BeginOperation.
    void EndOperation();

private:
    bool m_bActive = false;
    void* m_pMonitorData = nullptr;
    ProgressMonitor m_pMonitor = nullptr;
};
