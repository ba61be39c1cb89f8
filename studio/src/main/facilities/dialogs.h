// The native dialogs the page asks for directly (outside the command table):
// open, save and question. Each answers once, later, on the shell's thread.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvane_studio {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "wav"
};

struct OpenDialog {
    std::string title;
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool directory = false;
};

struct SaveDialog {
    std::string title;
    std::string default_path;
    std::vector<FileFilter> filters;
};

struct QuestionDialog {
    std::string message;
    std::string title;
    std::string kind;          // "info", "warning", "error", or empty
    std::string ok_label;      // empty: "Yes"
    std::string cancel_label;  // empty: "No"
};

class Dialogs {
public:
    // An answer: open gives a path, a list of paths or null; save a path or
    // null; a question true when the first button was chosen.
    using Done = std::function<void(nlohmann::json answer)>;

    virtual ~Dialogs() = default;
    virtual void open(const OpenDialog& dialog, Done done) = 0;
    virtual void save(const SaveDialog& dialog, Done done) = 0;
    virtual void ask(const QuestionDialog& dialog, Done done) = 0;
};

}  // namespace orvane_studio
