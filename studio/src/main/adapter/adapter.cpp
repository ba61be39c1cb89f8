#include "studio/src/main/adapter/adapter.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "studio/src/main/adapter/header_deadline.h"
#include "studio/src/main/adapter/secret.h"
#include "studio/src/main/facilities/close_handshake.h"
#include "studio/src/main/facilities/facilities.h"
#include "studio/src/main/facilities/queued_dialogs.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// How long an idle event stream waits before it writes a blank line, which
// tells a client that went away from one still listening.
constexpr auto kHeartbeat = 10s;
constexpr auto kStreamPoll = 250ms;

// The events of one open stream, waiting to be written.
struct EventQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::string> lines;
};

// The value of cookie `name` in a Cookie header, or empty.
std::string cookie_value(const std::string& header, std::string_view name) {
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::string_view part(header.data() + at, end - at);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        if (part.size() > name.size() && part.substr(0, name.size()) == name &&
            part[name.size()] == '=')
            return std::string(part.substr(name.size() + 1));
        at = end + 1;
    }
    return {};
}

// Sets the answer's body as it is. A body given with set_content is compressed
// whenever the client accepts it, with Brotli at its slowest setting: on
// loopback that costs far more than it saves (most of a second for the page's
// script), so bodies go out through a provider of known length, which the
// server sends uncompressed.
// `Body` is a byte container (std::string, Bytes), moved into the provider.
template <typename Body>
void send(httplib::Response& res, Body body, const std::string& content_type) {
    // A provider of length 0 is never asked for its body and the answer never ends (an
    // unchanged "gui_frame" answers nothing); an empty body has nothing to compress.
    if (body.empty()) {
        res.set_content(std::string(), content_type);
        return;
    }
    auto shared = std::make_shared<const Body>(std::move(body));
    res.set_content_provider(
        shared->size(), content_type,
        [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(reinterpret_cast<const char*>(shared->data()) + offset,
                              std::min(length, shared->size() - offset));
        });
}

void text(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    send(res, body, "text/plain; charset=utf-8");
}

}  // namespace

struct Adapter::Impl final : FacilityHost {
    Core& core;
    Context context;
    httplib::Server server;
    std::string token = random_token();
    int port = 0;
    std::atomic<bool> stopping{false};
    std::unique_ptr<HeaderDeadline> deadline;
    std::thread thread;
    // No person chooses here: a test queues the answers and reads the requests.
    QueuedDialogs queued_dialogs;
    // The close handshake a test route runs as the window's Quit does.
    std::mutex close_lock;
    std::condition_variable close_answered;
    bool close_ready = false;

    Impl(Core& c, Context ctx) : core(c), context(std::move(ctx)) {}

    Dialogs& dialogs() override { return queued_dialogs; }
    std::string version() const override { return context.version; }
    void start_dragging() override {}

    static void answer(httplib::Response& res, Reply reply) {
        switch (reply.kind) {
            case Reply::Kind::json:
                send(res, std::move(reply.text), "application/json");
                break;
            case Reply::Kind::bytes:
                // The pixels of a frame are megabytes: moved, never copied.
                send(res, std::move(reply.bytes), "application/octet-stream");
                break;
            case Reply::Kind::error:
                text(res, 400, reply.text);
                break;
            case Reply::Kind::not_found:
                text(res, 404, reply.text);
                break;
        }
    }

    static std::optional<Json> json_body(const httplib::Request& req) {
        if (req.body.empty()) return Json::object();
        Json parsed = Json::parse(req.body, nullptr, false);
        if (parsed.is_discarded()) return std::nullopt;
        return parsed;
    }

    void facility(const httplib::Request& req, httplib::Response& res) {
        const std::optional<Json> args = json_body(req);
        if (!args) return text(res, 400, "the arguments are not JSON");
        auto promise = std::make_shared<std::promise<Reply>>();
        std::future<Reply> reply = promise->get_future();
        call_facility(req.matches[1], *args, *this,
                      [promise](Reply r) { promise->set_value(std::move(r)); });
        answer(res, reply.get());
    }

    // The window's Quit: "close-requested" to the page, then the wait for its
    // "close_ready" (at most the close wait). Whether the page answered.
    bool close_as_quit_does() {
        std::unique_lock<std::mutex> guard(close_lock);
        close_ready = false;
        guard.unlock();
        core.emit(kCloseRequested, nullptr);
        guard.lock();
        return close_answered.wait_for(guard, kCloseWait, [this] { return close_ready; });
    }

    // Test routes: the dialogs' answers and requests, a file drop, and the
    // close handshake of Quit (the test then ends the process).
    void test_route(const httplib::Request& req, httplib::Response& res) {
        const std::string route = req.matches[1];
        const std::optional<Json> body = json_body(req);
        if (!body) return text(res, 400, "the body is not JSON");
        if (route == "dialog_answers") {
            queued_dialogs.queue(*body);
            return answer(res, Reply::null());
        }
        if (route == "dialog_requests") return answer(res, Reply::value(queued_dialogs.requests()));
        if (route == "drop") {
            const auto paths = body->find("paths");
            if (paths == body->end() || !paths->is_array())
                return text(res, 400, "a drop is {\"paths\": [...]}");
            std::vector<std::string> list;
            for (const Json& path : *paths)
                if (path.is_string()) list.push_back(path.get<std::string>());
            core.emit(kDropEvent, drop_payload(list));
            return answer(res, Reply::null());
        }
        if (route == "quit") return answer(res, Reply::value(close_as_quit_does()));
        text(res, 404, "no test route " + route);
    }

