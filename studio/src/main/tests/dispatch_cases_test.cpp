// The dispatcher as the page meets it, over the real command table: argument
// errors, names outside the table, optional keys and ignored extras.
#include <gtest/gtest.h>

#include "studio/src/main/tests/fake_studio.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using testing::FakeStudio;

// One row of the table below. A null args pointer stands for a body that is not JSON at all, which
// differs from a JSON null.
struct RejectCase {
    const char* name;
    const char* args;  // JSON, or null for a bytes body
    const char* text;  // the whole rejection, or its beginning when it ends in "..."
};

class Rejections : public ::testing::TestWithParam<RejectCase> {};

TEST_P(Rejections, AnswerWithTheFixedText) {
    // Each case gets a fresh studio, so no row depends on what an earlier one left behind.
    FakeStudio studio;
    const RejectCase& c = GetParam();
    const Payload payload = c.args ? Payload(Json::parse(c.args)) : Payload(Bytes{1, 2, 3});
    const Reply r = studio.call(c.name, payload);
    // The rows mix unknown names with bad arguments, so this rules out success and leaves the
    // exact kind open.
    EXPECT_NE(r.kind, Reply::Kind::json);
    std::string expected = c.text;
    // The length test comes first because size() - 3 would wrap around on a shorter text and make
    // substr throw.
    if (expected.size() > 3 && expected.substr(expected.size() - 3) == "...") {
        // Cutting the dots leaves a prefix. For set_param it ends in "`set_param`: ", and the
        // reply must start with that and go on, whatever wording the JSON error uses.
        expected.resize(expected.size() - 3);
        // Searching backwards from position 0 can match only at the start, so this is a "begins
        // with" test.
        EXPECT_EQ(r.text.rfind(expected, 0), 0u) << r.text;
        EXPECT_GT(r.text.size(), expected.size()) << "a reason follows";
    } else {
        EXPECT_EQ(r.text, expected);
    }
}

// The number rows probe the int32 edge: 1.5 is not whole, and 2147483648 is one above the largest
// int32. A signup holding just a name fails as a whole under the key `signup`. Rows with a fixed
// reason carry the full text; the others end in dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rejections,
    ::testing::Values(
        RejectCase{"meters", "{}",
                   "invalid args `names` for command `meters`: command meters missing required "
                   "key names"},
        RejectCase{"set_param", R"({"id":"a","value":"x"})",
                   "invalid args `value` for command `set_param`: ..."},
        RejectCase{"play_note", R"({"kind":0,"key":1.5,"value":1})",
                   "invalid args `key` for command `play_note`: ..."},
        RejectCase{"play_note", R"({"kind":0,"key":2147483648,"value":1})",
                   "invalid args `key` for command `play_note`: ..."},
        RejectCase{"select_loop", nullptr,
                   "invalid args `id` for command `select_loop`: command select_loop expected a "
                   "value for key id but the IPC call used a bytes payload"},
        RejectCase{"select_loop", "{}",
                   "invalid args `id` for command `select_loop`: command select_loop missing "
                   "required key id"},
        RejectCase{"App_Info", "{}", "Command App_Info not found"},
        RejectCase{"gui_frame", "{}", "Command gui_frame not found"},
        RejectCase{"account_start", R"({"email":"a@b.c","lang":"en","signup":{"name":"A"}})",
                   "invalid args `signup` for command `account_start`: ..."}));

TEST(Dispatch, NamesOutsideTheTableAreNotFound) {
    FakeStudio studio;
    EXPECT_EQ(studio.call("App_Info").kind, Reply::Kind::not_found);
    EXPECT_EQ(studio.call("app_info ").kind, Reply::Kind::not_found);
}

TEST(Dispatch, AcceptedArguments) {
    FakeStudio studio;
    // The lowest int32 is accepted, the counterpart of the rejected 2147483648 in the cases above.
    EXPECT_EQ(
        studio.call("play_note", Json::parse(R"({"kind":0,"key":-2147483648,"value":1})")).text,
        "null");
    EXPECT_EQ(studio.call("app_info", Bytes{1, 2}).kind, Reply::Kind::json)
        << "a command without keys takes a bytes body";
    EXPECT_EQ(studio.call("select_loop", Json::parse(R"({"id":"bass","extra":[1,{}]})")).text,
              "null")
        << "extra keys are ignored";
    // Shows that the call with the extra key really acted on its id, instead of merely answering
    // null.
    EXPECT_EQ(studio.audio().source_id(), "bass");
}

TEST(Dispatch, SelectPhraseWithIdNullOrAbsentSelectsNone) {
    // A null id, a missing id and an unknown id end the same way: the answer is null, not a
    // rejection, and no phrase is selected.
    for (const char* args : {R"({"id":null})", "{}", R"({"id":"no such phrase"})"}) {
        FakeStudio studio;
        ASSERT_EQ(studio.call("select_phrase", Json::parse(R"({"id":"arp"})")).text, "null");
        // Selecting "arp" first, which is stored as index 2, makes the later kNoPhrase a real
        // change and not the state a new studio starts in.
        EXPECT_EQ(studio.audio().shared->phrase.load(), 2u);
        EXPECT_EQ(studio.call("select_phrase", Json::parse(args)).text, "null") << args;
        EXPECT_EQ(studio.audio().shared->phrase.load(), audio::kNoPhrase) << args;
    }
}

TEST(Dispatch, SetAudioDeviceWithoutANameAsksForTheDefaultOutput) {
    FakeStudio studio;
    audio::FakeBackend::DeviceSpec speakers, phones;
    speakers.name = "Speakers";
    phones.name = "Phones";
    // Index 0 points at the speakers, the device expected when no name is given.
    studio.backend->set_devices({speakers, phones}, 0);
    // Moves away from the default first, so the nameless call has something to switch back.
    EXPECT_EQ(studio.json("set_audio_device", Json{{"name", "Phones"}}), "Phones");
    EXPECT_EQ(studio.json("set_audio_device", Json::object()), "Speakers");
    EXPECT_EQ(studio.audio().device(), "Speakers");
}

TEST(Dispatch, TransportWithOnlyAVolumeChangesOnlyTheVolume) {
    FakeStudio studio;
    audio::Shared& shared = *studio.audio().shared;
    // Sets the four other keys to known values, so the checks below can tell "left alone" from
    // "reset".
    ASSERT_EQ(studio
                  .call("transport", Json::parse(R"({"play":true,"bypass":true,"tempo":90,
                                                      "sidechain":false})"))
                  .text,
              "null");
    EXPECT_EQ(studio.call("transport", Json{{"volume", 0.5}}).text, "null");
    // 0.5 is exact in binary floating point, so going from JSON to float allows an equality check.
    EXPECT_EQ(shared.volume.load(), 0.5f);
    // An absent key must not be read as false or zero: play and bypass stay true and the tempo
    // stays 90 although the second call names none of them.
    EXPECT_TRUE(shared.playing.load());
    EXPECT_TRUE(shared.bypass.load());
    EXPECT_FALSE(shared.sidechain.load());
    EXPECT_EQ(shared.tempo.load(), 90.0);
}

}  // namespace
}  // namespace orvane_studio
