// A user-interface sink that writes down what reaches it, in order.
#pragma once

#include <string>
#include <vector>

#include "host/app.h"

namespace hosttest {

// All kinds of calls go into one list of prefixed strings, so a test can compare the order across
// notes, questions and progress steps at once.
class UiRecorder : public host::UiSink {
public:
    void Note(const std::string& title, const std::string& message) override {
        // An empty title is left out: "note plain note" against "note Title: text".
        events.push_back(title.empty() ? "note " + message : "note " + title + ": " + message);
    }
    int Confirm(const std::string& message) override {
        events.push_back("confirm " + message);
        return confirmAnswer;
    }
    void ProgressBegin() override { events.push_back("begin"); }
    void ProgressEnd() override { events.push_back("end"); }
    void ProgressSetDuration(int duration) override {
        events.push_back("duration " + std::to_string(duration));
    }
    void ProgressSetValue(int value) override {
        events.push_back("value " + std::to_string(value));
    }
    void ProgressSetText(const std::string& text) override { events.push_back("text " + text); }

    std::vector<std::string> events;
    // Returned to each question until a test changes it.
    int confirmAnswer = 1;
};

// A host configuration that reports to the recorder.
inline host::HostConfig ConfigFor(UiRecorder& ui) {
    host::HostConfig config;
    // The configuration keeps only a pointer, so the recorder must outlive the Host built from it.
    config.ui = &ui;
    return config;
}

}  // namespace hosttest
