// A platform view without a display for tests: it answers the modal calls
// from a script of answers given in advance and records what it was shown.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "plugin/view/platform_view.h"

namespace orvane::plugin::testing {

// What the view was asked, in order; shared with the test after the plug-in
// takes the view.
struct ViewRecord {
    struct Menu {
        std::vector<gui::PlatformView::MenuItem> items;
        float x, y, w, h;
    };
    struct Question {
        std::string kind;  // "askText" or "confirm"
        std::string title, message, okLabel, cancelLabel, text;
    };
    std::vector<Menu> menus;
    std::vector<Question> questions;
    std::vector<std::string> folders;  // shown folders
    int invalidations = 0;

    // Scripted answers, taken from the front; an empty script answers
    // -1 to menus and "cancel" to questions.
    std::deque<int> menuPicks;
    std::deque<bool> confirmAnswers;
    std::deque<std::pair<bool, std::string>> textAnswers;  // confirmed, text
};

class ScriptedView final : public gui::PlatformView {
public:
    explicit ScriptedView(std::shared_ptr<ViewRecord> record) : record_(std::move(record)) {}

    bool attach(void* parent) override { return parent != nullptr; }
    void detach() override {}
    void setSize(int, int) override {}
    void setVisible(bool) override {}
    void invalidate() override { ++record_->invalidations; }

    int popupMenu(const std::vector<MenuItem>& items, float x, float y, float w, float h) override {
        record_->menus.push_back({items, x, y, w, h});
        return take(record_->menuPicks, -1);
    }
    bool askText(const std::string& title, const std::string& message, const std::string& okLabel,
                 const std::string& cancelLabel, std::string& text) override {
        record_->questions.push_back({"askText", title, message, okLabel, cancelLabel, text});
        auto answer = take(record_->textAnswers, std::pair<bool, std::string>{false, ""});
        if (answer.first) text = answer.second;
        return answer.first;
    }
    bool confirm(const std::string& title, const std::string& message, const std::string& okLabel,
                 const std::string& cancelLabel) override {
        record_->questions.push_back({"confirm", title, message, okLabel, cancelLabel, ""});
        return take(record_->confirmAnswers, false);
    }
    void showFolder(const std::string& path) override { record_->folders.push_back(path); }

private:
    template <typename T>
    static T take(std::deque<T>& script, T fallback) {
        if (script.empty()) return fallback;
        T value = script.front();
        script.pop_front();
        return value;
    }
    std::shared_ptr<ViewRecord> record_;
};

}  // namespace orvane::plugin::testing
