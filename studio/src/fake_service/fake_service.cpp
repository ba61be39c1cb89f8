// orvane-fake-service: a stand-in for the studio's online service, used by the
// tests only. It listens on 127.0.0.1 at a free port and prints that port as
// its first line. Tests script its replies per method and path and read what
// it received:
//   POST /_fake/script  {"method", "path", "replies": [reply...], "default": reply}
//   GET  /_fake/log     [{"method", "target", "authorization", "content_type",
//                         "accept", "size", "sha256", "body" (up to 64 KiB)}...]
// A reply: {"status", "headers": {name: value}, "body" text, "body_file"
// path or "body_pieces" [[text, times]...] (each text repeated, in order),
// "delay_ms", "chunked" (pieces of "chunk_bytes", 4096 by default, each after
// "chunk_delay_ms"), "drop"}. Unscripted requests get the service's
// own answers (service_state.h, and the Mac build service of build_service.h,
// set up by POST /_fake/mac), and 404 where it has none.
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "plugin/testing/file_text.h"
#include "studio/src/account/sha256.h"
#include "studio/src/fake_service/build_service.h"
#include "studio/src/fake_service/service_state.h"

namespace {

using nlohmann::json;

constexpr std::size_t logged_body_limit = 64 * 1024;

struct Script {
    std::deque<json> queue;
    json fallback;
};

class Service {
public:
    void script(const json& request) {
        std::lock_guard lock(mutex_);
        Script& script = scripts_[key(request.value("method", ""), request.value("path", ""))];
        for (const json& reply : request.value("replies", json::array()))
            script.queue.push_back(reply);
        if (request.contains("default")) script.fallback = request["default"];
    }

    // The next scripted reply for the request, taken off its queue; null
    // when nothing is scripted for it.
    json next(const std::string& method, const std::string& path) {
        std::lock_guard lock(mutex_);
        auto found = scripts_.find(key(method, path));
        if (found == scripts_.end()) return nullptr;
        if (!found->second.queue.empty()) {
            json reply = found->second.queue.front();
            found->second.queue.pop_front();
            return reply;
        }
        return found->second.fallback;
    }

    // Whether the next reply is a drop, without taking it.
    bool drops_next(const std::string& method, const std::string& path) {
        std::lock_guard lock(mutex_);
        auto found = scripts_.find(key(method, path));
        if (found == scripts_.end()) return false;
        const json& reply =
            found->second.queue.empty() ? found->second.fallback : found->second.queue.front();
        return reply.is_object() && reply.value("drop", false);
    }

    void record(const httplib::Request& request) {
        json entry{{"method", request.method},
                   {"target", request.target},
                   {"authorization", nullptr},
                   {"content_type", nullptr},
                   {"accept", nullptr},
                   {"size", request.body.size()},
                   {"sha256", orvane_studio::account::sha256_hex(request.body)}};
        if (request.has_header("Authorization"))
            entry["authorization"] = request.get_header_value("Authorization");
        if (request.has_header("Accept")) entry["accept"] = request.get_header_value("Accept");
        if (request.has_header("Content-Type"))
            entry["content_type"] = request.get_header_value("Content-Type");
        if (request.body.size() <= logged_body_limit) entry["body"] = request.body;
        std::lock_guard lock(mutex_);
        log_.push_back(std::move(entry));
    }

    json log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    static std::string key(const std::string& method, const std::string& path) {
        return method + " " + path;
    }

    std::mutex mutex_;
    std::map<std::string, Script> scripts_;
    json log_ = json::array();
};

// Shuts down the accepted connection whose peer is `port` on loopback: the
// client sees the connection end without an answer.
void drop_connection(int port) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2) continue;
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
        if (peer.ss_family == AF_INET &&
            ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port) == port)
            shutdown(fd, SHUT_RDWR);
    }
    closedir(dir);
}

