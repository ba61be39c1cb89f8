// The account, sign-in and news commands against the fake service, with the
// token in memory: what the page receives and what the service is sent.
#include <gtest/gtest.h>

#include "engine/packs/packs.h"
#include "engine/testing/allocation_counter.h"
#include "studio/src/account/secret_store.h"
#include "studio/src/main/tests/online_studio.h"

namespace orvane_studio {
namespace {

using nlohmann::json;
using testing::OnlineStudio;
using testing::signed_out_text;

// Fixture that joins an in-memory token store to a studio wired to the fake service. Tests script
// an answer, run a command by name, then compare the reply text and the logged requests. Replies
// are compared as text, not as parsed JSON, so key order and nulls count too.
class OnlineCommands : public ::testing::Test {
protected:
    // Signed in as the service knows the user.
    void sign_in() {
        // The token has to be in both places: the store makes the studio treat itself as signed
        // in, and the service has to recognise the token to answer with the email.
        secrets_.set("tok-known");
        studio_.service.service().add_token("tok-known", "ann@example.com");
    }
    void script(const std::string& method, const std::string& path, const json& reply) {
        // The fake takes a list of answers, so the single one is wrapped. Calling json::array
        // makes the list explicit instead of leaving it to the brace rules of the library.
        studio_.service.service().script(method, path, json::array({reply}));
    }
    Reply call(const std::string& name, const std::string& args = "{}") {
        return studio_.call(name, args);
    }

