/*
 * Runs the scan loop with a fake backend and clock. The first three tests call midi_thread() on
 * their own thread and use the clock's step to look at the list after a scan and to change the
 * ports before the next one. The other two use real threads: one ends child processes while the
 * global list is being written, the other starts the named thread and follows a message from its
 * connection to the sink.
 */
#include "studio/src/midi/midi.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "studio/src/midi/fake_backend.h"
#include "studio/src/midi/fake_clock.h"
#include "studio/src/midi/message.h"

namespace orvane_studio::midi {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

const EventSink kIgnore = [](int, int, float) {};

TEST(MidiThread, RetriesEveryTwoSecondsUntilTheMidiSystemGivesAClient) {
    FakeBackend backend;
    backend.set_ports({{"Keys"}});
    // A scan asks for its listing client first and gives up without one, so each failed scan uses
    // up exactly one refusal.
    backend.refuse_clients(3);
    ConnectedInputs connected;
    std::vector<Names> seen;
    FakeClock clock([&](int pause) {
        seen.push_back(connected.names());
        // Pauses 1 to 3 go on and pause 4 ends the loop, which makes four scans and four pauses.
        return pause < 4;
    });
    midi_thread(backend, clock, kIgnore, connected);
    // Three refused scans leave the list empty; the fourth connects.
    EXPECT_EQ(seen, (std::vector<Names>{{}, {}, {}, {"Keys"}}));
    EXPECT_EQ(clock.pauses(), (std::vector<std::chrono::milliseconds>(4, 2000ms)));
}

TEST(MidiThread, PicksUpPortsThatComeAndGoBetweenScans) {
    FakeBackend backend;
    ConnectedInputs connected;
    std::vector<Names> seen;
    FakeClock clock([&](int pause) {
        // Taken before the ports change below, so each entry shows the scan just finished; the
        // first one found no ports.
        seen.push_back(connected.names());
        if (pause == 1) backend.set_ports({{"Keys B"}, {"Keys A"}});  // plugged in
        if (pause == 2) backend.set_ports({{"Keys A"}});              // unplugged
        return pause < 3;
    });
    midi_thread(backend, clock, kIgnore, connected);
    EXPECT_EQ(seen, (std::vector<Names>{{}, {"Keys A", "Keys B"}, {"Keys A"}}));
    EXPECT_EQ(backend.open_connections("Keys B"), 0);
}

// The scanner is local to midi_thread(), so returning from it destroys the clients and closes
// their connections. The published list is not cleared and still names the port.
TEST(MidiThread, ClosesEveryConnectionWhenScanningEnds) {
    FakeBackend backend;
    backend.set_ports({{"Keys"}});
    ConnectedInputs connected;
    FakeClock clock([](int) { return false; });
    midi_thread(backend, clock, kIgnore, connected);
    EXPECT_EQ(connected.names(), (Names{"Keys"}));
    EXPECT_EQ(backend.open_connections("Keys"), 0);
}

TEST(Connected, OutlivesTheReturnFromMain) {
    // The MIDI thread is detached: it may replace the list while the program
    // exits and destroys its static objects. A list destroyed under it would
    // free its names twice.
    for (int run = 0; run < 20; ++run) {
        // Process exit is what is being tested, so each run happens in a child of its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::thread([] {
                for (;;) CONNECTED.replace({"Keys A", "Keys B", "A longer name than fits inline"});
            }).detach();
            // Waits 0, 1 or 2 ms in turn, so that exit meets the writer at different moments.
            std::this_thread::sleep_for(std::chrono::milliseconds(run % 3));
            // Destroys static objects as a return from main would, and keeps the child from
            // running on into the parent's loop.
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal, such as an abort on a double free, has not exited normally
        // and fails here.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
    }
}

TEST(Start, RunsOrvaneMidiWhoseConnectionsPlayTheSink) {
    // The list outlives the detached thread, whatever the order of exit.
    static ConnectedInputs connected;
    auto backend = std::make_shared<FakeBackend>();
    backend->set_ports({{"Keys"}});
    // Written by the test and read by the MIDI thread, hence atomic.
    std::atomic<bool> stop = false;
    std::mutex lock;
    std::string thread_name;
    auto clock = std::make_shared<FakeClock>([&](int) {
        // Linux allows 16 bytes for a thread name with its terminating null; "orvane-midi" takes
        // 12.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            const std::lock_guard<std::mutex> hold(lock);
            thread_name = name;
        }
        // The fake clock does not wait by itself, so without this sleep the thread would scan in a
        // busy loop.
        std::this_thread::sleep_for(1ms);
        return !stop.load();
    });
    std::mutex sent_lock;
    std::vector<NoteEventCall> sent;
    start_with(
        backend, clock,
        [&](int kind, int key, float value) {
            const std::lock_guard<std::mutex> hold(sent_lock);
            sent.push_back({kind, key, value});
        },
        connected);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (connected.names().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(connected.names(), (Names{"Keys"}));
    // The callback runs on this thread inside send(), so the event is already recorded when send()
    // returns.
    EXPECT_EQ(backend->send("Keys", {0x90, 0x40, 0x7F}), 1);
    {
        const std::lock_guard<std::mutex> hold(sent_lock);
        EXPECT_EQ(sent, (std::vector<NoteEventCall>{{0, 64, 1.0f}}));
    }
    {
        const std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(thread_name, "orvane-midi");
    }

    // Ending the scans closes the connections; wait for that before the
    // sink's captures go out of scope.
    stop = true;
    while (backend->open_connections("Keys") > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(backend->open_connections("Keys"), 0);
}

}  // namespace
}  // namespace orvane_studio::midi
