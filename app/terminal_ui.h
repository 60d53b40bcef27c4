// The host's user interface on a terminal: alerts as one line each on stderr, the progress
// monitor as a bar redrawn in place when stderr is a terminal.
#pragma once

#include <string>

#include "host/app.h"

namespace app {

class TerminalUi final : public host::UiSink {
public:
    // showProgress: draw the bar (stderr is a terminal and not quiet). stopOnError: the answer
    // of confirming alerts is "stop".
    TerminalUi(bool showProgress, bool stopOnError);
    ~TerminalUi() override;

    void Note(const std::string& title, const std::string& message) override;
    int Confirm(const std::string& message) override;
    void ProgressBegin() override;
    void ProgressEnd() override;
    void ProgressSetDuration(int duration) override;
    void ProgressSetValue(int value) override;
    void ProgressSetText(const std::string& text) override;

    // Prints one line of the program's own (the bar is cleared first and redrawn after).
    void Message(const std::string& line);

    // How many alert notes were shown so far.
    int NoteCount() const { return m_notes; }

private:
    void Draw();
    void Clear();

    bool m_showProgress;
    bool m_stopOnError;
    bool m_active = false;
    bool m_drawn = false;
    int m_notes = 0;
    int m_duration = 0;
    int m_value = 0;
    std::string m_text;
    std::string m_lastLine;
};

// A message as one line: line breaks become blanks, runs of blanks one blank, no blanks at
// either end.
std::string OneLine(const std::string& text);

}  // namespace app