    // Declared before studio_, which is given its address: members are built in this order and
    // destroyed in reverse, so the store outlives the studio that uses it.
    account::MemorySecretStore secrets_;
    OnlineStudio studio_{&secrets_};
};

// Asking for a refresh makes no difference when there is no token: both calls give the signed-out
// text, and the request log, read after both, stays empty.
TEST_F(OnlineCommands, NoTokenIsSignedOutWithoutAskingAnything) {
    for (const char* args : {R"({"refresh":false})", R"({"refresh":true})"}) {
        const Reply reply = call("account_status", args);
        EXPECT_EQ(reply.kind, Reply::Kind::json);
        EXPECT_EQ(reply.text, signed_out_text);
    }
    EXPECT_TRUE(studio_.requests().empty()) << "no request and no pack step";
}

TEST_F(OnlineCommands, StatusAnswersTheServiceEmailInTheKeyOrderThePageReads) {
    sign_in();
    EXPECT_EQ(call("account_status", R"({"refresh":true})").text,
              R"({"signedIn":true,"email":"ann@example.com","offline":false,"packsError":null})");
    // A null email from the service is passed on as null and does not end the sign-in. The
    // scripted answer shows up although refresh is false, so that flag does not stop the studio
    // from asking the service.
    script("GET", "/v1/account", {{"status", 200}, {"body", R"({"email":null})"}});
    EXPECT_EQ(call("account_status", R"({"refresh":false})").text,
              R"({"signedIn":true,"email":null,"offline":false,"packsError":null})");
}

// One row: the scripted service answer and the reply the page must get for it. The first field
// also becomes the test's name, so it may hold only letters, digits and underscores.
struct CheckCase {
    const char* why;
    json reply;
    Reply::Kind kind;
    std::string text;
};

class CheckAnswers : public OnlineCommands, public ::testing::WithParamInterface<CheckCase> {};

// The email goes out with its leading blank and capital letters untouched, unlike the sign-in
// code, which is trimmed before sending.
TEST_P(CheckAnswers, BecomeTheCheckOrItsError) {
    const CheckCase& c = GetParam();
    script("POST", "/v1/auth/check", c.reply);
    const Reply reply = call("account_check", R"({"email":" Ann@Example.com"})");
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.text, c.text);
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces.
    EXPECT_EQ(studio_.body_sent("/v1/auth/check"), (json{{"email", " Ann@Example.com"}}))
        << "the address as received";
}

// A 400 is still a normal JSON reply, with the refusal in its error field: "disposable" is kept
// and an unknown reason becomes "bad_email". Other fields of a refusal are dropped, so exists
// reads false although the service sent true. With a 200, a missing termsNeeded counts as true and
// a suggestion that is not text, such as 5, becomes null. Other failures are error replies: 429
// gives "slow_down", a service text passes unchanged, and no text gives "server".
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAnswers,
    ::testing::Values(
        CheckCase{"empty_answer_takes_every_default",
                  {{"status", 200}, {"body", "{}"}},
                  Reply::Kind::json,
                  R"({"error":null,"suggestion":null,"exists":false,"termsNeeded":true,)"
                  R"("termsChanged":false,"termsVersion":"","termsUrl":"","privacyUrl":""})"},
        CheckCase{"full_answer",
                  {{"status", 200},
                   {"body", R"({"exists":true,"termsNeeded":false,"termsChanged":true,)"
                            R"("suggestion":5,"terms":{"version":"7","url":"u","privacy":"p"}})"}},
                  Reply::Kind::json,
                  R"({"error":null,"suggestion":null,"exists":true,"termsNeeded":false,)"
                  R"("termsChanged":true,"termsVersion":"7","termsUrl":"u","privacyUrl":"p"})"},
        CheckCase{"disposable_with_a_suggestion",
                  {{"status", 400},
                   {"body", R"({"error":"disposable","suggestion":"gmail.com","exists":true})"}},
                  Reply::Kind::json,
                  R"({"error":"disposable","suggestion":"gmail.com","exists":false,)"
                  R"("termsNeeded":false,"termsChanged":false,"termsVersion":"","termsUrl":"",)"
                  R"("privacyUrl":""})"},
        CheckCase{"another_refusal_is_bad_email",
                  {{"status", 400}, {"body", R"({"error":"x"})"}},
                  Reply::Kind::json,
                  R"({"error":"bad_email","suggestion":null,"exists":false,"termsNeeded":false,)"
                  R"("termsChanged":false,"termsVersion":"","termsUrl":"","privacyUrl":""})"},
        CheckCase{"too_many", {{"status", 429}}, Reply::Kind::error, "slow_down"},
        CheckCase{"service_text_passes_through",
                  {{"status", 503}, {"body", R"({"error":"<b>maintenance</b>"})"}},
                  Reply::Kind::error,
                  "<b>maintenance</b>"},
        CheckCase{"no_text_is_server", {{"status", 500}}, Reply::Kind::error, "server"}),
    [](const auto& info) { return std::string(info.param.why); });

// What the user typed as a name and what must reach the service. The first field names the test.
struct NameCase {
    const char* why;
    std::string typed;
    std::string sent;
};

class SignupNames : public OnlineCommands, public ::testing::WithParamInterface<NameCase> {};

// The page sends the sign-up data as a nested object, but the service gets its fields on the top
// level beside email and lang. Comparing the whole body also shows that no other field is sent.
TEST_P(SignupNames, LoseWhiteSpaceAndAreCutTo80Characters) {
    const NameCase& c = GetParam();
    const json args{{"email", "a@b.c"},
                    {"lang", "de"},
                    {"signup", {{"name", c.typed}, {"terms", "3"}, {"newsletter", true}}}};
    const Reply reply = call("account_start", args.dump());
    EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.text;
    EXPECT_EQ(reply.text, "null");
    EXPECT_EQ(studio_.body_sent("/v1/auth/start"), (json{{"email", "a@b.c"},
                                                         {"lang", "de"},
                                                         {"name", c.sent},
                                                         {"terms", "3"},
                                                         {"newsletter", true}}));
}

