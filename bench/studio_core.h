// A studio for benchmarks: the application state and command core on the
// scripted audio output with one device "Speakers", its user folders in a
// scratch folder; plug-ins of a product connect to its link.
#pragma once

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "bench/scratch_folder.h"
#include "studio/src/audio/fake_backend.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/main/startup/startup.h"
#include "studio/src/main/state/app_state.h"

namespace orvane::bench {

struct StudioCore {
    ScratchFolder folder;
    orvane_studio::StudioState made;
    std::unique_ptr<orvane_studio::Core> core;

    StudioCore() {
        using namespace orvane_studio;
        ::setenv("HOME", folder.path.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder.path + "/data").c_str(), 1);
        auto backend = std::make_shared<audio::FakeBackend>();
        audio::FakeBackend::DeviceSpec speakers;
        speakers.name = "Speakers";
        backend->set_devices({speakers}, 0);
        made = start_state(backend);
        core =
            std::make_unique<Core>(command_table(offline_services(made.pending)), made.state.get());
    }

    // Runs a sync command in place and answers its reply.
    orvane_studio::Reply call(const std::string& name, const nlohmann::json& args) {
        using namespace orvane_studio;
        Reply reply;
        Call c{name, args, Responder(name, [&reply](Reply r) { reply = std::move(r); })};
        core->invoke_handler(c);
        return reply;
    }

    // Connects `count` plug-ins of `product` and waits until the link lists
    // them; answers their sockets (none when the link has no socket).
    std::vector<int> connect_plugins(const std::string& product, int count) {
        std::vector<int> plugins;
        const auto path = orvane_studio::remote::Remote::socket_path();
        const std::string hello = "hello " + product + "\n";
        for (int i = 0; i < count && path; ++i) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path->c_str());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
                plugins.push_back(fd);
            }
        }
        for (int i = 0; i < 400 && made.state->remote->lock_clients().clients.size() <
                                       static_cast<std::size_t>(count);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return plugins;
    }
};

}  // namespace orvane::bench
