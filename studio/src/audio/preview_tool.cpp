// orvane-audio-preview: plays a preview loop or an audio file through a
// project (or straight through) on the audio output for a few seconds, as the
// studio's preview does.
//
//   orvane-audio-preview [--loop ID] [--file PATH] [--project FILE] [--device NAME]
//                        [--seconds S] [--volume V]
//   orvane-audio-preview --devices
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "studio/src/audio/audio.h"
#include "studio/src/audio/inputs.h"
#include "studio/src/audio/rtaudio_backend.h"
#include "studio/src/audio/stream.h"
#include "studio/src/audio/transport.h"

namespace {

using namespace orvane_studio;

// Wires the input straight to the output. It is loaded when no project is named, so the sound
// takes the same way through the engine in both cases.
constexpr const char* kPassthrough =
    R"({"orvane": 0, "product": {"id": "com.orvane.preview", "name": "Preview", "vendor": "Orvane"},
        "graph": {"nodes": [{"id": "in", "type": "input"}, {"id": "out", "type": "output"}],
                  "connections": ["in -> out"]}, "parameters": []})";

// Returns the exit status, so main can report and leave in one statement.
int fail(const std::string& text) {
    std::cerr << "orvane-audio-preview: " << text << "\n";
    return 1;
}

}  // namespace

// The steps build on each other: options, audio output, device, project, source, and only then
// playback. A failure at any step before playback ends the program with status 1.
int main(int argc, char** argv) {
    std::string loop = "mix", file, projectPath, device;
    double seconds = 3.0;
    float volume = 1.0f;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read it as an
        // option. At the end of the line it gives "": a trailing --file then counts as not given,
        // and a trailing --seconds becomes 0.
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        // Acts as soon as it is reached, before any audio starts; options after it are not read.
        if (arg == "--devices") {
            audio::RtAudioBackend backend;
            std::cout << output_devices(backend).to_json() << "\n";
            return 0;
        }
        if (arg == "--loop")
            loop = value();
        else if (arg == "--file")
            file = value();
        else if (arg == "--project")
            projectPath = value();
        else if (arg == "--device")
            device = value();
        else if (arg == "--seconds")
            seconds = std::atof(value().c_str());
        else if (arg == "--volume")
            volume = static_cast<float>(std::atof(value().c_str()));
        else
            return fail("unknown argument " + arg);
    }

    auto started = audio::Audio::start();
    if (auto* error = std::get_if<audio::Error>(&started)) return fail(error->text);
    // Refers to the object owned by `started`, which must therefore stay in scope until the end.
    audio::Audio& output = *std::get<std::unique_ptr<audio::Audio>>(started);
    if (!device.empty()) {
        auto moved = output.set_device(device);
        if (auto* error = std::get_if<audio::Error>(&moved)) return fail(error->text);
    }

    std::string project = kPassthrough;
    if (!projectPath.empty()) {
        std::ifstream in(projectPath, std::ios::binary);
        if (!in) return fail("cannot read " + projectPath);
        std::ostringstream text;
        text << in.rdbuf();
        project = text.str();
    }
    {
        // The block ends the hold on the lock once the project is loaded, before a source is
        // chosen.
        const std::lock_guard<std::mutex> hold(output.lock);
        // The folder of the project file goes along with its text: "songs/a.json" gives "songs",
        // while a bare file name or no project gives "".
        const std::string folder = std::filesystem::path(projectPath).parent_path().string();
        char* error = ov_engine_load(output.shared->engine, project.c_str(), folder.c_str());
        if (error) {
            // Copied because the engine's string is freed on the next line, while the text is
            // still needed for the message.
            const std::string text = error;
            ov_string_free(error);
            // The engine reads projects strictly, as the studio saves them.
            if (text.rfind("project.json is not valid JSON: ", 0) == 0)
                return fail(projectPath +
                            " must be strict JSON (no comments, nothing after the "
                            "value): " +
                            text);
            return fail(text);
        }
    }

    // A file takes precedence: when both are given, --loop is ignored and its id is not even
    // checked.
    if (!file.empty()) {
        auto loaded = audio::play_file(&output, std::nullopt, file);
        if (auto* error = std::get_if<audio::Error>(&loaded)) return fail(error->text);
    } else {
        bool found = false;
        for (const auto& source : output.loops)
            if (source->id == loop) {
                output.set_source(source);
                found = true;
            }
        if (!found) return fail("unknown loop");
    }

    std::cerr << "playing " << output.source_id().value_or("") << " on " << output.device()
              << " at " << output.rate << " Hz\n";
    transport(&output, std::nullopt, {.play = true, .volume = volume});
    // Sound is rendered on another thread, so this one only has to wait.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    transport(&output, std::nullopt, {.play = false});
    // Leaves the output thread time to run on after the stop before its counters are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Beats times 60 over the tempo gives seconds: 6 beats at a tempo of 120 make 3 s.
    std::cerr << "rendered " << output.shared->beats.load() * 60.0 / output.shared->tempo.load()
              << " s; output peaks: " << output.shared->take_peak(audio::Peak::output_left) << " "
              << output.shared->take_peak(audio::Peak::output_right) << "\n";
    // The output thread keeps its stream; leaving ends the process without
    // waiting for it.
    std::quick_exit(0);
}