// Joins the piece as a whole, so a character of several bytes stays intact and the count is in
// characters when the piece is one character.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Trimming comes before cutting: 3 blanks, 97 letters and an x become 98 characters, then 80.
// Cutting first would leave just 77 letters. The limit counts characters, so 80 accented letters
// pass whole although they take 160 bytes. White space includes the ideographic and the no-break
// space. The literal before "Bob" is split because B is a hex digit and would be read as part of
// the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignupNames,
    ::testing::Values(NameCase{"hundred_characters_after_blanks", "   " + repeated("n", 97) + "x",
                               repeated("n", 80)},
                      NameCase{"eighty_accented_characters_whole", repeated("\xC3\xA9", 80),
                               repeated("\xC3\xA9", 80)},
                      NameCase{"ideographic_space",
                               "\xE3\x80\x80"
                               "Bob",
                               "Bob"},
                      NameCase{"no_break_space_at_the_end", "Ann\xC2\xA0", "Ann"}),
    [](const auto& info) { return std::string(info.param.why); });

// The arguments are written as raw text because a JSON object built in code could not hold the
// same key twice. The expected messages name the argument, the command and the exact fault.
TEST_F(OnlineCommands, BadSignupDataIsAnArgumentErrorBeforeAnyRequest) {
    const std::string prefix = "invalid args `signup` for command `account_start`: ";
    const std::pair<const char*, std::string> cases[] = {
        {R"({"email":"a","lang":"en","signup":{"name":"A","terms":"1","newsletter":true,"name":"B"}})",
         prefix + "duplicate field `name`"},
        {R"({"email":"a","lang":"en","signup":{"name":"A","terms":"1","newsletter":"yes"}})",
         prefix + "invalid type: string \"yes\", expected a boolean"},
        {R"({"email":"a","lang":"en","signup":{"name":"A","newsletter":true}})",
         prefix + "missing field `terms`"},
    };
    for (const auto& [args, error] : cases) {
        const Reply reply = call("account_start", args);
        EXPECT_EQ(reply.kind, Reply::Kind::error) << args;
        EXPECT_EQ(reply.text, error);
    }
    // Checked after the loop, so it covers all three calls: the arguments are validated in full
    // before anything is sent.
    EXPECT_TRUE(studio_.requests().empty());
}

// A null signup counts as no signup, and the body then holds just the two fields, without empty
// name or terms entries.
TEST_F(OnlineCommands, StartWithoutSignupSendsEmailAndLanguageAndOnly204Succeeds) {
    EXPECT_EQ(call("account_start", R"({"email":"a@b.c","lang":"it","signup":null})").text, "null");
    EXPECT_EQ(studio_.body_sent("/v1/auth/start"), (json{{"email", "a@b.c"}, {"lang", "it"}}));
    // Even a 200 is a failure here. For a 400 just "terms_required" of these two reasons is kept,
    // and "blocked" turns into "bad_email". The last row shows that an empty error text is passed
    // on as it is, whereas a missing one becomes "server". That is why the loop checks the reply
    // kind as well: the text alone could be empty.
    const std::pair<json, std::string> answers[] = {
        {{{"status", 200}}, "server"},
        {{{"status", 400}, {"body", R"({"error":"terms_required"})"}}, "terms_required"},
        {{{"status", 400}, {"body", R"({"error":"blocked"})"}}, "bad_email"},
        {{{"status", 429}}, "slow_down"},
        {{{"status", 403}, {"body", R"({"error":""})"}}, ""},
    };
    for (const auto& [answer, error] : answers) {
        script("POST", "/v1/auth/start", answer);
        const Reply reply = call("account_start", R"({"email":"a@b.c","lang":"it"})");
        EXPECT_EQ(reply.kind, Reply::Kind::error) << answer.dump();
        EXPECT_EQ(reply.text, error);
    }
}

