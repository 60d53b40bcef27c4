/*
 * Shares one line of stderr between a progress bar and messages. Progress updates store their
 * value and call Draw, which repaints only when the fitted text has changed; Message clears the
 * bar, prints, and draws it again while an operation is active. m_drawn and m_lastLine mirror what
 * stands on the terminal, so other output to stderr should go through Message.
 */
#include "terminal_ui.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace app {

namespace {

int TerminalWidth() {
    struct winsize ws {};
    // The call fails when stderr is no terminal; then, and for widths under 20, 80 is used.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) return ws.ws_col;
    return 80;
}

// The first `columns` characters of UTF-8 text, cut at a character boundary.
std::string FitColumns(const std::string& text, int columns) {
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        if (count == columns) return text.substr(0, i);
        ++count;
    }
    return text;
}

}  // namespace

std::string OneLine(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
            // A blank is only remembered here and written before the next visible character, which
            // drops blanks at both ends.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

TerminalUi::TerminalUi(bool showProgress, bool stopOnError)
    : m_showProgress(showProgress), m_stopOnError(stopOnError) {}

TerminalUi::~TerminalUi() { Clear(); }

void TerminalUi::Message(const std::string& line) {
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (m_active) Draw();
}

void TerminalUi::Note(const std::string& title, const std::string& message) {
    ++m_notes;
    const std::string t = OneLine(title);
    const std::string m = OneLine(message);
    Message("glyphalyzer: " + (t.empty() ? m : t + ": " + m));
}

int TerminalUi::Confirm(const std::string& message) {
    // Nobody is asked: 0 stops and 1 continues, as set at construction.
    const int answer = m_stopOnError ? 0 : 1;
    Message("glyphalyzer: " + OneLine(message) + (answer ? " (continuing)" : " (stopping)"));
    return answer;
}

void TerminalUi::ProgressBegin() {
    m_active = true;
    m_duration = 0;
    m_value = 0;
    m_text.clear();
    Draw();
}

void TerminalUi::ProgressEnd() {
    m_active = false;
    Clear();
}

void TerminalUi::ProgressSetDuration(int duration) {
    m_duration = std::max(duration, 0);
    Draw();
}

void TerminalUi::ProgressSetValue(int value) {
    m_value = std::max(value, 0);
    Draw();
}

void TerminalUi::ProgressSetText(const std::string& text) {
    m_text = OneLine(text);
    Draw();
}

void TerminalUi::Draw() {
    if (!m_showProgress || !m_active) return;
    constexpr int kBarWidth = 30;
    // Clamped so that filled stays within 0 to 30; beyond that the count of dashes would go
    // negative. A value of 50 in 200 gives 25 percent and 7 marks.
    const int value = std::min(m_value, m_duration);
    const int percent = m_duration > 0 ? static_cast<int>(100LL * value / m_duration) : 0;
    const int filled = m_duration > 0 ? static_cast<int>(1LL * kBarWidth * value / m_duration) : 0;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
    char pct[16];
    std::snprintf(pct, sizeof pct, " %3d%% ", percent);
    line += pct;
    line += m_text;
    // One column stays free, since a wrapped line could not be erased by the carriage return.
    line = FitColumns(line, TerminalWidth() - 1);
    if (m_drawn && line == m_lastLine) return;
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    m_drawn = true;
    m_lastLine = line;
}

void TerminalUi::Clear() {
    if (!m_drawn) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    m_drawn = false;
    m_lastLine.clear();
}

}  // namespace app
