/*
 * Carries out the three steps of signing in: check an address, start by having a code sent, and
 * verify the code. Each step builds a JSON body, posts it and maps the reply by its HTTP status,
 * with no reply read as offline. Members of an answer are read through helpers that replace a
 * missing or wrongly typed value with a default, so an odd answer does not throw. Only the last
 * step changes stored state: it puts the token in the keychain and then asks for the account with
 * it.
 */
#include "studio/src/account/signin.h"

#include "studio/src/text/white_space.h"

namespace orvane_studio::account {
namespace {

using Json = nlohmann::json;

template <typename T>
using Result = library::Result<T>;

std::optional<Reply> post(const std::string& path, const Json& body, const CallSetup& setup) {
    return request_within("POST", path, body, std::nullopt, account_timeout, setup);
}

// A member of the answer when it has the wanted type, else the default.
std::string text_of(const Json& object, const char* key, std::string otherwise = {}) {
    if (!object.is_object()) return otherwise;
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : otherwise;
}

// A member of another type counts as missing: the text "true" gives the default, not true.
bool flag_of(const Json& object, const char* key, bool otherwise) {
    if (!object.is_object()) return otherwise;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

std::optional<std::string> optional_text(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The 400 error when it is one of `known`, else `otherwise`.
std::string refusal(const Json& body, std::initializer_list<const char*> known,
                    const char* otherwise) {
    // An absent error compares unequal to each code, so it takes the fallback just as an unlisted
    // one does; a code the caller did not list is not passed on.
    const auto error = optional_text(body, "error");
    for (const char* code : known)
        if (error == code) return *error;
    return otherwise;
}

}  // namespace

nlohmann::ordered_json to_json(const Check& check) {
    nlohmann::ordered_json out;
    // An absent value is written as null rather than left out, so the object has the same members
    // each time.
    out["error"] = check.error ? nlohmann::ordered_json(*check.error) : nullptr;
    out["suggestion"] = check.suggestion ? nlohmann::ordered_json(*check.suggestion) : nullptr;
    out["exists"] = check.exists;
    out["termsNeeded"] = check.terms_needed;
    out["termsChanged"] = check.terms_changed;
    out["termsVersion"] = check.terms_version;
    out["termsUrl"] = check.terms_url;
    out["privacyUrl"] = check.privacy_url;
    return out;
}

bool usable_token(const std::string& token) {
    if (token.empty()) return false;
    // Bytes from 0x80 up are refused whether char is signed or not: they are negative in one case
    // and above 0x7E in the other.
    for (const char c : token)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

Result<Check> check(const std::string& email, const CallSetup& setup) {
    const auto reply = post("/v1/auth/check", Json{{"email", email}}, setup);
    if (!reply) return Result<Check>::failed("offline");
    const Json& body = reply->body;
    if (reply->status == 200) {
        // The library's value() throws on anything but an object, hence the test first; without
        // terms the three texts below stay empty.
        const Json terms = body.is_object() ? body.value("terms", Json()) : Json();
        // A missing "termsNeeded" reads as true, so an incomplete answer leads to asking for the
        // terms rather than skipping them.
        return Check{.error = std::nullopt,
                     .suggestion = optional_text(body, "suggestion"),
                     .exists = flag_of(body, "exists", false),
                     .terms_needed = flag_of(body, "termsNeeded", true),
                     .terms_changed = flag_of(body, "termsChanged", false),
                     .terms_version = text_of(terms, "version"),
                     .terms_url = text_of(terms, "url"),
                     .privacy_url = text_of(terms, "privacy")};
    }
    // A refused address is a successful call with an error inside, so that the suggestion can
    // travel with it; the terms flag is cleared because its default is true.
    if (reply->status == 400)
        return Check{.error = refusal(body, {"disposable", "bad_domain"}, "bad_email"),
                     .suggestion = optional_text(body, "suggestion"),
                     .exists = false,
                     .terms_needed = false,
                     .terms_changed = false};
    if (reply->status == 429) return Result<Check>::failed("slow_down");
    return Result<Check>::failed(service_error(body));
}

library::Failure start(const std::string& email, const std::string& lang,
                       const std::optional<Signup>& signup, const CallSetup& setup) {
    Json body{{"email", email}, {"lang", lang}};
    if (signup) {
        // Trimmed before the cut, so that white space in front uses up none of the limit: three
        // spaces and an 80-character name keep the whole name.
        body["name"] = std::string(
            text::first_code_points(text::trim_white_space(signup->name), signup_name_limit));
        body["terms"] = signup->terms;
        body["newsletter"] = signup->newsletter;
    }
    const auto reply = post("/v1/auth/start", body, setup);
    if (!reply) return "offline";
    if (reply->status == 204) return std::nullopt;
    if (reply->status == 400)
        return refusal(reply->body, {"terms_required", "bad_domain", "disposable"}, "bad_email");
    if (reply->status == 429) return "slow_down";
    return service_error(reply->body);
}

Result<Status> verify(const std::string& email, const std::string& code, const CallSetup& setup) {
    const Json body{{"email", email}, {"code", std::string(text::trim_white_space(code))}};
    const auto reply = post("/v1/auth/verify", body, setup);
    if (!reply) return Result<Status>::failed("offline");
    if (reply->status == 200) {
        const auto token = optional_text(reply->body, "token");
        // Checked before the keychain is touched, so an unusable token leaves the stored one as it
        // was.
        if (!token || !usable_token(*token)) return Result<Status>::failed("server");
        if (!Keychain(setup)->set(*token)) return Result<Status>::failed("keychain");
        // Reads back the token just stored. If this second request gets no answer the sign-in
        // still stands, as signed in and offline; a 401 here gives a signed-out state, not a
        // failure.
        return status(false, setup);
    }
    if (reply->status == 400)
        return Result<Status>::failed(
            refusal(reply->body, {"terms_required", "code_expired"}, "wrong_code"));
    return Result<Status>::failed(service_error(reply->body));
}

}  // namespace orvane_studio::account