// The blanks around the code are removed, so the service sees "123456". The reply already has the
// form of a status reply, and the token from the answer must be in the store once the command has
// returned.
TEST_F(OnlineCommands, VerifySendsTheCodeTrimmedAndStoresTheToken) {
    const Reply reply = call("account_verify", R"({"email":"ann@example.com","code":" 123456 "})");
    EXPECT_EQ(reply.text,
              R"({"signedIn":true,"email":"ann@example.com","offline":false,"packsError":null})");
    EXPECT_EQ(studio_.body_sent("/v1/auth/verify"),
              (json{{"email", "ann@example.com"}, {"code", "123456"}}));
    EXPECT_EQ(secrets_.get(), "tok-1");
}

// One row: the answer to the verify request and the error text the page must get. These replies
// are all errors, so no kind is listed.
struct VerifyCase {
    const char* why;
    json reply;
    std::string error;
};

class VerifyFailures : public OnlineCommands, public ::testing::WithParamInterface<VerifyCase> {};

// Looks at the store directly and then through a status call, so that neither a stored token nor a
// sign-in remembered elsewhere in the studio can be left behind.
TEST_P(VerifyFailures, StoreNothing) {
    const VerifyCase& c = GetParam();
    script("POST", "/v1/auth/verify", c.reply);
    const Reply reply = call("account_verify", R"({"email":"a@b.c","code":"1"})");
    EXPECT_EQ(reply.kind, Reply::Kind::error);
    EXPECT_EQ(reply.text, c.error);
    EXPECT_FALSE(secrets_.get());
    EXPECT_EQ(call("account_status", R"({"refresh":false})").text, signed_out_text);
}

// The first rows are refusals: two known reasons are kept, another 400 becomes "wrong_code", and
// the text of a 429 passes through. The rest are 200 answers whose token is missing, empty, or
// holds a blank, a line break or a non-ASCII letter; they count as a server failure even though
// the service reported success. In the raw string, \n is a JSON escape, so the line break appears
// when the body is parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyFailures,
    ::testing::Values(
        VerifyCase{"terms_required",
                   {{"status", 400}, {"body", R"({"error":"terms_required"})"}},
                   "terms_required"},
        VerifyCase{"code_expired",
                   {{"status", 400}, {"body", R"({"error":"code_expired"})"}},
                   "code_expired"},
        VerifyCase{"other_refusal", {{"status", 400}, {"body", R"({"error":"x"})"}}, "wrong_code"},
        VerifyCase{
            "service_text", {{"status", 429}, {"body", R"({"error":"slow_down"})"}}, "slow_down"},
        VerifyCase{"no_token", {{"status", 200}, {"body", "{}"}}, "server"},
        VerifyCase{"empty_token", {{"status", 200}, {"body", R"({"token":""})"}}, "server"},
        VerifyCase{
            "token_with_a_blank", {{"status", 200}, {"body", R"({"token":"a b"})"}}, "server"},
        VerifyCase{"token_with_a_line_break",
                   {{"status", 200}, {"body", R"({"token":"a\nurl = \"http://x\""})"}},
                   "server"},
        VerifyCase{
            "token_not_ascii", {{"status", 200}, {"body", "{\"token\":\"t\xC3\xA9\"}"}}, "server"}),
    [](const auto& info) { return std::string(info.param.why); });

// The service accepts the code here and the failure comes afterwards, when the token is stored.
// The command must report that, not a sign-in that would be lost.
TEST_F(OnlineCommands, AKeychainThatRefusesTheTokenIsKeychain) {
    secrets_.fail_set = true;
    const Reply reply = call("account_verify", R"({"email":"a@b.c","code":"123456"})");
    EXPECT_EQ(reply.kind, Reply::Kind::error);
    EXPECT_EQ(reply.text, "keychain");
    // Lets the store work again before the status call, so the signed-out result comes from
    // nothing having been kept and not from the simulated failure.
    secrets_.fail_set = false;
    EXPECT_EQ(call("account_status", R"({"refresh":false})").text, signed_out_text);
}

