// orvane-clap-host: loads a CLAP plug-in file as a host does and reports what
// it offers: descriptor, ports, parameters with their texts, one second of
// audio (noise into an effect, a chord into an instrument) and the saved state.
// With --gui it then opens the editor in a window of its own on $DISPLAY and
// runs the host's event loop for that many seconds.
//
//   orvane-clap-host <plug-in .clap> [--watch SECONDS | --gui SECONDS]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "engine/project/utf8_arguments.h"
#include "plugin/testing/clap_test_host.h"
#ifndef _WIN32
// Xlib's macros stay out of the headers above.
#include <X11/Xlib.h>
#endif

using namespace orvane::plugin;
using namespace orvane::plugin::testing;

namespace {

// Opens the editor in a top-level window of this host and runs the event
// loop for `seconds`.
#ifdef _WIN32
int showEditor(TestHost&, double) {
    std::cerr << "orvane-clap-host: --gui opens an X11 window and is not available on Windows\n";
    return 1;
}
#else
int showEditor(TestHost& host, double seconds) {
    const auto* gui = host.extension<ClapPluginGui>(clap_id::kGui);
    Display* display = XOpenDisplay(nullptr);
    if (!gui || !display) {
        std::cerr << "orvane-clap-host: " << (gui ? "no X display" : "no GUI extension") << "\n";
        return 1;
    }
    const ClapPlugin* plugin = host.plugin();
    std::uint32_t width = 0, height = 0;
    if (!gui->create(plugin, clap_id::kWindowX11, false) ||
        !gui->getSize(plugin, &width, &height)) {
        std::cerr << "orvane-clap-host: the editor cannot be created\n";
        XCloseDisplay(display);
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XStoreName(display, window, host.descriptor()->name);
    XMapWindow(display, window);
    XSync(display, False);
    ClapWindow parent{};
    parent.api = clap_id::kWindowX11;
    parent.x11 = window;
    const bool attached = gui->setParent(plugin, &parent) && gui->show(plugin);
    std::cout << "editor " << width << " x " << height << (attached ? "" : " (not attached)")
              << "\n";
    if (attached) host.runLoop(static_cast<int>(seconds * 1000));
    gui->destroy(plugin);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return attached ? 0 : 1;
}
#endif

int run(const std::vector<std::string>& args) {
    // --watch SECONDS: afterwards keep the plug-in running as a DAW does
    // (timers every 30 ms, a block per tick, restarts when it asks for one)
    // and print the parameters whenever the host is told to rescan them.
    // --gui SECONDS: afterwards open the editor in a window.
    const std::size_t argc = args.size();
    double watchSeconds = 0;
    const bool withGui = argc == 4 && args[2] == "--gui";
    if (argc == 4 && args[2] == "--watch") watchSeconds = std::atof(args[3].c_str());
    if (argc != 2 && !(argc == 4 && watchSeconds > 0) && !withGui) {
        std::cerr << "usage: orvane-clap-host <plug-in .clap> [--watch SECONDS | --gui SECONDS]\n";
        return 2;
    }
    TestHost host;
    if (!host.load(args[1])) {
        std::cerr << "orvane-clap-host: " << host.error() << "\n";
        return 1;
    }
    const ClapPluginDescriptor* d = host.descriptor();
    std::cout << d->name << " " << d->version << " by " << d->vendor << " (" << d->id << ")\n";
    std::cout << "features:";
    for (const std::string& f : host.features()) std::cout << " " << f;
    std::cout << "\n";
    if (!host.createPlugin()) {
        std::cerr << "orvane-clap-host: " << host.error() << "\n";
        return 1;
    }
    const auto* ports = host.extension<ClapPluginAudioPorts>(clap_id::kAudioPorts);
    const auto* latency = host.extension<ClapPluginLatency>(clap_id::kLatency);
    const bool instrument = host.extension<void>(clap_id::kNotePorts) != nullptr;
    const std::uint32_t inputs = ports->count(host.plugin(), true);
    std::cout << "audio inputs " << inputs << ", outputs " << ports->count(host.plugin(), false)
              << (instrument ? ", note input" : "") << "\n";

    const auto* params = host.extension<ClapPluginParams>(clap_id::kParams);
    auto printParameters = [&] {
        std::cout << "parameters:\n";
        for (std::uint32_t i = 0; i < params->count(host.plugin()); ++i) {
            ClapParamInfo info{};
            params->getInfo(host.plugin(), i, &info);
            double value = 0;
            params->getValue(host.plugin(), info.id, &value);
            char text[64] = "";
            params->valueToText(host.plugin(), info.id, value, text, sizeof text);
            std::printf("  %-24s %g .. %g  now %s\n", info.name, info.minValue, info.maxValue,
                        text);
        }
        std::cout.flush();
    };
    printParameters();

    if (!host.activate(48000)) {
        std::cerr << "orvane-clap-host: activate failed\n";
        return 1;
    }
    std::cout << "latency " << latency->get(host.plugin()) << " samples\n";
    double peak = 0, energy = 0;
    std::uint32_t seed = 1;
    for (int b = 0; b < 48000 / 480; ++b) {
        TestHost::Block block = TestHost::noiseBlock(480, inputs, seed);
        InputEvents events;
        if (instrument && b == 0)
            for (std::int16_t key : {60, 64, 67}) events.add(noteEvent(kClapNoteOn, 0, key, 0.8));
        if (instrument && b == 60)
            for (std::int16_t key : {60, 64, 67}) events.add(noteEvent(kClapNoteOff, 0, key, 0));
        block.events = &events;
        host.process(block);
        for (const auto& channel : block.outputs[0])
            for (float v : channel) {
                peak = std::max(peak, static_cast<double>(std::fabs(v)));
                energy += static_cast<double>(v) * v;
            }
    }
    std::printf("one second processed: peak %.3f, rms %.4f\n", peak, std::sqrt(energy / 96000.0));
    std::string state;
    host.saveState(state);
    std::cout << "state: " << state << "\n";

    if (watchSeconds > 0) {
        std::cout << "watching for " << watchSeconds << " s\n" << std::flush;
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<long>(watchSeconds * 1000));
        OutputEvents out;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            host.clearCalls();
            host.fireTimers();
            host.serveFds();
            TestHost::Block block;
            block.frames = 480;
            block.outputs = {{{}, {}}};
            for (std::uint32_t k = 0; k < inputs; ++k)
                block.inputs.push_back({std::vector<float>(480), std::vector<float>(480)});
            block.out = &out;
            host.process(block);
            for (std::size_t i = 0; i < out.size(); ++i)
                if (out.header(i).type == kClapParamValue)
                    std::printf("edit from the plug-in: parameter %u = %g\n",
                                out.as<ClapEventParamValue>(i).paramId,
                                out.as<ClapEventParamValue>(i).value);
            // Seen at once by whoever reads the output, also through a file.
            if (out.size() > 0) std::fflush(stdout);
            out.clear();
            if (host.count("request_restart")) {
                std::cout << "the plug-in asks for a restart\n";
                host.deactivate();
                host.activate(48000);
            }
            if (host.count("rescan 8")) printParameters();
        }
    }
    return withGui ? showEditor(host, std::atof(args[3].c_str())) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(orvane::utf8Arguments(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << "orvane-clap-host: " << e.what() << "\n";
        return 1;
    }
}
