// A stand-in for the font service on 127.0.0.1: answers the metadata, the
// style sheets and the font files the test gives it, logs every request, and
// can answer slowly or with an error status.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane_studio::fonts::testing {

struct LoggedRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::multimap<std::string, std::string> headers;
};

// The server answers on threads of its own while the test changes answers and reads the log, so
// lock_ guards the state they share. The handlers capture this, so the object must stay where it
// was built.
class FontStandIn {
public:
    FontStandIn() {
        // Runs before a route is chosen, so requests that end in 404 are logged too. Returning
        // Unhandled lets the matching handler answer.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            {
                // The lock is released before the sleep. Held longer, it would block log() and the
                // setters during a slow answer, and delay() would lock the same non-recursive
                // mutex twice.
                const std::lock_guard<std::mutex> guard(lock_);
                log_.push_back({req.method, req.target, {req.headers.begin(), req.headers.end()}});
            }
            std::this_thread::sleep_for(delay());
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_.Get("/metadata/fonts", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, metadata_);
        });
        server_.Get("/css2",
                    [this](const httplib::Request&, httplib::Response& res) { answer(res, css_); });
        server_.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::lock_guard<std::mutex> guard(lock_);
            const auto found = files_.find(req.matches[1]);
            if (found == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "font/ttf");
        });
        // Binding comes before the thread starts, so the port picked by the system is known and
        // base() is valid once the constructor returns. The wait below makes sure that the server
        // is running before a test connects or the destructor stops it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FontStandIn() {
        // stop() makes the listening call return; without it join() would wait forever.
        server_.stop();
        thread_.join();
    }
    FontStandIn(const FontStandIn&) = delete;
    FontStandIn& operator=(const FontStandIn&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // What the endpoints answer: a body and a status.
    struct Answer {
        std::string body;
        int status = 200;
    };
    void set_metadata(Answer a) { set(metadata_, std::move(a)); }
    // "{files}" in the body stands for this server's "/files" address.
    void set_css(Answer a) { set(css_, std::move(a)); }
    void set_file(const std::string& name, std::string bytes) {
        const std::lock_guard<std::mutex> guard(lock_);
        files_[name] = std::move(bytes);
    }
    // Affects requests that have not yet read the delay; one already sleeping keeps its old value.
    void set_delay(std::chrono::milliseconds d) {
        const std::lock_guard<std::mutex> guard(lock_);
        delay_ = d;
    }

    std::vector<LoggedRequest> log() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return log_;
    }
    // Counts a copy of the log, because log() does the locking.
    std::size_t requests() const { return log().size(); }

private:
    void set(Answer& slot, Answer a) {
        const std::lock_guard<std::mutex> guard(lock_);
        slot = std::move(a);
    }
    std::chrono::milliseconds delay() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return delay_;
    }
    // The slot comes by reference and is copied only under the lock, so a set() at the same moment
    // cannot change it halfway.
    void answer(httplib::Response& res, const Answer& slot) {
        const std::lock_guard<std::mutex> guard(lock_);
        std::string body = slot.body;
        // Each pass replaces one seven-character placeholder. The loop ends because the inserted
        // address contains none itself.
        for (std::size_t at; (at = body.find("{files}")) != std::string::npos;)
            body.replace(at, 7, base() + "/files");
        res.status = slot.status;
        res.set_content(body, "text/plain");
    }

    httplib::Server server_;
    // Mutable so that the const readers log() and delay() can lock it.
    mutable std::mutex lock_;
    std::vector<LoggedRequest> log_;
    Answer metadata_;
    Answer css_;
    std::map<std::string, std::string> files_;
    std::chrono::milliseconds delay_{0};
    // Written once, before the server thread starts, so base() reads it without the lock.
    int port_ = 0;
    std::thread thread_;
};

}  // namespace orvane_studio::fonts::testing
