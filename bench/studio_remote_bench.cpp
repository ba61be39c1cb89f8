// The studio's cost of one DAW-follow move: Remote::send of one "set" line to
// 16 connected plug-in instances of the product, each reading what arrives,
// and the same with one instance that has stopped reading (its write waits
// out the write time and the instance is dropped; a fresh stalled one takes
// its place between iterations).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "studio/src/remote/remote.h"

namespace {

using orvane_studio::remote::Fd;
using orvane_studio::remote::Remote;

constexpr const char* kLine = "set cutoff 0.5\n";

// Connects one plug-in end to the remote through the greeting.
Fd add_client(const std::shared_ptr<Remote>& remote) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return Fd();
    Fd plugin(fds[1]);
    const char hello[] = "hello com.example.synth\n";
    (void)::send(plugin.get(), hello, sizeof hello - 1, MSG_NOSIGNAL);
    Remote::welcome(remote, Fd(fds[0]));
    return plugin;
}

// Reads everything that reaches the plug-in ends until stopped, as running
// plug-ins do.
class Readers {
public:
    explicit Readers(const std::vector<Fd>& plugins) {
        for (const Fd& fd : plugins) fds_.push_back(pollfd{fd.get(), POLLIN, 0});
        thread_ = std::thread([this] {
            char scratch[4096];
            while (!stop_) {
                if (::poll(fds_.data(), fds_.size(), 10) <= 0) continue;
                for (pollfd& entry : fds_) {
                    if (entry.revents & POLLIN)
                        (void)::recv(entry.fd, scratch, sizeof scratch, MSG_DONTWAIT);
                }
            }
        });
    }
    ~Readers() {
        stop_ = true;
        thread_.join();
    }

private:
    std::vector<pollfd> fds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_SendOneLineTo16Clients(benchmark::State& state) {
    auto remote = std::make_shared<Remote>();
    std::vector<Fd> plugins;
    for (int i = 0; i < 16; ++i) plugins.push_back(add_client(remote));
    Readers readers(plugins);
    for (auto _ : state) remote->send("com.example.synth", kLine);
    if (remote->lock_clients().clients.size() != 16)
        state.SkipWithError("a reading client was dropped");
}
BENCHMARK(BM_SendOneLineTo16Clients)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SendWithOneStalledClient(benchmark::State& state) {
    auto remote = std::make_shared<Remote>();
    std::vector<Fd> plugins;
    for (int i = 0; i < 15; ++i) plugins.push_back(add_client(remote));
    Readers readers(plugins);
    Fd stalled;
    for (auto _ : state) {
        state.PauseTiming();
        stalled = add_client(remote);
        {
            // Fill the stalled end's buffer: its plug-in never reads.
            auto locked = remote->lock_clients();
            const int fd = locked.clients.back().stream.get();
            const std::string block(65536, 'x');
            while (::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
            }
        }
        state.ResumeTiming();
        remote->send("com.example.synth", kLine);
    }
    if (remote->lock_clients().clients.size() != 15)
        state.SkipWithError("the stalled client was kept");
}
BENCHMARK(BM_SendWithOneStalledClient)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);

}  // namespace