// The first half runs without a token, the second after sign_in. The order matters, because the
// empty request log can be checked only before the first signed-in call.
TEST_F(OnlineCommands, AccountDetailsAndNewsletter) {
    EXPECT_EQ(call("account_details").text, "signed_out");
    EXPECT_EQ(call("account_set_newsletter", R"({"on":true})").text, "signed_out");
    EXPECT_EQ(call("account_delete").text, "signed_out");
    EXPECT_TRUE(studio_.requests().empty()) << "nothing is sent without a token";

    sign_in();
    EXPECT_EQ(call("account_details").text, R"({"name":"Test User","newsletter":false})");
    // The reply always has the two keys name and newsletter: a missing one becomes null and an
    // extra one such as z is dropped. Values are not checked for type, so an object as the name
    // passes through, with its keys in sorted order.
    script("GET", "/v1/account", {{"status", 200}, {"body", R"({"newsletter":true,"z":1})"}});
    EXPECT_EQ(call("account_details").text, R"({"name":null,"newsletter":true})");
    script("GET", "/v1/account", {{"status", 200}, {"body", R"({"name":{"b":1,"a":2}})"}});
    EXPECT_EQ(call("account_details").text, R"({"name":{"a":2,"b":1},"newsletter":null})");

    EXPECT_EQ(call("account_set_newsletter", R"({"on":true})").text, "null");
    EXPECT_EQ(studio_.body_sent("/v1/account"), (json{{"newsletter", true}}));
    // A plain 200 is not the success status this call expects, so the change is reported as failed
    // and not assumed to be saved.
    script("PATCH", "/v1/account", {{"status", 200}});
    const Reply refused = call("account_set_newsletter", R"({"on":false})");
    EXPECT_EQ(refused.kind, Reply::Kind::error);
    EXPECT_EQ(refused.text, "server");
}

struct LangCase {
    const char* lang;
    const char* target;
};

// The language becomes the first two ASCII letters found, with their case kept: "pt-BR" gives "pt"
// and "1de" gives "de". Other characters are skipped, so "--" leaves the value empty, but the
// request is still sent. The accented literal stands apart from "fr" because f is a hex digit and
// would extend the escape.
TEST_F(OnlineCommands, NewsAsksForTwoLettersWithoutTheToken) {
    sign_in();
    const LangCase cases[] = {{"pt-BR", "/v1/news?lang=pt"},
                              {"1de", "/v1/news?lang=de"},
                              {"EN", "/v1/news?lang=EN"},
                              {"", "/v1/news?lang="},
                              {"--", "/v1/news?lang="},
                              {"\xC3\xA9"
                               "fr",
                               "/v1/news?lang=fr"}};
    for (const LangCase& c : cases) {
        const Reply reply = call("news_list", json{{"lang", c.lang}}.dump());
        EXPECT_EQ(reply.text, R"({"items":[{"body":"The news of the fake service.","id":1,)"
                              R"("published_at":"2026-01-02T03:04:05Z","title":"Hello"}]})")
            << c.lang;
        // Looks at the newest log entry, which is the request this round has just made.
        EXPECT_EQ(studio_.requests().back(), std::string("GET ") + c.target);
    }
    // The user is signed in throughout this test, so a null authorization shows that the token was
    // left out on purpose and was not simply missing.
    for (const auto& entry : studio_.service.service().log())
        EXPECT_TRUE(entry["authorization"].is_null()) << "news needs no sign-in";
}

