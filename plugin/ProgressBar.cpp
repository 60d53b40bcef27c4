// The host's document progress monitor with an active flag.
#include "ProgressBar.h"

#include "Service.h"

// The monitor and its data pointer are fetched once; each callback gets that data back. Monitor
// and callbacks are tested before use, as either may be null.
CProgressBar::CProgressBar() {
    m_pMonitor = gAcroViewHFT->AVAppGetDocProgressMonitor(&m_pMonitorData);
}

CProgressBar::~CProgressBar() { EndOperation(); }

void CProgressBar::BeginOperation(const std::string& text, int script) {
    (void)text;
    (void)script;
    // Set even without a monitor, so IsActive tells whether an operation was begun, not whether
    // progress is shown.
    m_bActive = true;
    if (m_pMonitor && m_pMonitor->beginOperation) m_pMonitor->beginOperation(m_pMonitorData);
}

void CProgressBar::Duration(int duration) {
    if (m_pMonitor && m_pMonitor->setDuration) m_pMonitor->setDuration(duration, m_pMonitorData);
}

void CProgressBar::CurrValue(int value) {
    if (m_pMonitor && m_pMonitor->setCurrValue) m_pMonitor->setCurrValue(value, m_pMonitorData);
}

void CProgressBar::SetFontsInfo(const std::string& text, int script) {
    (void)script;
    // Unlike Duration and CurrValue, text is passed on only between BeginOperation and
    // EndOperation.
    if (!m_bActive || !m_pMonitor || !m_pMonitor->setText) return;
    CScopedASText asText(gAcroSupportHFT->ASTextFromUnicode(text.c_str(), kUTF8));
    m_pMonitor->setText(asText.Get(), m_pMonitorData);
}

bool CProgressBar::IsActive() { return m_bActive; }

void CProgressBar::EndOperation() {
    // The flag lets the destructor repeat this call without ending an operation twice.
    if (m_bActive && m_pMonitor && m_pMonitor->endOperation)
        m_pMonitor->endOperation(m_pMonitorData);
    m_bActive = false;
}
