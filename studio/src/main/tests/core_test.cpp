// The command core: one answer per call, sync bodies in arrival order on the
// event loop, async bodies on the blocking pool, rejections and events.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "studio/src/main/core/dispatcher.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// A core whose event loop runs on a thread of the test.
class CoreFixture : public ::testing::Test {
protected:
    // Takes the finished table, so a test registers its commands before this call. Bodies may
    // still name core_ in their captures, because they run only after it has been set here.
    void start(CommandTable table) {
        core_ = std::make_unique<Core>(std::move(table), nullptr);
        loop_ = std::thread([this] { core_->executor().run(); });
    }
    // The order matters: the loop thread runs inside core_, so it is stopped and joined before the
    // core is destroyed. Both checks let a test that never called start() pass through.
    void TearDown() override {
        if (core_) core_->executor().stop();
        if (loop_.joinable()) loop_.join();
        core_.reset();
    }

    // Calls `name` and waits for its one answer.
    Reply call(const std::string& name, Payload args = Json::object()) {
        // The promise is shared because a std::promise cannot be copied, while the handler that
        // holds it may be. Its set_value throws on a second call, so the helper leans on the
        // one-answer rule. Do not use call() from the loop thread: it blocks, and a sync body
        // could then never run.
        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        core_->submit({name, std::move(args),
                       Responder(name, [promise](Reply r) { promise->set_value(std::move(r)); })});
        EXPECT_EQ(answer.wait_for(5s), std::future_status::ready) << name;
        return answer.get();
    }

    std::unique_ptr<Core> core_;
    std::thread loop_;
};

TEST(Responder, AnswersOnceAndRejectsWhenDroppedUnanswered) {
    std::vector<std::string> answers;
    {
        Responder r("x", [&](Reply reply) { answers.push_back(reply.text); });
        // A copy shares the answered state with its source. The copy answers "1" first, so the "2"
        // from r is dropped and r.answered() is true although r itself delivered nothing.
        Responder copy = r;
        copy.answer(Reply::json("1"));
        r.answer(Reply::json("2"));
        EXPECT_TRUE(r.answered());
    }
    // Checked after the scope closes, so it also shows that destroying two answered responders
    // adds no "no answer" entry.
    EXPECT_EQ(answers, std::vector<std::string>{"1"});
    Reply dropped;
    {
        // Never answered, so the end of this scope is what triggers the rejection. The reply
        // variable lives outside the scope because the handler writes to it during destruction.
        Responder r("x", [&](Reply reply) { dropped = reply; });
    }
    EXPECT_EQ(dropped.kind, Reply::Kind::error);
    EXPECT_EQ(dropped.text, "no answer");
}

TEST_F(CoreFixture, UnknownNamesAreNotFoundWholeAndCaseSensitive) {
    CommandTable table;
    table.add({"app_info", {}, Kind::sync, [](const Args&, App&) { return Reply::json("{}"); }});
    start(std::move(table));
    // Wrong case, a missing last letter and a trailing space: names are neither folded, completed
    // nor trimmed, and the text repeats them exactly as sent.
    for (const char* name : {"App_Info", "app_inf", "app_info ", ""}) {
        const Reply r = call(name);
        EXPECT_EQ(r.kind, Reply::Kind::not_found) << name;
        EXPECT_EQ(r.text, std::string("Command ") + name + " not found");
    }
    // The exact name still works, so the misses above come from the names and not from an empty
    // table.
    EXPECT_EQ(call("app_info").text, "{}");
}

TEST_F(CoreFixture, SyncBodiesRunOneAtATimeInArrivalOrderOnTheLoop) {
    std::vector<int> order;  // touched only by bodies: the loop is their lock
    std::atomic<bool> off_loop{false};
    CommandTable table;
    table.add({"note", {arg("n", ArgType::int32)}, Kind::sync, [&](const Args& a, App&) {
                   // Recorded in a flag and checked once at the end, instead of reporting up to
                   // 200 separate failures.
                   if (!core_->executor().on_loop()) off_loop = true;
                   order.push_back(a.int32("n"));
                   return Reply::null();
               }});
    start(std::move(table));
    std::promise<void> all_sent;
    std::atomic<int> answered{0};
    // Sent from one thread without waiting in between, so arrival order is the order of i and
    // calls can pile up in the queue.
    for (int i = 0; i < 200; ++i)
        core_->submit({"note", Json{{"n", i}}, Responder("note", [&](Reply) {
                           // A body pushes before its reply is delivered, so the 200th answer
                           // means the pushes are over and the test thread may read the vector
                           // without a lock.
                           if (++answered == 200) all_sent.set_value();
                       })});
    ASSERT_EQ(all_sent.get_future().wait_for(5s), std::future_status::ready);
    // A rejection would count as an answer too, so the size shows that the bodies really ran. It
    // also guards the indexing below.
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(off_loop);
}

TEST_F(CoreFixture, ThrowingBodiesRejectWithTheirText) {
    CommandTable table;
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void. The text of what() becomes the reply text, for a body on the loop and for
    // one on the pool.
    table.add({"boom", {}, Kind::sync, [](const Args&, App&) -> Reply {
                   throw std::runtime_error("it broke");
               }});
    table.add({"aboom", {}, Kind::async, [](const Args&, App&) -> Reply {
                   throw std::runtime_error("it broke too");
               }});
    start(std::move(table));
    EXPECT_EQ(call("boom").text, "it broke");
    const Reply r = call("aboom");
    EXPECT_EQ(r.kind, Reply::Kind::error);
    EXPECT_EQ(r.text, "it broke too");
}

