#include "studio/src/main/startup/startup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <thread>

#include "studio/src/audio/audio.h"
#include "studio/src/audio/inputs.h"
#include "studio/src/audio/rtaudio_backend.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/commands/updates.h"
#include "studio/src/main/startup/start_trace.h"

namespace orvane_studio {
namespace {

struct ContextJob {
    const std::function<Context()>* build;
    std::variant<Context, std::string> result = std::string("the context was not built");
};

void* build_context(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    try {
        job->result = (*job->build)();
    } catch (const std::exception& e) {
        job->result = std::string(e.what());
    } catch (...) {
        job->result = std::string("unknown failure");
    }
    return nullptr;
}

[[noreturn]] void stop(const std::string& message, int status) {
    std::cerr << message << std::endl;
    std::fflush(nullptr);
    _exit(status);
}

// The arguments this process was started with.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
    return arguments;
}

}  // namespace

updater::Settings updater_settings() {
    const UpdaterSettings configured = main::updater_settings();
    updater::Settings settings;
    if (!configured.endpoint.empty()) settings.endpoints = {configured.endpoint};
    settings.public_key = configured.public_key;
    settings.version = ORVANE_STUDIO_VERSION;
    // Read now: once an install has swapped the folder, the link names the
    // removed file.
    std::error_code error;
    settings.executable = std::filesystem::read_symlink("/proc/self/exe", error);
    settings.arguments = own_arguments();
    return settings;
}

std::variant<Context, std::string> context_on_own_stack(const std::function<Context()>& build) {
    ContextJob job{&build};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int error = pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    if (error == 0) error = pthread_create(&thread, &attr, build_context, &job);
    pthread_attr_destroy(&attr);
    if (error != 0) throw std::system_error(error, std::generic_category());
    pthread_join(thread, nullptr);
    return std::move(job.result);
}

StudioState new_state() {
    // The updater with its settings and the pending update, made before the
    // application state, whose parts start empty.
    StudioState made{std::make_shared<updater::Pending>(), nullptr,
                     std::make_shared<const updater::Settings>(updater_settings())};
    made.state = std::make_unique<AppState>();
    return made;
}

void start_services(AppState& state, std::shared_ptr<audio::Backend> backend) {
    // Audio, and MIDI when audio runs.
    if (!backend) backend = std::make_shared<audio::RtAudioBackend>();
    auto started = audio::Audio::start_with(backend);
    state.audio_backend = backend;
    if (auto* audio = std::get_if<std::unique_ptr<audio::Audio>>(&started)) {
        if (!(*audio)->loops.empty()) (*audio)->set_source((*audio)->loops.front());
        audio::start_midi(**audio);
        state.engine.audio = std::move(*audio);
    } else {
        state.engine.audio_error = std::get<audio::Error>(started).text;
    }
    start_mark("audio started");

    // The plug-in link.
    state.remote = remote::Remote::start();
    start_mark("link started");
}

StudioState start_state(std::shared_ptr<audio::Backend> backend) {
    StudioState made = new_state();
    start_services(*made.state, std::move(backend));
    return made;
}

void run_studio(Shell& shell, Startup startup) {
    start_mark("start");
    StudioState made = new_state();
    if (!startup.update_key.empty()) {
        updater::Settings settings = *made.updater;
        settings.public_key = startup.update_key;
        made.updater = std::make_shared<const updater::Settings>(std::move(settings));
    }

    // The state registered with the command core, which dispatches every call.
    auto app = std::make_shared<AppServices>();
    app->install_menu = [&shell](const std::string& lang) { return shell.install_menu(lang); };
    auto online = with_updates(startup.online(made.pending), made.updater, made.pending);
    auto core = std::make_unique<Core>(command_table(online, app), made.state.get());

    // Audio, MIDI and the plug-in link start on a thread of their own while
    // the context is built and the shell starts what it can (the window's
    // page loads meanwhile); the application is built once they are up.
    std::thread services(
        [&made, backend = startup.audio_backend] { start_services(*made.state, backend); });

    // The context on a thread with a large stack, then the application and its loop.
    std::variant<Context, std::string> context;
    try {
        context = context_on_own_stack(startup.inner);
    } catch (const std::system_error&) {
        stop("unable to create thread with 8MiB stack", 1);
    }
    start_mark("context built");
    if (auto* failure = std::get_if<std::string>(&context))
        stop("the generated context failed during creation: " + *failure, kContextFailed);
    if (auto error = shell.start(std::get<Context>(context), *core))
        stop("error while running Orvane Studio: " + *error, 1);
    services.join();
    start_mark("state ready");
    if (auto error = shell.build(std::move(std::get<Context>(context)), *core))
        stop("error while running Orvane Studio: " + *error, 1);
    start_mark("shell built");
    shell.run(*core);

    // The audio, MIDI and link threads still use the state and the core: end
    // here without running a destructor.
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace orvane_studio
