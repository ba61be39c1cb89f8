// The engine half of the C interface: each function converts its arguments,
// calls one engine operation and converts the result; exceptions stop here.
#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/dsp/audio_file.h"
#include "engine/packs/packs.h"
#include "studio/cabi/c_text.h"
#include "studio/cabi/dsp_service.h"
#include "studio/cabi/orvane_cabi.h"
#include "studio/cabi/project_text.h"

namespace {

using orvane::Engine;
using orvane::NoteEvent;
using orvane_studio::cabi::error_text_of;
using orvane_studio::cabi::text_result_of;

// A handle is the engine object itself.
Engine& engineOf(ov_engine* handle) { return *reinterpret_cast<Engine*>(handle); }

// Limits the value before narrowing it, since a plain cast would wrap 256 to 0. A negative kind
// becomes 0, a note on, and a kind above the last one becomes all notes off.
std::uint8_t clampedKind(int kind) {
    return static_cast<std::uint8_t>(std::clamp(kind, 0, int{OV_EVENT_ALL_NOTES_OFF}));
}

// Accepts the same arguments as a process call: a null list, null channels and a count of 0 or
// less write nothing. The check on `frames` matters because a negative value would put the end of
// the fill before its start.
void writeSilence(float* const* outputs, int count, int frames) noexcept {
    if (!outputs || frames <= 0) return;
    for (int c = 0; c < count; ++c)
        if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0f);
}

}  // namespace

// Events are copied field by field between the two structs. A field added to only one of them
// changes its size and stops the build here.
static_assert(sizeof(ov_event) == 16 && sizeof(NoteEvent) == 16);

