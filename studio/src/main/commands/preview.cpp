// The commands through which the page drives the live preview: the audio set-up,
// the preview source and phrase, notes, the transport, meters, parameters and
// module settings, the module catalogue, DSP checks and the MIDI inputs.
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>

#include "studio/src/audio/inputs.h"
#include "studio/src/audio/stream.h"
#include "studio/src/audio/transport.h"
#include "studio/src/engine/text.h"
#include "studio/src/engine/values.h"
#include "studio/src/loops/phrases.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/state/app_state.h"
#include "studio/src/midi/connected_inputs.h"
#include "studio/src/records/records.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// The live audio output; throws the audio error when there is none.
audio::Audio& live(App& app) {
    // The reference handed out is owned by `engine.audio`, so callers fetch it anew at each call
    // and do not keep it.
    EngineState& engine = app.state->engine;
    if (!engine.audio) throw std::runtime_error(engine.no_audio_error());
    return *engine.audio;
}

// The order is that of phrases::all(), and select_phrase stores a position in this list as the
// phrase index. Sorting or filtering here would make it select the wrong phrase.
std::vector<std::string> phrase_ids() {
    std::vector<std::string> ids;
    for (const phrases::Phrase& phrase : phrases::all()) ids.push_back(phrase.id);
    return ids;
}

// Answers without audio too, which is why it tests `engine.audio` itself and does not go through
// live(), which would throw. The device, rate and loops then keep their initial values, and
// `audio_error` is passed on.
Reply app_info(const Args&, App& app) {
    const EngineState& engine = app.state->engine;
    AppInfo info;
    if (engine.audio) {
        info.device = engine.audio->device();
        info.sample_rate = engine.audio->rate;
        for (const auto& loop : engine.audio->loops) info.loops.push_back(loop->id);
    }
    info.audio_error = engine.audio_error;
    info.phrases = phrase_ids();
    info.projects_dir = projects_dir_text();
    return Reply::json(info.to_json());
}

Reply audio_devices(const Args&, App& app) {
    return Reply::json(audio::output_devices(*app.state->audio_backend).to_json());
}

Reply set_audio_device(const Args& args, App& app) {
    // With no "name" key, set_device gets an empty optional. Its result holds either an error,
    // thrown here as text, or a string that becomes the answer.
    auto moved = live(app).set_device(args.optional<std::string>("name"));
    if (auto* error = std::get_if<audio::Error>(&moved)) throw std::runtime_error(error->text);
    return Reply::value(std::get<std::string>(moved));
}

Reply select_loop(const Args& args, App& app) {
    audio::Audio& audio = live(app);
    const std::string& id = args.text("id");
    // The first loop with this id becomes the source. An unknown id falls out of the loop and
    // throws, with the source unchanged.
    for (const auto& loop : audio.loops) {
        if (loop->id == id) {
            audio.set_source(loop);
            return Reply::null();
        }
    }
    throw std::runtime_error("unknown loop");
}

// A missing id and an unknown one both end as kNoPhrase, without an error, unlike select_loop.
// With the ids "a", "b", "c", the id "b" stores 1, while "x" stores kNoPhrase.
Reply select_phrase(const Args& args, App& app) {
    audio::Audio& audio = live(app);
    std::size_t index = audio::kNoPhrase;
    if (const auto id = args.optional<std::string>("id")) {
        const std::vector<std::string> ids = phrase_ids();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == *id) {
                index = i;
                break;
            }
        }
    }
    // Relaxed order is enough for the index alone; it does not publish other data. Anything
    // written beforehand for the reader of this index would need a stronger order.
    audio.shared->phrase.store(index, std::memory_order_relaxed);
    return Reply::null();
}

Reply play_note(const Args& args, App& app) {
    audio::Audio& audio = live(app);
    // Kinds outside 0 to 5 are pulled to the nearest end, so -1 is sent as 0 and 9 as 5. The key
    // and value go to the engine unchanged.
    const std::int32_t kind = std::clamp(args.int32("kind"), 0, 5);
    ov_engine_send_event(audio.shared->engine, kind, args.int32("key"), args.float32("value"));
    return Reply::null();
}

Reply transport_command(const Args& args, App& app) {
    EngineState& engine = app.state->engine;
    // A key the page leaves out stays an empty optional, so a call can carry just a tempo, for
    // example, and say nothing about the other four settings.
    TransportChange change;
    change.play = args.optional<bool>("play");
    change.bypass = args.optional<bool>("bypass");
    change.volume = args.optional<float>("volume");
    change.tempo = args.optional<double>("tempo");
    change.sidechain = args.optional<bool>("sidechain");
    // The audio pointer may be null here. It goes to transport() together with the stored audio
    // error, so that function decides what a missing output means.
    if (auto error = transport(engine.audio.get(), engine.audio_error, change))
        throw std::runtime_error(*error);
    return Reply::null();
}

Reply meters(const Args& args, App& app) {
    audio::Audio& audio = live(app);
    AppState& state = *app.state;
    ov_engine* const engine = audio.shared->engine;
    Meters m;
    // Lock order: the audio lock first, then the meter slots' lock. Code that needs both must take
    // them in the same order, or two threads can block each other.
    const std::lock_guard<std::mutex> audio_lock(audio.lock);
    // Polling the meters also drives the engine's garbage collection, so this command does more
    // than read. It runs under the audio lock, before any meter value is fetched.
    ov_engine_collect_garbage(engine);
    {
        const std::lock_guard<std::mutex> slots(state.engine.meter_slots.lock);
        m.values =
            engine::meter_values(engine, state.engine.meter_slots.slots, args.texts("names"));
        m.daw = state.followers();
        for (std::size_t i = 0; i < m.peaks.size(); ++i) m.peaks[i] = audio.shared->take_peak(i);
        m.latency = ov_engine_latency(engine);
        m.source = audio.source_id();
    }
    return Reply::json(m.to_json());
}