// A 200 whose body is not JSON gives the page null and no error. For a failed status the error
// field is used only if it is text: "maint" passes, while the number 5 and a missing body both
// give "server".
TEST_F(OnlineCommands, NewsAnswersTheServiceJsonOrItsError) {
    const std::tuple<json, Reply::Kind, std::string> cases[] = {
        {{{"status", 200}, {"content_type", "text/html"}, {"body", "<p>news</p>"}},
         Reply::Kind::json,
         "null"},
        {{{"status", 503}, {"body", R"({"error":"maint"})"}}, Reply::Kind::error, "maint"},
        {{{"status", 503}, {"body", R"({"error":5})"}}, Reply::Kind::error, "server"},
        {{{"status", 404}}, Reply::Kind::error, "server"},
    };
    for (const auto& [answer, kind, text] : cases) {
        script("GET", "/v1/news", answer);
        const Reply reply = call("news_list", R"({"lang":"en"})");
        EXPECT_EQ(reply.kind, kind) << answer.dump();
        EXPECT_EQ(reply.text, text);
    }
    // Comes last because the fake answers nothing from here on. A service that cannot be reached
    // is "offline", which the page can tell apart from "server".
    studio_.service.stop();
    EXPECT_EQ(call("news_list", R"({"lang":"en"})").text, "offline");
}

// A hostile or broken service against every call that reads its answer: a
// nesting deeper than any answer has reads as a body that is not JSON, and an
// answer longer than the call can legitimately receive is a server failure.
// Neither takes the studio down, and the studio holds little more than the
// call's cap while it reads.
struct HostileCase {
    // Names the test; the same scripted answer is then given to four commands, each with its own
    // expected text below.
    const char* why;
    json reply;
    // What each command answers: news_list, account_check, account_status,
    // account_details.
    std::string news, check, status, details;
};

class HostileAnswers : public OnlineCommands, public ::testing::WithParamInterface<HostileCase> {};

// Kind and text in one line, so that a table row reads as the page sees it.
std::string seen(const Reply& reply) {
    // An error with the text "server" reads as "error server", while a JSON reply stands without a
    // prefix, so one string comparison checks both kind and text.
    return (reply.kind == Reply::Kind::error ? "error " : "") + reply.text;
}

// Runs four commands in turn against one kind of answer, scripting it anew before each. Signing in
// first is needed because the account commands would otherwise reply without sending a request.
TEST_P(HostileAnswers, AreReadWithinBoundsForEveryCommand) {
    const HostileCase& c = GetParam();
    sign_in();
    struct Call {
        const char* command;
        const char* args;
        const char* method;
        const char* path;
        // A reference into the test parameter, which lives longer than this table, so the long
        // texts are not copied.
        const std::string& expected;
    };
    const Call calls[] = {
        {"news_list", R"({"lang":"en"})", "GET", "/v1/news", c.news},
        {"account_check", R"({"email":"a@b.c"})", "POST", "/v1/auth/check", c.check},
        {"account_status", R"({"refresh":true})", "GET", "/v1/account", c.status},
        {"account_details", "{}", "GET", "/v1/account", c.details},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.command);
        script(call.method, call.path, c.reply);
        Reply reply;
        long long peak = 0;
        {
            // Counts allocations just for this block. The peak is read before the counter goes out
            // of scope, and reply is declared outside so that it can be checked afterwards.
            orvane::testing::AllocationCounter counter;
            // The loop variable hides the fixture's method of the same name, so the method is
            // reached through this.
            reply = this->call(call.command, call.args);
            peak = counter.peak_bytes();
        }
        EXPECT_EQ(seen(reply), call.expected);
        // The limit of 8 MiB lies below the 12 MiB bodies in the table, so a studio that read such
        // a body whole before refusing it would fail here.
        EXPECT_LT(peak, 8ll << 20) << "bytes held at once";
    }
}

// The same text as for an empty object in the check cases: a body that cannot be read as JSON
// leaves each field at its default.
const std::string deep_check =
    R"({"error":null,"suggestion":null,"exists":false,"termsNeeded":true,)"
    R"("termsChanged":false,"termsVersion":"","termsUrl":"","privacyUrl":""})";
// The service answered 200, so the token counts as confirmed even though the body gave no email.
const std::string confirmed_status =
    R"({"signedIn":true,"email":null,"offline":false,"packsError":null})";