extern "C" {

// The nothrow form answers null when there is no memory for the engine object.
ov_engine* ov_engine_create(void) {
    return reinterpret_cast<ov_engine*>(new (std::nothrow) Engine());
}

// Deleting null does nothing, so a null handle is accepted.
void ov_engine_destroy(ov_engine* engine) { delete reinterpret_cast<Engine*>(engine); }

// The text is parsed before the engine is touched, so a text that cannot be read leaves the
// running project as it was. Null means success; an error text belongs to the caller.
char* ov_engine_load(ov_engine* engine, const char* project_json, const char* base_folder) {
    return error_text_of([&] {
        const orvane::Project project =
            orvane_studio::cabi::project_from_text(project_json, base_folder);
        Engine& e = engineOf(engine);
        // A copy, because after the load parameters() describes the new project and the old ranges
        // would be gone.
        const std::vector<orvane::ParameterSpec> before = e.parameters();
        e.load(project);
        // The engine keeps the value of a control that keeps its id; one whose
        // range or start value the designer changed starts at its new start
        // value, so that what it moves sounds as it did when it was bound.
        const auto& after = e.parameters();
        // Take a control with -24..12 and start value -6, now set to -12. A reload with the same
        // three numbers keeps -12, while one with a maximum of 6 sets it to -6. An id that is new
        // in the project matches nothing in `before` and is left to the engine.
        for (std::size_t i = 0; i < after.size(); ++i)
            for (const orvane::ParameterSpec& old : before)
                if (old.id == after[i].id && (old.min != after[i].min || old.max != after[i].max ||
                                              old.defaultValue != after[i].defaultValue))
                    e.setParameter(static_cast<int>(i), after[i].defaultValue);
    });
}

void ov_engine_prepare(ov_engine* engine, double sample_rate) {
    // The engine compiles its project again at the new rate; should that fail,
    // it keeps running without a graph (silence) until the next load.
    try {
        engineOf(engine).prepare(sample_rate);
    } catch (...) {
    }
}

void ov_engine_process_sc(ov_engine* engine, const float* const* inputs, int input_count,
                          const float* const* sidechain, int sidechain_count, float* const* outputs,
                          int output_count, int frames, const ov_event* events, int event_count) {
    // A fixed array on the stack, so passing events on needs no allocation on the audio thread.
    std::array<NoteEvent, OV_MAX_BLOCK_EVENTS> block{};
    // A null list counts as no events whatever `event_count` says. Otherwise a negative count
    // becomes 0, and events beyond the limit are dropped from the end.
    const int n = events ? std::clamp(event_count, 0, OV_MAX_BLOCK_EVENTS) : 0;
    for (int i = 0; i < n; ++i) {
        block[i].type = clampedKind(events[i].kind);
        block[i].offset = events[i].offset;
        block[i].note = events[i].key;
        block[i].value = events[i].value;
    }
    try {
        engineOf(engine).process(inputs, input_count, outputs, output_count, frames, block.data(),
                                 n, sidechain, sidechain_count);
    } catch (...) {
        // A module that throws must not take the studio down: this block is silent.
        writeSilence(outputs, output_count, frames);
    }
}

bool ov_engine_has_sidechain(ov_engine* engine) { return engineOf(engine).hasSidechain(); }

bool ov_engine_is_instrument(ov_engine* engine) { return engineOf(engine).isInstrument(); }

void ov_engine_set_transport(ov_engine* engine, int playing, double beats) {
    engineOf(engine).setTransport(playing != 0, beats);
}

void ov_engine_set_tempo(ov_engine* engine, double bpm) { engineOf(engine).setTempo(bpm); }

// Offset 0 places the event at the first frame of the block that picks it up.
void ov_engine_send_event(ov_engine* engine, int kind, int key, float value) {
    NoteEvent event;
    event.type = clampedKind(kind);
    event.offset = 0;
    event.note = key;
    event.value = value;
    engineOf(engine).sendEvent(event);
}

int ov_engine_param_index(ov_engine* engine, const char* id) {
    try {
        return engineOf(engine).parameterIndex(id);
    } catch (...) {
        // The same answer as for an unknown id, so a caller has one case to handle.
        return -1;
    }
}

void ov_engine_set_param(ov_engine* engine, int index, double value) {
    engineOf(engine).setParameter(index, value);
}

// -1 resets every control, and any other index only the control it equals. With three controls,
// index 3 or -2 matches none and changes nothing.
void ov_engine_reset_param(ov_engine* engine, int index) {
    Engine& e = engineOf(engine);
    const auto& controls = e.parameters();
    for (int i = 0; i < static_cast<int>(controls.size()); ++i)
        if (index == -1 || index == i)
            e.setParameter(i, controls[static_cast<std::size_t>(i)].defaultValue);
}

double ov_engine_param(ov_engine* engine, int index) { return engineOf(engine).parameter(index); }

int ov_engine_latency(ov_engine* engine) { return engineOf(engine).latency(); }

bool ov_engine_set_node_param(ov_engine* engine, const char* node_id, const char* setting,
                              double value) {
    try {
        return engineOf(engine).setNodeParam(node_id, setting, value);
    } catch (...) {
        return false;
    }
}

int ov_engine_meter_slot(ov_engine* engine, const char* name) {
    try {
        return engineOf(engine).meterSlot(name);
    } catch (...) {
        return -1;
    }
}

// A lookup that found no meter gives -1, which can be passed here unchecked and reads as 0.
float ov_engine_read_meter(ov_engine* engine, int slot) {
    return slot < 0 ? 0.0f : engineOf(engine).readMeter(slot);
}

void ov_engine_collect_garbage(ov_engine* engine) { engineOf(engine).collectGarbage(); }

// A null path is replaced because a std::string must not be built from a null pointer. The result
// is null when loadPack returns an empty text.
char* ov_load_pack(const char* path) {
    return text_result_of([&] { return orvane::loadPack(path ? path : ""); });
}

const char* ov_pack_abi(void) { return orvane::packAbi(); }

char* ov_dsp_check(const char* source) {
    return text_result_of([&] {
        // The cast checks nothing at run time: what is registered as "dsp" must be the address of
        // the DspService part of the object.
        auto* service = static_cast<orvane::modules::DspService*>(orvane::findService("dsp"));
        // Without a service the answer is a text and not null, since null would read as source
        // with nothing to report.
        if (!service) return std::string("unavailable");
        return service->check(source ? source : "");
    });
}

// The file is loaded in full and the audio dropped; only whether loading throws, and with what
// message, matters.
char* ov_audio_file_check(const char* path) {
    return error_text_of([&] { (void)orvane::dsp::loadAudioFile(path ? path : ""); });
}

}  // extern "C"

// Hands out the handle's own object without giving up ownership, so the pointer is valid only
// until ov_engine_destroy.
orvane::Engine* ov_engine_cpp(ov_engine* engine) { return reinterpret_cast<Engine*>(engine); }