void answer(const json& reply, const httplib::Request& request, httplib::Response& response) {
    if (const int delay = reply.value("delay_ms", 0); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (reply.value("drop", false)) {
        drop_connection(request.remote_port);
        return;
    }
    response.status = reply.value("status", 200);
    const json headers = reply.value("headers", json::object());
    for (const auto& [name, value] : headers.items())
        response.set_header(name, value.get<std::string>());
    std::string body =
        reply.contains("body_file")
            ? orvane::plugin::testing::readText(reply["body_file"].get<std::string>())
            : reply.value("body", std::string{});
    for (const json& piece : reply.value("body_pieces", json::array()))
        for (std::size_t i = 0, times = piece.at(1).get<std::size_t>(); i < times; ++i)
            body += piece.at(0).get<std::string>();
    const std::string type = reply.value("content_type", std::string("application/json"));
    if (reply.value("chunked", false)) {
        auto shared = std::make_shared<std::string>(std::move(body));
        const std::size_t chunk = std::max<std::size_t>(1, reply.value("chunk_bytes", 4096));
        const int pause = reply.value("chunk_delay_ms", 0);
        response.set_chunked_content_provider(
            type, [shared, chunk, pause](std::size_t offset, httplib::DataSink& sink) {
                if (offset < shared->size()) {
                    if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                    const std::size_t piece = std::min(chunk, shared->size() - offset);
                    sink.write(shared->data() + offset, piece);
                } else {
                    sink.done();
                }
                return true;
            });
    } else {
        response.set_content(body, type);
    }
}

}  // namespace

int main() {
    Service service;
    httplib::Server server;

    server.Post("/_fake/script", [&](const httplib::Request& request, httplib::Response& response) {
        const json script = json::parse(request.body, nullptr, false);
        if (script.is_discarded() || !script.is_object()) {
            response.status = 400;
            return;
        }
        service.script(script);
        response.set_content("{}", "application/json");
    });
    server.Get("/_fake/log", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(service.log().dump(-1, ' ', false, json::error_handler_t::replace),
                             "application/json");
    });

    // An upload announces its body with "Expect: 100-continue": a drop must
    // happen before the 100 goes out, or curl reports that 100.
    server.set_expect_100_continue_handler(
        [&](const httplib::Request& request, httplib::Response& response) {
            if (!service.drops_next(request.method, request.path)) return 100;
            service.record(request);
            const json reply = service.next(request.method, request.path);
            answer(reply.is_null() ? json{{"status", 404}} : reply, request, response);
            return 417;
        });

    orvane_studio::fake_service::ServiceState state;
    const auto posted = [](const httplib::Request& request) {
        return json::parse(request.body, nullptr, false);
    };
    server.Post("/_fake/token", [&](const httplib::Request& request, httplib::Response& response) {
        state.add_token(posted(request));
        response.set_content("{}", "application/json");
    });
    orvane_studio::fake_service::BuildService build;
    server.Post("/_fake/mac", [&](const httplib::Request& request, httplib::Response& response) {
        build.configure(posted(request));
        response.set_content("{}", "application/json");
    });
    server.Post("/_fake/packs", [&](const httplib::Request& request, httplib::Response& response) {
        response.set_content(state.serve_packs(posted(request)).dump(), "application/json");
    });

    const auto handler = [&](const httplib::Request& request, httplib::Response& response) {
        service.record(request);
        const json reply = service.next(request.method, request.path);
        if (!reply.is_null()) return answer(reply, request, response);
        if (build.answer(request, response, state.signed_in(request))) return;
        if (!state.answer(request, response)) answer(json{{"status", 404}}, request, response);
    };
    for (const char* pattern : {"/v1/.*", "/.*"}) {
        server.Get(pattern, handler);
        server.Post(pattern, handler);
        server.Put(pattern, handler);
        server.Patch(pattern, handler);
        server.Delete(pattern, handler);
    }

    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    std::cout << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
