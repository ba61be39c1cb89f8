// The loopback adapter: the command core and the page over HTTP on
// 127.0.0.1, for tests that drive the studio from a browser. Never part of a
// packaged studio.
//
// Access needs the per-launch token: GET /?token=T sets an HttpOnly,
// SameSite=Strict cookie and redirects to "/". Every other request needs that
// cookie, a Host of 127.0.0.1:<port> or localhost:<port> and no Origin but
// those two; anything else is answered 403.
//   GET /<file>          the page's files, decompressed
//   POST /ipc/<command>  JSON arguments (an empty body is {}), or raw bytes as
//                        application/octet-stream. 200 with JSON or bytes; a
//                        rejection is 400 text/plain; an unknown name 404.
//   GET /events          the events, one JSON line {"event","payload"} each
//   POST /shell/<name>   the shell's facilities (dialogs, version, dragging);
//                        any other name 404. Dialogs answer from a queue:
//   POST /test/dialog_answers  appends answers (a JSON value or a list)
//   POST /test/dialog_requests every dialog request so far, as a list
//   POST /test/drop            {"paths": [...]}: a file drop reaches the page
// Page files carry the context's content security policy.
#pragma once

#include <memory>
#include <string>

#include "studio/src/main/context/context.h"
#include "studio/src/main/core/dispatcher.h"

namespace orvane_studio {

class Adapter {
public:
    // Binds a free port on 127.0.0.1 and starts serving `core` and the page of
    // `context`. Throws with the reason when it cannot bind.
    Adapter(Core& core, Context context);
    // Stops serving: open event streams end, the server thread is joined.
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    int port() const;
    const std::string& token() const;
    // "http://127.0.0.1:<port>/?token=<token>": opens the page with access.
    std::string url() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The name of the cookie that carries the token.
inline constexpr const char* kSessionCookie = "orvane_session";

}  // namespace orvane_studio
