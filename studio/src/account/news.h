// The news feed: the service's JSON for a language, passed through unread.
// No sign-in is needed and no token is sent.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "studio/src/account/client.h"
#include "studio/src/library/result.h"

namespace orvane_studio::account {

// The first two ASCII letters of `lang`, case kept, everything else skipped:
// "pt-BR" gives "pt", "1de" "de", a text without letters "".
std::string news_language(std::string_view lang);

// GET /v1/news?lang=...: the answer's JSON (null when a 200 body is not
// JSON), or "offline", the answer's "error" text, or "server".
library::Result<nlohmann::json> news(const std::string& lang, const CallSetup& setup = {});

}  // namespace orvane_studio::account
