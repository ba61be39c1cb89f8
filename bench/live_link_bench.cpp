// The live link's cost per tick: the snapshot of a linked folder of 2000
// files (warm: the folder's entries are in the system's caches after the
// first walk), the poll that finds nothing changed, and the studio client's
// poll of a connection on which nothing arrived (one receive call). Beside
// them, what any walk of such a folder costs at least: listing it and one
// status read per file, nothing recorded.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/scratch_folder.h"
#include "plugin/live/live_link.h"
#include "plugin/live/studio_remote.h"

namespace {

namespace fs = std::filesystem;
using namespace orvane::plugin;

using Scratch = orvane::bench::ScratchFolder;

std::string folderOf2000Files(const Scratch& scratch) {
    const std::string folder = scratch.path + "/project";
    fs::create_directories(folder);
    std::ofstream(folder + "/project.json") << "{}";
    for (int i = 1; i < 2000; ++i)
        std::ofstream(folder + "/sample" + std::to_string(i) + ".wav") << "x";
    return folder;
}

void BM_LiveLinkSnapshot2000Files(benchmark::State& state) {
    Scratch scratch;
    LiveLink link;
    link.watch(folderOf2000Files(scratch));  // the first walk warms the caches
    for (auto _ : state) benchmark::DoNotOptimize(link.snapshot());
    state.counters["files"] = static_cast<double>(link.files().size());
}
BENCHMARK(BM_LiveLinkSnapshot2000Files)->Unit(benchmark::kMillisecond);

void BM_LiveLinkPollUnchanged2000Files(benchmark::State& state) {
    Scratch scratch;
    LiveLink link;
    link.watch(folderOf2000Files(scratch));
    for (auto _ : state) benchmark::DoNotOptimize(link.poll());
}
BENCHMARK(BM_LiveLinkPollUnchanged2000Files)->Unit(benchmark::kMillisecond);

void BM_LiveLinkStatFloor2000Files(benchmark::State& state) {
    Scratch scratch;
    const std::string folder = folderOf2000Files(scratch);
    for (auto _ : state) {
        DIR* listing = ::opendir(folder.c_str());
        if (!listing) {
            state.SkipWithError("cannot list the folder");
            return;
        }
        int failed = 0;
        while (const dirent* entry = ::readdir(listing)) {
            struct stat status;
            failed += ::fstatat(::dirfd(listing), entry->d_name, &status, 0) != 0;
        }
        ::closedir(listing);
        benchmark::DoNotOptimize(failed);
    }
}
BENCHMARK(BM_LiveLinkStatFloor2000Files)->Unit(benchmark::kMillisecond);

// A studio that accepts the connection and stays silent.
void BM_StudioRemoteIdlePoll(benchmark::State& state) {
    Scratch scratch;
    const std::string socket = scratch.path + "/Orvane/LiveLink/studio.sock";
    fs::create_directories(fs::path(socket).parent_path());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    ::setenv("XDG_DATA_HOME", scratch.path.c_str(), 1);
    StudioRemote remote;
    std::vector<RemoteMove> moves;
    remote.poll("bench", moves);
    const int client = ::accept(listener, nullptr, nullptr);
    if (!remote.connected() || client < 0) {
        state.SkipWithError("not connected");
        return;
    }
    for (auto _ : state) {
        moves.clear();
        remote.poll("bench", moves);
    }
    ::close(client);
    ::close(listener);
}
BENCHMARK(BM_StudioRemoteIdlePoll);

}  // namespace
