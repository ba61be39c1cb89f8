// The shell's facilities as the page calls them, on a recording host, and the
// page's content security policy.
#include "studio/src/main/facilities/facilities.h"

#include <gtest/gtest.h>

#include <optional>

#include "studio/src/main/context/policy.h"
#include "studio/src/main/facilities/queued_dialogs.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// Calls the shell's facilities on a host whose dialogs answer from a queue and whose drags are
// only counted, then compares each reply with the exact text the page would receive. Tests that
// need a host build a fresh one, so queued answers and recorded requests do not carry over from
// one to the next. The policy tests need no host: they build the policy string and search it for
// parts that must or must not be there.
struct Host final : FacilityHost {
    QueuedDialogs queued;
    int drags = 0;
    Dialogs& dialogs() override { return queued; }
    std::string version() const override { return "1.0.1"; }
    void start_dragging() override { ++drags; }
};

// The callback writes to a local by reference, so a facility has to answer before call_facility
// returns. A missing answer is reported and replaced by an error reply, so the caller's
// comparisons still have a value to read.
Reply call(Host& host, const std::string& name, const Json& args) {
    std::optional<Reply> reply;
    call_facility(name, args, host, [&](Reply r) { reply = std::move(r); });
    EXPECT_TRUE(reply) << name << " answered";
    return reply.value_or(Reply::error("no answer"));
}

TEST(Facilities, DialogsAnswerFromTheQueueAndRecordEachRequest) {
    Host host;
    // Two answers serve four dialogs: the path goes to the open dialog, true to the first message,
    // and the last two calls find the queue empty.
    host.queued.queue(Json::array({"/home/a.wav", true}));
    const Json open = {{"title", "Choose an audio file"},
                       {"filters", {{{"name", "Audio"}, {"extensions", {"wav", "flac"}}}}},
                       {"multiple", false}};
    EXPECT_EQ(call(host, "dialog_open", open).text, "\"/home/a.wav\"");
    EXPECT_EQ(call(host, "dialog_message", {{"message", "Delete?"}, {"kind", "warning"}}).text,
              "true");
    EXPECT_EQ(call(host, "dialog_save", {{"defaultPath", "x.zip"}}).text, "null")
        << "an empty queue answers null: cancelled";
    // The answer from an empty queue depends on the dialog: null for a save, false for a message,
    // so a question nobody answered counts as not confirmed.
    EXPECT_EQ(call(host, "dialog_message", {{"message", "Again?"}}).text, "false");

    const Json requests = host.queued.requests();
    // Requests are recorded in call order, also those that found no queued answer. The assertion
    // stops the test before the indexes below could read past the list.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0]["dialog"], "open");
    EXPECT_EQ(requests[0]["title"], "Choose an audio file");
    EXPECT_EQ(requests[0]["filters"], open["filters"]);
    EXPECT_EQ(requests[1]["kind"], "warning");
    EXPECT_EQ(requests[2]["defaultPath"], "x.zip");
}

TEST(Facilities, VersionAndDragging) {
    Host host;
    EXPECT_EQ(call(host, "app_version", Json::object()).text, "\"1.0.1\"");
    EXPECT_EQ(call(host, "start_dragging", Json::object()).text, "null");
    EXPECT_EQ(host.drags, 1);
}

TEST(Facilities, RefusesNamesOutsideTheListAndBadArguments) {
    struct Case {
        const char* name;
        Json args;
        Reply::Kind kind;
        const char* text;
    };
    // Unknown names give not_found and known names with bad arguments give error. Names are
    // compared with their case, so Dialog_Open is as unknown as set_size.
    const Case cases[] = {
        {"set_size", {{"width", 10}}, Reply::Kind::not_found, "the shell has no facility set_size"},
        {"close", Json::object(), Reply::Kind::not_found, "the shell has no facility close"},
        {"Dialog_Open", Json::object(), Reply::Kind::not_found,
         "the shell has no facility Dialog_Open"},
        {"dialog_open",
         {{"title", 3}},
         Reply::Kind::error,
         "invalid args for dialog_open: title must be a text"},
        {"dialog_open",
         {{"filters", {{{"name", "A"}}}}},
         Reply::Kind::error,
         "invalid args for dialog_open: filters must be a list of {name, extensions}"},
        {"dialog_open",
         {{"multiple", "yes"}},
         Reply::Kind::error,
         "invalid args for dialog_open: multiple must be true or false"},
        {"dialog_save", Json::array(), Reply::Kind::error,
         "the arguments of dialog_save are no object"},
    };
    for (const Case& c : cases) {
        // A new host for each case keeps the counts below about that case alone.
        Host host;
        const Reply reply = call(host, c.name, c.args);
        EXPECT_EQ(reply.kind, c.kind) << c.name << " " << c.args;
        EXPECT_EQ(reply.text, c.text);
        EXPECT_EQ(host.queued.requests().size(), 0u) << "no dialog was shown";
        EXPECT_EQ(host.drags, 0);
    }
}

TEST(Facilities, ADropCarriesItsPaths) {
    // The JSON library sorts object keys when it dumps, so "paths" stands before "type" whatever
    // order they were added in.
    EXPECT_EQ(drop_payload({"/a b.wav", "/c"}).dump(),
              R"({"paths":["/a b.wav","/c"],"type":"drop"})");
}

TEST(PagePolicy, AllowsThePageAndTheGivenHostsOnly) {
    const std::string policy =
        page_policy("https://fonts.example http://127.0.0.1:8123", "https://news.example");
    // A part that ends in a semicolon also fixes where its directive stops: "script-src 'self';"
    // would not be found if another source followed 'self'. The first argument's hosts belong to
    // styles and fonts, the second's to images.
    for (const char* part :
         {"default-src 'self'", "script-src 'self';",
          "style-src 'self' 'unsafe-inline' https://fonts.example http://127.0.0.1:8123;",
          "font-src 'self' https://fonts.example http://127.0.0.1:8123;",
          "img-src 'self' blob: data: https://news.example;", "object-src 'none'",
          "frame-src 'none'", "worker-src 'self';", "base-uri 'none'"}) {
        EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
    }
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
}

TEST(PagePolicy, LeavesOutWordsThatAreNoPlainOrigin) {
    const std::string policy = page_policy(
        "https://a.example;script-src * 'unsafe-eval' javascript: * https:// "
        "https://b.example/path",
        "");
    EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline'; font-src 'self';"), std::string::npos)
        << policy;
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(policy.find("script-src *"), std::string::npos);
}

}  // namespace
}  // namespace orvane_studio
