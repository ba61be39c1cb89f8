/*
 * Gives each RtMidiIn an owning client and turns RtMidi's failures into return values. A failing
 * constructor throws and is caught in create_client(); later errors only set a flag, which the
 * client clears before listing or opening ports and reads afterwards. Incoming messages pass from
 * RtMidi's input thread through deliver() to the callback that connect() stored.
 */
#include "studio/src/midi/rtmidi_backend.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
#include <utility>
#include <vector>

namespace orvane_studio::midi {

namespace {

// Errors after construction reach this callback instead of being thrown or
// printed; the client notes that one happened.
void note_error(RtMidiError::Type, const std::string&, void* user) {
    static_cast<std::atomic<bool>*>(user)->store(true);
}

class RtMidiClient final : public InputClient {
public:
    explicit RtMidiClient(std::unique_ptr<RtMidiIn> input) : input_(std::move(input)) {
        // RtMidi keeps this address, so the client must not move while the input exists.
        input_->setErrorCallback(note_error, &failed_);
    }

    ~RtMidiClient() override {
        // Closing first stops RtMidi's input thread, so no callback runs
        // into a destroyed callback object.
        input_->closePort();
        input_.reset();
    }

    unsigned port_count() override {
        failed_ = false;
        const unsigned count = input_->getPortCount();
        // A count that raised an error is reported as no ports.
        return failed_ ? 0 : count;
    }

    std::optional<std::string> port_name(unsigned index) override {
        failed_ = false;
        std::string name = input_->getPortName(index);
        if (failed_ || name.empty()) return std::nullopt;
        return name;
    }

    bool connect(unsigned index, const std::string& expected_name,
                 const std::string& connection_name, MessageCallback callback) override {
        // Indexes can shift when devices come and go, so the name is read again; an unreadable one
        // is nullopt and never equals the expected name.
        if (port_name(index) != expected_name) return false;
        // Stored before the port opens, since the input thread may deliver a message at once.
        callback_ = std::move(callback);
        failed_ = false;
        input_->setCallback(deliver, this);
        input_->openPort(index, connection_name);
        if (failed_ || !input_->isPortOpen()) {
            // Takes back the setCallback() above, so a failed attempt leaves no callback
            // installed.
            input_->cancelCallback();
            return false;
        }
        return true;
    }

private:
    static void deliver(double, std::vector<unsigned char>* message, void* user) {
        if (message == nullptr) return;
        static_cast<RtMidiClient*>(user)->callback_(std::span<const std::uint8_t>(*message));
    }

    std::unique_ptr<RtMidiIn> input_;
    MessageCallback callback_;
    std::atomic<bool> failed_ = false;  // also set from RtMidi's input thread
};

}  // namespace

RtMidiBackend::RtMidiBackend(std::string sequencer_device)
    : sequencer_device_(std::move(sequencer_device)) {}

std::unique_ptr<InputClient> RtMidiBackend::create_client(const std::string& name) {
    // Tests only that the node exists; opening the sequencer can still fail in the constructor
    // below.
    if (::access(sequencer_device_.c_str(), F_OK) != 0) return nullptr;
    try {
        return std::make_unique<RtMidiClient>(std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, name));
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

}  // namespace orvane_studio::midi
