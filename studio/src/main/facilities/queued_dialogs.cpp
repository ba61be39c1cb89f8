/*
 * Answers dialog requests at once from a prepared queue and keeps a JSON record of each. open,
 * save and ask describe their request as an object and pass it to take, which records it and
 * removes the next answer in one locked step. Answers are used in the order they were queued,
 * whatever kind of dialog asks.
 */
#include "studio/src/main/facilities/queued_dialogs.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

Json filters_json(const std::vector<FileFilter>& filters) {
    // Starts as an array so that no filters are recorded as [] and not as null.
    Json out = Json::array();
    for (const FileFilter& f : filters)
        out.push_back({{"name", f.name}, {"extensions", f.extensions}});
    return out;
}

}  // namespace

void QueuedDialogs::queue(const Json& answers) {
    const std::lock_guard<std::mutex> guard(lock_);
    // An array is spread into separate answers, so a single answer that is itself a list must be
    // wrapped: [["a.wav","b.wav"]] queues one answer holding two paths.
    if (answers.is_array())
        for (const Json& answer : answers) answers_.push_back(answer);
    else
        answers_.push_back(answers);
}

Json QueuedDialogs::requests() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

Json QueuedDialogs::take(Json request) {
    const std::lock_guard<std::mutex> guard(lock_);
    // Recorded before the queue is looked at, so a request that finds no answer still shows up in
    // requests().
    requests_.push_back(std::move(request));
    if (answers_.empty()) return nullptr;
    Json answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

void QueuedDialogs::open(const OpenDialog& d, Done done) {
    // take has released the lock by the time `done` runs, so the callback may queue answers or
    // open another dialog without deadlock.
    done(take({{"dialog", "open"},
               {"title", d.title},
               {"filters", filters_json(d.filters)},
               {"multiple", d.multiple},
               {"directory", d.directory}}));
}

void QueuedDialogs::save(const SaveDialog& d, Done done) {
    done(take({{"dialog", "save"},
               {"title", d.title},
               {"defaultPath", d.default_path},
               {"filters", filters_json(d.filters)}}));
}

void QueuedDialogs::ask(const QuestionDialog& d, Done done) {
    Json answer = take({{"dialog", "message"},
                        {"message", d.message},
                        {"title", d.title},
                        {"kind", d.kind},
                        {"okLabel", d.ok_label},
                        {"cancelLabel", d.cancel_label}});
    // A question must answer true or false: an empty queue, or a queued value of another type,
    // counts as false. The value is used up either way.
    done(answer.is_boolean() ? answer : Json(false));
}

}  // namespace orvane_studio