Reply get_params(const Args& args, App& app) {
    audio::Audio& audio = live(app);
    // Starting from an object makes the answer {} when there are no values; a default Json would
    // be null.
    Json values = Json::object();
    for (const auto& [id, value] : engine::param_values(audio.shared->engine, args.texts("ids")))
        values[id] = value;
    return Reply::value(values);
}

Reply set_param(const Args& args, App& app) {
    audio::Audio& audio = live(app);
    ov_engine* const engine = audio.shared->engine;
    const std::optional<std::string> id = engine::c_text(args.text("id"));
    // -1 marks an id that could not be made a C string. It is skipped below just like a negative
    // index from the engine, so neither case raises an error.
    const int index = id ? ov_engine_param_index(engine, id->c_str()) : -1;
    if (index >= 0) ov_engine_set_param(engine, index, args.float64("value"));
    // Runs even when no parameter was set. The answer is null either way, so the page cannot tell
    // from it whether the id was known.
    app.state->follow_controls(engine);
    return Reply::null();
}

Reply set_node_param(const Args& args, App& app) {
    audio::Audio& audio = live(app);
    // The same lock that meters holds, so a module setting made here cannot overlap that command's
    // garbage collection or meter reads.
    const std::lock_guard<std::mutex> audio_lock(audio.lock);
    const std::optional<std::string> node = engine::c_text(args.text("node"));
    const std::optional<std::string> param = engine::c_text(args.text("param"));
    // The order of the tests matters: both texts must exist before they are dereferenced. If
    // either is missing the engine is not called and the page gets false.
    const bool applied = node && param &&
                         ov_engine_set_node_param(audio.shared->engine, node->c_str(),
                                                  param->c_str(), args.float64("value"));
    return Reply::value(applied);
}

Reply modules(const Args&, App&) {
    const std::string text = engine::take_string(ov_modules_json()).value_or("[]");
    // Parsing with exceptions off yields a discarded value for malformed text, answered as null.
    // No text at all counts as "[]", so the page gets an empty list in that case.
    Json parsed = Json::parse(text, nullptr, false);
    return Reply::value(parsed.is_discarded() ? Json(nullptr) : parsed);
}

Reply dsp_check(const Args& args, App&) {
    const std::optional<std::string> code = engine::c_text(args.text("code"));
    // Null has two sources: code that cannot be passed as a C string, which is never checked, and
    // a check that returned no message.
    if (!code) return Reply::null();
    const std::optional<std::string> message = engine::take_string(ov_dsp_check(code->c_str()));
    return message ? Reply::value(*message) : Reply::null();
}

Reply midi_inputs(const Args&, App&) { return Reply::value(midi::CONNECTED.names()); }

Reply load_audio_file(const Args& args, App& app) {
    EngineState& engine = app.state->engine;
    // As with transport(), a null audio pointer is passed along with the stored error, and
    // play_file reports the outcome.
    auto loaded = audio::play_file(engine.audio.get(), engine.audio_error, args.text("path"));
    if (auto* error = std::get_if<audio::Error>(&loaded)) throw std::runtime_error(error->text);
    return Reply::value(std::get<std::string>(loaded));
}

}  // namespace

void add_preview_commands(CommandTable& table) {
    using T = ArgType;
    // A handler must read a key with the type declared for it below: play_note reads "value" as
    // float32, while set_param reads its own "value" as float64.
    const auto sync = [&](const char* name, std::vector<ArgSpec> keys, Body body) {
        table.add({name, std::move(keys), Kind::sync, std::move(body)});
    };
    sync("app_info", {}, app_info);
    sync("audio_devices", {}, audio_devices);
    sync("set_audio_device", {optional_arg("name", T::text)}, set_audio_device);
    sync("select_loop", {arg("id", T::text)}, select_loop);
    sync("select_phrase", {optional_arg("id", T::text)}, select_phrase);
    sync("play_note", {arg("kind", T::int32), arg("key", T::int32), arg("value", T::float32)},
         play_note);
    sync("transport",
         {optional_arg("play", T::boolean), optional_arg("bypass", T::boolean),
          optional_arg("volume", T::float32), optional_arg("tempo", T::float64),
          optional_arg("sidechain", T::boolean)},
         transport_command);
    sync("meters", {arg("names", T::text_list)}, meters);
    sync("get_params", {arg("ids", T::text_list)}, get_params);
    sync("set_param", {arg("id", T::text), arg("value", T::float64)}, set_param);
    sync("set_node_param", {arg("node", T::text), arg("param", T::text), arg("value", T::float64)},
         set_node_param);
    sync("modules", {}, modules);
    sync("dsp_check", {arg("code", T::text)}, dsp_check);
    sync("midi_inputs", {}, midi_inputs);
    // Added directly because the helper above fixes Kind::sync; this is the one asynchronous
    // command of the group.
    table.add({"load_audio_file", {arg("path", T::text)}, Kind::async, load_audio_file});
}

}  // namespace orvane_studio
