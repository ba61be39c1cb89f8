// Command line of orvane-render.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::render {

// One note to play: key, start and length in seconds, velocity 0..1.
struct NoteSpec {
    int key = 60;
    double start = 0;
    double length = 1;
    float velocity = 0.8f;
};

struct Options {
    std::string project;
    std::string output;  // empty: check the project and print a summary
    std::string input;
    std::optional<double> rate;
    int block = 256;
    std::optional<double> seconds;
    double tempo = 120;
    std::vector<NoteSpec> notes;
};

// Parses argv[1..]; throws std::invalid_argument with a message for the user.
Options parseOptions(const std::vector<std::string>& args);

// Usage text, one option per line.
const char* usage();

}  // namespace orvane::render
