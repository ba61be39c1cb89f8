/*
 * Connects a short-lived client to the PulseAudio server and turns its main loop by hand until the
 * server-info callback fills a Probe, the connection fails or the deadline passes. Callbacks run
 * inside that loop on the calling thread, so the Probe can live on the stack without a lock.
 */
#include "studio/src/audio/pulse_probe.h"

#include <pulse/pulseaudio.h>

namespace orvane_studio::audio {
namespace {

struct Probe {
    bool answered = false;
    bool defaults = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* probe = static_cast<Probe*>(data);
    probe->answered = true;
    probe->defaults = info && info->default_sink_name && info->default_source_name;
}

}  // namespace

bool pulse_has_defaults(std::chrono::milliseconds timeout) {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Orvane Studio");
    Probe probe;
    pa_operation* asked = nullptr;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!probe.answered && std::chrono::steady_clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            if (state == PA_CONTEXT_READY && !asked)
                asked = pa_context_get_server_info(context, onServerInfo, &probe);
            // The poll waits at most 20000 microseconds, so the deadline is looked at about every
            // 20 ms even while the server is silent.
            if (pa_mainloop_prepare(loop, 20000) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
    }
    // Cancelled before the context goes, so that no late callback writes to the local Probe.
    if (asked) {
        pa_operation_cancel(asked);
        pa_operation_unref(asked);
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return probe.answered && probe.defaults;
}

}  // namespace orvane_studio::audio