// A failed or oversized answer does not sign the user out: signedIn stays true and offline tells
// that the service could not confirm it.
const std::string unconfirmed_status =
    R"({"signedIn":true,"email":null,"offline":true,"packsError":null})";

// The pieces of a body of `size` bytes (odd, at least 13): an object whose
// "items" is a list of (size - 11) / 2 zeros.
json zeros(std::size_t size) {
    // The 13 fixed bytes are the 10 of the opening and the 3 of "0]}"; each repeated piece adds 2.
    // For size 13 the count is 0 and the body is {"items":[0]}. An even size would come out one
    // byte short, and a size below 13 would wrap around, as the type is unsigned.
    const std::size_t count = (size - 13) / 2;
    // Each piece is a text with its repeat count, so the script stays tiny however large the body
    // is that the service sends.
    return json::array(
        {json::array({R"({"items":[)", 1}), json::array({"0,", count}), json::array({"0]}", 1})});
}

// The nested bodies are 200,000 and 600,010 bytes long, under one mebibyte, so depth alone makes
// them unreadable: a 200 then counts as having no usable body, and a 503 as having no error text.
// The flat bodies are the reverse, valid JSON that is too long. The chunked row matters because
// such an answer announces no total length, so the excess shows only while reading.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileAnswers,
    ::testing::Values(
        HostileCase{"nesting_100000_deep",
                    {{"status", 200},
                     {"body_pieces",
                      json::array({json::array({"[", 100000}), json::array({"]", 100000})})}},
                    "null",
                    deep_check,
                    confirmed_status,
                    R"({"name":null,"newsletter":null})"},
        HostileCase{"nesting_deep_in_an_error",
                    {{"status", 503},
                     {"body_pieces",
                      json::array({json::array({"{\"error\":", 1}), json::array({"[", 300000}),
                                   json::array({"]", 300000}), json::array({"}", 1})})}},
                    "error server",
                    "error server",
                    unconfirmed_status,
                    "error server"},
        HostileCase{"just_over_one_mebibyte",
                    {{"status", 200}, {"body_pieces", zeros((std::size_t{1} << 20) + 1)}},
                    "error server",
                    "error server",
                    unconfirmed_status,
                    "error server"},
        HostileCase{"twelve_mebibytes",
                    {{"status", 200}, {"body_pieces", zeros((std::size_t{12} << 20) + 1)}},
                    "error server",
                    "error server",
                    unconfirmed_status,
                    "error server"},
        HostileCase{"twelve_mebibytes_chunked",
                    {{"status", 200},
                     {"chunked", true},
                     {"body_pieces", zeros((std::size_t{12} << 20) + 1)}},
                    "error server",
                    "error server",
                    unconfirmed_status,
                    "error server"}),
    [](const auto& info) { return std::string(info.param.why); });

// The counterpart to the row just over one mebibyte: two bytes less and the answer is accepted. It
// guards against a cap that is set too low or cuts the body short.
TEST_F(OnlineCommands, AnAnswerJustWithinTheCapIsRead) {
    const std::size_t size = (std::size_t{1} << 20) - 1;
    script("GET", "/v1/news", {{"status", 200}, {"body_pieces", zeros(size)}});
    Reply reply;
    long long peak = 0;
    {
        orvane::testing::AllocationCounter counter;
        reply = call("news_list", R"({"lang":"en"})");
        peak = counter.peak_bytes();
    }
    // Fatal, because an error text such as "server" is not JSON and the parse below would throw.
    ASSERT_EQ(reply.kind, Reply::Kind::json);
    // For 1,048,575 bytes this is 524,282 zeros, so the list arrived complete and was not merely
    // accepted.
    EXPECT_EQ(json::parse(reply.text)["items"].size(), (size - 11) / 2);
    // The bound is far above the body's size because a parsed list takes several times the room of
    // its text, two bytes per entry here.
    EXPECT_LT(peak, 48ll << 20) << "bytes held at once";
}

