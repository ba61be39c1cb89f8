/*
 * Fetches the feed with a single request that carries no bearer, and gives back either the JSON or
 * an error text.
 */
#include "studio/src/account/news.h"

#include "studio/src/account/status.h"

namespace orvane_studio::account {

std::string news_language(std::string_view lang) {
    std::string letters;
    for (const char c : lang) {
        if (letters.size() == 2) break;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters += c;
    }
    return letters;
}

library::Result<nlohmann::json> news(const std::string& lang, const CallSetup& setup) {
    using Result = library::Result<nlohmann::json>;
    // The language is down to at most two letters here, so it needs no percent-encoding in the
    // query: "a&b=1" is sent as "ab".
    auto reply = request_within("GET", "/v1/news?lang=" + news_language(lang), std::nullopt,
                                std::nullopt, account_timeout, setup);
    if (!reply) return Result::failed("offline");
    if (reply->status == 200) return std::move(reply->body);
    return Result::failed(service_error(reply->body));
}

}  // namespace orvane_studio::account
