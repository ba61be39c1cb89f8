// A private PulseAudio server for real-audio tests: null sinks only, its own
// runtime folder and home, stopped by its process id when the object goes.
// It also points this process's PulseAudio clients at itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/temp_folder.h"

namespace orvane_studio::audio::testing {

class PulseServer {
public:
    struct Sink {
        std::string name;         // the sink's name; its monitor is name + ".monitor"
        std::string description;  // the name that devices are listed under (no blanks)
        int channels = 2;
    };

    // Starts the server with `sinks`, the first one the default, and waits
    // until it takes connections. ready() tells whether it did.
    explicit PulseServer(std::vector<Sink> sinks);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ready() const { return ready_; }
    // Why the server is not ready, with its log.
    std::string failure() const;

    // Removes every sink: no device is left to play on.
    bool remove_sinks() const;
    // Adds a sink, as a device that is plugged in.
    bool add_sink(const Sink& sink) const;
    // Kills the server at once, as a crash would.
    void kill_now();

    // Records what plays on `sink` through its monitor, from now until the
    // recorder goes, as interleaved 32-bit floats.
    class Recorder;
    std::unique_ptr<Recorder> record(const std::string& sink, int channels, int rate) const;

private:
    orvane::testing::TempFolder folder_;
    std::string socket_;
    std::string log_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

class PulseServer::Recorder {
public:
    Recorder(pid_t pid, int fd, int channels, int rate);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Frames recorded so far.
    std::size_t frames() const;
    // Waits (at most `timeout`) until `frames` frames are recorded; the
    // samples of the frames from `first` on.
    std::vector<float> wait_for(std::size_t first, std::size_t frames,
                                std::chrono::milliseconds timeout) const;
    int rate() const { return rate_; }

private:
    void read_all();

    pid_t pid_;
    int fd_;
    int channels_;
    int rate_;
    mutable std::mutex lock_;
    mutable std::condition_variable grew_;
    std::vector<char> bytes_;
    std::thread reader_;
};

// Whether the PulseAudio server and its recorder are installed.
bool pulse_installed();

// The root mean square of every `stride`-th sample from `first`, over the
// `count` samples starting at sample `begin`.
double rms(const std::vector<float>& samples, std::size_t begin, std::size_t count,
           std::size_t first = 0, std::size_t stride = 1);

}  // namespace orvane_studio::audio::testing
