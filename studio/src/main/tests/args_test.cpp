// Reading arguments by key: the types, the absent and null keys, the byte
// payload and the fixed texts of the argument errors.
#include "studio/src/main/core/args.h"

#include <gtest/gtest.h>

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// The error text of a read, or an empty string when the arguments were accepted, so comparing with
// "" tells the two apart.
std::string rejection(const std::vector<ArgSpec>& keys, const Payload& payload,
                      const std::string& command = "cmd") {
    auto read = read_args(command, keys, payload);
    if (auto* text = std::get_if<std::string>(&read)) return *text;
    return "";
}

// The arguments of a read that should succeed. On an error it records a failure and returns empty
// arguments, so the caller still gets a value.
Args accepted(const std::vector<ArgSpec>& keys, const Payload& payload) {
    auto read = read_args("cmd", keys, payload);
    if (auto* text = std::get_if<std::string>(&read)) ADD_FAILURE() << *text;
    return std::get_if<Args>(&read) ? std::get<Args>(read) : Args{};
}

struct IntegerCase {
    const char* json;
    ArgType type;
    bool accepted;
};

class IntegerArgs : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerArgs, TakeOnlyIntegersInRange) {
    const IntegerCase& c = GetParam();
    // The number is pasted in as text, so the JSON parser decides its kind: 2.0 becomes a
    // floating-point value and is refused although it is whole.
    const Payload payload = Json::parse(std::string("{\"k\":") + c.json + "}");
    auto read = read_args("cmd", {arg("k", c.type)}, payload);
    EXPECT_EQ(std::holds_alternative<Args>(read), c.accepted) << c.json;
    if (!c.accepted) {
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the reason open.
        EXPECT_EQ(std::get<std::string>(read).rfind("invalid args `k` for command `cmd`: ", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegerArgs,
                         ::testing::Values(IntegerCase{"1.5", ArgType::int32, false},
                                           IntegerCase{"2.0", ArgType::int32, false},
                                           IntegerCase{"2147483648", ArgType::int32, false},
                                           IntegerCase{"-2147483649", ArgType::int32, false},
                                           IntegerCase{"2147483647", ArgType::int32, true},
                                           IntegerCase{"-2147483648", ArgType::int32, true},
                                           IntegerCase{"\"1\"", ArgType::int32, false},
                                           IntegerCase{"true", ArgType::int32, false},
                                           IntegerCase{"4294967295", ArgType::uint32, true},
                                           IntegerCase{"4294967296", ArgType::uint32, false},
                                           IntegerCase{"-1", ArgType::uint32, false},
                                           IntegerCase{"0", ArgType::uint32, true},
                                           IntegerCase{"0.5", ArgType::uint32, false}));

TEST(Args, IntegerValuesReadExactly) {
    const Args args = accepted({arg("a", ArgType::int32), arg("b", ArgType::uint32)},
                               Json::parse(R"({"a":-2147483648,"b":4294967295})"));
    // Both ends of the ranges must arrive unchanged, without passing through a narrower or rounded
    // type.
    EXPECT_EQ(args.int32("a"), INT32_MIN);
    EXPECT_EQ(args.uint32("b"), UINT32_MAX);
}

TEST(Args, ReasonsNameWhatCameAndWhatWasExpected) {
    const auto reason = [](const char* json, ArgType type) {
        return rejection({arg("k", type)}, Json::parse(std::string("{\"k\":") + json + "}"));
    };
    // A value of the wrong kind is an "invalid type", while an integer that does not fit is an
    // "invalid value", as the next check shows.
    EXPECT_EQ(
        reason("1.5", ArgType::int32),
        "invalid args `k` for command `cmd`: invalid type: floating point `1.5`, expected i32");
    EXPECT_EQ(
        reason("2147483648", ArgType::int32),
        "invalid args `k` for command `cmd`: invalid value: integer `2147483648`, expected i32");
    EXPECT_EQ(reason("\"x\"", ArgType::float64),
              "invalid args `k` for command `cmd`: invalid type: string \"x\", expected f64");
    // Null under a required key counts as a value of the wrong type, not as a missing key.
    EXPECT_EQ(reason("null", ArgType::text),
              "invalid args `k` for command `cmd`: invalid type: null, expected a string");
    // The list is checked element by element: "a" passes, and the message names the integer 1
    // rather than the list.
    EXPECT_EQ(reason("[\"a\",1]", ArgType::text_list),
              "invalid args `k` for command `cmd`: invalid type: integer `1`, expected a string");
    EXPECT_EQ(reason("{}", ArgType::boolean),
              "invalid args `k` for command `cmd`: invalid type: map, expected a boolean");
}

TEST(Args, MissingKeyAndBytePayloadHaveFixedTexts) {
    EXPECT_EQ(rejection({arg("names", ArgType::text_list)}, Json::object(), "meters"),
              "invalid args `names` for command `meters`: command meters missing required key "
              "names");
    // Even an optional key fails with a byte payload, since there are no keys to look in; it is
    // not treated as absent.
    EXPECT_EQ(rejection({optional_arg("id", ArgType::text)}, Bytes{1, 2}, "select_phrase"),
              "invalid args `id` for command `select_phrase`: command select_phrase expected a "
              "value for key id but the IPC call used a bytes payload");
    // A byte payload is no failure for a command without keys.
    EXPECT_TRUE(std::holds_alternative<Args>(read_args("app_info", {}, Bytes{1})));
}

TEST(Args, FirstFailingKeyInReadingOrderEndsTheCall) {
    // Both keys are wrong here: "a" is missing and "b" holds a number. The specification lists "a"
    // first, so its error is returned although only "b" appears in the JSON.
    EXPECT_EQ(
        rejection({arg("a", ArgType::text), arg("b", ArgType::text)}, Json::parse(R"({"b":1})")),
        "invalid args `a` for command `cmd`: command cmd missing required key a");
}

TEST(Args, OptionalKeysAbsentOrNullAreNone) {
    // "a" is null, "b" is absent and "c" has a value; "extra" is not in the specification and is
    // ignored.
    const Args args =
        accepted({optional_arg("a", ArgType::text), optional_arg("b", ArgType::boolean),
                  optional_arg("c", ArgType::float32)},
                 Json::parse(R"({"a":null,"c":0.5,"extra":[1,2]})"));
    EXPECT_FALSE(args.optional<std::string>("a"));
    EXPECT_FALSE(args.optional<bool>("b"));
    EXPECT_EQ(args.optional<float>("c"), 0.5f);
    // A present optional key of the wrong type is still an error.
    EXPECT_NE(rejection({optional_arg("a", ArgType::text)}, Json::parse(R"({"a":1})")), "");
}

TEST(Args, FloatsNarrowAndTakeIntegers) {
    const Args args = accepted({arg("f", ArgType::float32), arg("d", ArgType::float64)},
                               Json::parse(R"({"f":1e300,"d":3})"));
    // 1e300 is beyond the largest float, about 3.4e38. It becomes infinity and is not refused,
    // unlike an integer out of range.
    EXPECT_TRUE(std::isinf(args.float32("f")));
    // The JSON integer 3 is accepted where a floating-point number is expected.
    EXPECT_EQ(args.float64("d"), 3.0);
}

TEST(Args, SignupNeedsItsThreeMembers) {
    // The unknown member "x" does no harm, and "terms" is read as text although it looks like a
    // number.
    const Args args =
        accepted({optional_arg("signup", ArgType::signup)},
                 Json::parse(R"({"signup":{"name":"Ann","terms":"3","newsletter":false,"x":1}})"));
    const auto signup = args.optional<account::Signup>("signup");
    // Ends the test when there is no signup, since the next lines dereference it.
    ASSERT_TRUE(signup);
    EXPECT_EQ(signup->name, "Ann");
    EXPECT_EQ(signup->terms, "3");
    // The key may be left out, but once it is present the object must be complete.
    EXPECT_EQ(rejection({optional_arg("signup", ArgType::signup)},
                        Json::parse(R"({"signup":{"name":"Ann","terms":"3"}})")),
              "invalid args `signup` for command `cmd`: missing field `newsletter`");
}

struct RepeatCase {
    const char* why;
    const char* text;
    const char* rejection;  // empty: accepted
};

class SignupRepeats : public ::testing::TestWithParam<RepeatCase> {};

// The parsed object has kept only the last of two equal keys; the text tells.
TEST_P(SignupRepeats, AreFoundInTheArgumentText) {
    const RepeatCase& c = GetParam();
    // The call gets the arguments twice, parsed and as text. The parsed form supplies the values,
    // and only the text can still show a repeated member.
    auto read = read_args("account_start", {optional_arg("signup", ArgType::signup)},
                          Json::parse(c.text), c.text);
    const auto* text = std::get_if<std::string>(&read);
    EXPECT_EQ(text ? *text : "", c.rejection);
}

// Only direct members of "signup" count, so a "name" inside "x" or in another argument is no
// repeat. Where two members repeat, the one whose second appearance comes first is named: the
// order terms, newsletter, newsletter, terms reports "newsletter". The row names use underscores
// because they become test names, which GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignupRepeats,
    ::testing::Values(
        RepeatCase{"name_twice",
                   R"({"signup":{"name":"A","terms":"1","name":"B","newsletter":true}})",
                   "invalid args `signup` for command `account_start`: duplicate field `name`"},
        RepeatCase{"the_first_repeat_is_named",
                   R"({"signup":{"terms":"1","newsletter":true,"newsletter":false,"terms":"2",)"
                   R"("name":"A"}})",
                   "invalid args `signup` for command `account_start`: duplicate field "
                   "`newsletter`"},
        RepeatCase{"nested_objects_keep_their_own_names",
                   R"({"signup":{"name":"A","x":{"name":1,"y":{"name":2}},"terms":"1",)"
                   R"("newsletter":true}})",
                   ""},
        RepeatCase{"the_same_name_in_other_members",
                   R"({"email":{"name":1,"name":2},"signup":{"name":"A","terms":"1",)"
                   R"("newsletter":true},"other":[{"name":1,"name":2}]})",
                   ""},
        RepeatCase{"a_null_signup", R"({"signup":null,"name":1})", ""}),
    [](const auto& info) { return std::string(info.param.why); });

}  // namespace
}  // namespace orvane_studio