// Uses a second studio that knows one pack, since the fixture's own studio is built without a pack
// list. It needs no sign_in, because the verify command itself obtains the token.
TEST_F(OnlineCommands, ASignInLoadsThePacks) {
    OnlineStudio studio(&secrets_, {{"alpha", "Alpha"}});
    studio.serve_packs({{"alpha", ORVANE_TEST_PACK_ALPHA}});
    EXPECT_EQ(studio.call("account_verify", R"({"email":"a@b.c","code":"123456"})").text,
              R"({"signedIn":true,"email":"a@b.c","offline":false,"packsError":null})");
    // The service is looked up in the running process, so this shows that the pack was really
    // loaded and not just downloaded.
    EXPECT_NE(orvane::findService("studio.alpha.mark"), nullptr);
}

// The pack is known to the studio but the service offers none. The sign-in and the email must stay
// as they are, with the trouble reported in packsError alone.
TEST_F(OnlineCommands, APackFailureFillsOnlyPacksError) {
    sign_in();
    OnlineStudio studio(&secrets_, {{"alpha", "Alpha"}});
    studio.serve_packs({});
    // This studio has a fake service of its own. The stored token is shared through secrets_, but
    // sign_in registered it only with the fixture's service, so it is added here as well.
    studio.service.service().add_token("tok-known", "ann@example.com");
    EXPECT_EQ(studio.call("account_status", R"({"refresh":true})").text,
              R"({"signedIn":true,"email":"ann@example.com","offline":false,)"
              R"("packsError":"the alpha pack is not available for this version of Studio yet"})");
}

// Two status commands at once: the second apply waits for the first, so its
// requests follow the first's last; other commands still answer meanwhile.
TEST_F(OnlineCommands, AppliesNeverOverlap) {
    sign_in();
    OnlineStudio studio(&secrets_, {{"alpha", "Alpha"}, {"beta", "Beta"}});
    studio.serve_packs({{"alpha", ORVANE_TEST_PACK_ALPHA}, {"beta", ORVANE_TEST_PACK_BETA}}, 500);
    studio.service.service().add_token("tok-known", "ann@example.com");
    // Both commands are started without waiting, which leaves two applies pending at once. The
    // futures are collected further down.
    auto first = studio.start("account_status", R"({"refresh":false})");
    auto second = studio.start("account_status", R"({"refresh":true})");
    EXPECT_EQ(studio.call("news_list", R"({"lang":"en"})").kind, Reply::Kind::json);
    // A wait of zero seconds only polls. If the first command had already finished, the news reply
    // would prove nothing about answering during an apply.
    EXPECT_NE(first.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "news answers while the packs are applied";
    const std::string ok =
        R"({"signedIn":true,"email":"ann@example.com","offline":false,"packsError":null})";
    // Both results are awaited before the request log is read, so the log is complete by then.
    EXPECT_EQ(first.get().text, ok);
    EXPECT_EQ(second.get().text, ok);

    std::vector<std::string> packs;
    // Keeps pack requests and drops those for account and news, whose place in the log may vary.
    // The cut skips "GET " and takes 16 characters, enough to tell a list, "/v1/packs?platfo",
    // from a download, "/v1/packs/alpha?", without the rest of the query. Overlapping applies
    // would mix their lists and downloads and so change this order.
    for (const std::string& request : studio.requests())
        if (request.rfind("GET /v1/packs", 0) == 0) packs.push_back(request.substr(4, 16));
    // The first apply lists and downloads each pack; the second proves the
    // fetched files once more, one list each.
    EXPECT_EQ(packs, (std::vector<std::string>{"/v1/packs?platfo", "/v1/packs/alpha?",
                                               "/v1/packs?platfo", "/v1/packs/beta?p",
                                               "/v1/packs?platfo", "/v1/packs?platfo"}));
}

}  // namespace
}  // namespace orvane_studio