TEST_F(CoreFixture, AsyncBodiesRunTogetherOffTheLoopWhileSyncOnesGoOn) {
    std::promise<void> release;
    // A shared future, because three bodies wait on the same release.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> waiting{0};
    CommandTable table;
    table.add({"slow", {arg("id", ArgType::text)}, Kind::async, [&](const Args& a, App&) {
                   EXPECT_FALSE(core_->executor().on_loop());
                   // Counted before blocking, and no body can leave until the release. The count
                   // therefore reaches 3 only if the three are inside together; run one after
                   // another, it would stay at 1.
                   ++waiting;
                   released.wait();
                   return Reply::value(a.text("id"));
               }});
    table.add({"quick", {}, Kind::sync, [](const Args&, App&) { return Reply::json("1"); }});
    start(std::move(table));
    std::vector<std::future<Reply>> slow;
    for (int i = 0; i < 3; ++i)
        slow.push_back(std::async(std::launch::async, [&, i] {
            // call() blocks, so each slow call needs its own thread. The explicit launch policy
            // matters: a deferred task would not start until get(), which comes after the release.
            return call("slow", Json{{"id", std::to_string(i)}});
        }));
    // Polls for at most about 5 seconds (500 times 10 ms).
    for (int i = 0; i < 500 && waiting < 3; ++i) std::this_thread::sleep_for(10ms);
    // Not an ASSERT: leaving here would skip the release, and the futures from std::async block in
    // their destructors until their calls finish.
    EXPECT_EQ(waiting, 3) << "three async bodies run at once";
    EXPECT_EQ(call("quick").text, "1") << "the loop is free while async bodies wait";
    release.set_value();
    // Reply::value encodes the text as JSON, so id 0 comes back as "0" with its quotes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(slow[i].get().text, "\"" + std::to_string(i) + "\"");
}

TEST_F(CoreFixture, AsyncArgumentErrorsRejectBeforeTheBody) {
    std::atomic<bool> ran{false};
    CommandTable table;
    table.add(
        {"load_audio_file", {arg("path", ArgType::text)}, Kind::async, [&](const Args&, App&) {
             ran = true;
             return Reply::null();
         }});
    start(std::move(table));
    EXPECT_EQ(call("load_audio_file", Bytes{1}).text,
              "invalid args `path` for command `load_audio_file`: command load_audio_file "
              "expected a value for key path but the IPC call used a bytes payload");
    EXPECT_FALSE(ran);
}

TEST_F(CoreFixture, EventsReachEveryAttachedTransportFromAnyThread) {
    // Events need no commands, so an empty table is enough.
    start({});
    std::mutex lock;
    std::vector<std::string> first, second;
    const auto a = core_->events().attach([&](const std::string& e, const Json& p) {
        const std::lock_guard<std::mutex> g(lock);
        first.push_back(e + p.dump());
    });
    core_->events().attach([&](const std::string& e, const Json&) {
        const std::lock_guard<std::mutex> g(lock);
        second.push_back(e);
    });
    // Joined before the detach, so the first transport must have this event by then. Nothing waits
    // for delivery, so the checks rely on emit having called the transports before it returns.
    std::thread([&] { core_->emit("update-progress", Json{{"done", 1}}); }).join();
    core_->events().detach(a);
    // Sent after the detach, so it reaches the second list and leaves the first at one entry.
    core_->emit("open-about", nullptr);
    EXPECT_EQ(first, std::vector<std::string>{"update-progress{\"done\":1}"});
    EXPECT_EQ(second, (std::vector<std::string>{"update-progress", "open-about"}));
}

TEST(BlockingPool, GrowsWhenEveryWorkerIsBusyAndWaitsForJobsWhenGone) {
    std::atomic<int> done{0};
    {
        BlockingPool pool(50ms);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        for (int i = 0; i < 4; ++i)
            pool.spawn([&, released] {
                // Each job holds its own copy of the future. The pool is declared first and so
                // destroyed last, when the local promise and future are already gone; a captured
                // reference would dangle.
                released.wait();
                ++done;
            });
        // The jobs are all blocked, so each spawn found no free worker and had to add one: four
        // spawns, four workers.
        EXPECT_EQ(pool.workers(), 4u);
        // Must come before the scope ends, because the pool's destructor waits for its jobs and
        // they wait for this.
        release.set_value();
    }
    EXPECT_EQ(done, 4);
}

TEST(BlockingPool, IdleWorkersEnd) {
    BlockingPool pool(20ms);
    std::promise<void> ran;
    pool.spawn([&] { ran.set_value(); });
    // Makes sure that a worker existed, so the zero below is a worker that ended and not the
    // pool's starting state.
    ran.get_future().wait();
    // Polls for at most about a second (200 times 5 ms) and stops as soon as no worker is left.
    for (int i = 0; i < 200 && pool.workers() > 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(pool.workers(), 0u);
}

}  // namespace
}  // namespace orvane_studio