    // Host and Origin name this adapter: a page of another site, or a name
    // that was rebound to the loopback address, gets nothing.
    bool same_site(const httplib::Request& req) const {
        const std::string suffix = ":" + std::to_string(port);
        const std::string host = req.get_header_value("Host");
        if (host != "127.0.0.1" + suffix && host != "localhost" + suffix) return false;
        if (!req.has_header("Origin")) return true;
        const std::string origin = req.get_header_value("Origin");
        return origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix;
    }

    bool has_cookie(const httplib::Request& req) const {
        return same_secret(cookie_value(req.get_header_value("Cookie"), kSessionCookie), token);
    }

    httplib::Server::HandlerResponse gate(const httplib::Request& req, httplib::Response& res) {
        if (!same_site(req)) {
            text(res, 403, "forbidden");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
            if (!same_secret(req.get_param_value("token"), token)) {
                text(res, 403, "forbidden");
            } else {
                res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + token +
                                                 "; Path=/; HttpOnly; SameSite=Strict");
                res.set_redirect("/", 303);
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!has_cookie(req)) {
            text(res, 403, "forbidden");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void ipc(const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        if (name == kCloseReady) {
            {
                const std::lock_guard<std::mutex> guard(close_lock);
                close_ready = true;
            }
            close_answered.notify_all();
            return answer(res, Reply::null());
        }
        Payload args;
        if (req.get_header_value("Content-Type").rfind("application/octet-stream", 0) == 0) {
            args = Bytes(req.body.begin(), req.body.end());
        } else {
            std::optional<Json> parsed = json_body(req);
            if (!parsed) return text(res, 400, "the arguments are not JSON");
            args = std::move(*parsed);
        }
        auto promise = std::make_shared<std::promise<Reply>>();
        std::future<Reply> reply = promise->get_future();
        const bool parsed = std::holds_alternative<Json>(args);
        core.submit({name, std::move(args),
                     Responder(name, [promise](Reply r) { promise->set_value(std::move(r)); }),
                     parsed ? req.body : std::string()});
        answer(res, reply.get());
    }

    void events(httplib::Response& res) {
        auto queue = std::make_shared<EventQueue>();
        const std::uint64_t id = core.events().attach(
            [queue](const std::string& event, const nlohmann::ordered_json& payload) {
                nlohmann::ordered_json object;
                object["event"] = event;
                object["payload"] = payload;
                std::string line =
                    object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
                line += '\n';
                {
                    const std::lock_guard<std::mutex> guard(queue->lock);
                    queue->lines.push_back(std::move(line));
                }
                queue->ready.notify_one();
            });
        res.set_header("Cache-Control", "no-store");
        auto idle = std::make_shared<std::chrono::steady_clock::duration>();
        res.set_chunked_content_provider(
            "application/x-ndjson",
            [this, queue, idle](std::size_t, httplib::DataSink& sink) {
                std::unique_lock<std::mutex> guard(queue->lock);
                queue->ready.wait_for(guard, kStreamPoll, [&] { return !queue->lines.empty(); });
                if (stopping) return false;
                if (queue->lines.empty()) {
                    *idle += kStreamPoll;
                    if (*idle < kHeartbeat) return true;
                    queue->lines.push_back("\n");
                }
                *idle = {};
                std::deque<std::string> lines;
                lines.swap(queue->lines);
                guard.unlock();
                for (const std::string& line : lines)
                    if (!sink.write(line.data(), line.size())) return false;
                return true;
            },
            [this, id](bool) { core.events().detach(id); });
    }

    void page(const httplib::Request& req, httplib::Response& res) {
        std::optional<PageAnswer> file = context.page(req.path);
        if (!file) return text(res, 404, "not found");
        res.set_header("Cache-Control", "no-cache");
        res.set_header("Content-Security-Policy", context.policy);
        res.set_header("X-Content-Type-Options", "nosniff");
        send(res, std::string(file->body.begin(), file->body.end()), file->content_type);
    }
};

Adapter::Adapter(Core& core, Context context)
    : impl_(std::make_unique<Impl>(core, std::move(context))) {
    Impl& s = *impl_;
    s.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    s.server.set_keep_alive_max_count(1000);
    s.server.set_tcp_nodelay(true);
    s.server.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        s.deadline->head_done(req.remote_port);
        return s.gate(req, res);
    });
    s.server.Post(R"(/ipc/([^/]+))",
                  [&s](const httplib::Request& req, httplib::Response& res) { s.ipc(req, res); });
    s.server.Post(R"(/shell/([^/]+))", [&s](const httplib::Request& req, httplib::Response& res) {
        s.facility(req, res);
    });
    s.server.Post(R"(/test/([^/]+))", [&s](const httplib::Request& req, httplib::Response& res) {
        s.test_route(req, res);
    });
    s.server.Get("/events",
                 [&s](const httplib::Request&, httplib::Response& res) { s.events(res); });
    s.server.Get(".*",
                 [&s](const httplib::Request& req, httplib::Response& res) { s.page(req, res); });
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("the adapter cannot listen on 127.0.0.1");
    // A client that drips its request's head cannot hold a worker past the limit.
    s.deadline = std::make_unique<HeaderDeadline>(s.port, HeaderDeadline::kLimit);
    s.server.set_post_routing_handler([&s](const httplib::Request& req, httplib::Response&) {
        if (req.path != "/events") s.deadline->answered(req.remote_port);
    });
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
}

Adapter::~Adapter() {
    impl_->stopping = true;
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int Adapter::port() const { return impl_->port; }
const std::string& Adapter::token() const { return impl_->token; }
std::string Adapter::url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

}  // namespace orvane_studio
