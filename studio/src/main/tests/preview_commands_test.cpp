// The preview and engine commands on the scripted audio output: meters and
// peaks, loops and phrases, notes, the transport, parameters, node settings,
// DSP checks, audio files and the audio rule.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/testing/wav_bytes.h"
#include "studio/src/audio/audio_testing.h"
#include "studio/src/engine/testing/projects.h"
#include "studio/src/main/tests/fake_studio.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using testing::FakeStudio;

// Sends the preview and engine commands to a FakeStudio and renders audio blocks by hand, so sound
// advances only when a case asks for it. A typical case loads a project, calls a command, and then
// reads the reply, the rendered peak or the shared audio and engine state behind it. Names holding
// a NUL byte recur, because a name cut at the NUL could match a real one. The closing cases start
// the studio without audio or leave it without the online services, and fix the exact error texts.
Json meters(FakeStudio& studio, Json names = Json::array()) {
    return studio.json("meters", Json{{"names", std::move(names)}});
}

TEST(PreviewCommands, OneRenderedBlockShowsInTheNextMetersOnly) {
    FakeStudio studio;
    studio.load(audio::testing::passthrough_project());
    // Playing has to be started before the block is rendered, or there would be no signal for the
    // peaks.
    ASSERT_EQ(studio.call("transport", Json{{"play", true}}).text, "null");
    ASSERT_FALSE(studio.backend->render(256).empty());
    const Json first = meters(studio);
    ASSERT_EQ(first["peaks"].size(), 4u);
    for (const Json& peak : first["peaks"]) EXPECT_GT(peak.get<double>(), 0.0);
    EXPECT_EQ(first["values"], Json::array());
    EXPECT_EQ(first["source"], "mix");
    // Reading the meters also clears them: no block was rendered since the first read, so all four
    // peaks are back at zero.
    EXPECT_EQ(meters(studio)["peaks"], Json::parse("[0.0,0.0,0.0,0.0]"));
}

TEST(PreviewCommands, AnUnknownMeterReadsZeroUntilTheNextProjectLoad) {
    FakeStudio studio;
    studio.load(engine::testing::project(false));
    EXPECT_EQ(meters(studio, {"c.gr"})["values"], Json::parse("[0.0]"));
    // Held by reference, so the checks below see what later calls and loads do to the same map.
    auto& slots = studio.state.engine.meter_slots.slots;
    // A failed lookup is kept as an entry without a meter. Had the load not dropped it, the name
    // would go on reading zero in a graph that does have the meter.
    ASSERT_TRUE(slots.count("c.gr"));
    EXPECT_FALSE(slots.at("c.gr")) << "remembered as no meter";
    studio.load(engine::testing::project(true));
    EXPECT_FALSE(slots.count("c.gr")) << "the load forgets it";
    // The length is given because the literal alone would end at the NUL and become "c.g". Two
    // names give two values, even when one of them matches nothing.
    EXPECT_EQ(meters(studio, {"c.gr", std::string("c.g\0r", 5)})["values"].size(), 2u);
    EXPECT_TRUE(slots.at("c.gr")) << "found in the new graph";
    EXPECT_FALSE(slots.at(std::string("c.g\0r", 5))) << "a NUL byte names no meter";
}

TEST(PreviewCommands, LoopsAndPhrases) {
    FakeStudio studio;
    // An unknown loop is an error and changes nothing, whereas an unknown phrase further down is
    // accepted and stored as no phrase.
    EXPECT_EQ(studio.call("select_loop", Json{{"id", "kick"}}).text, "unknown loop");
    EXPECT_EQ(studio.audio().source_id(), "mix") << "the source stays";
    EXPECT_EQ(studio.call("select_loop", Json{{"id", "keys"}}).text, "null");
    EXPECT_EQ(studio.audio().source_id(), "keys");
    EXPECT_EQ(studio.call("select_phrase", Json{{"id", "melody"}}).text, "null");
    EXPECT_EQ(studio.audio().shared->phrase.load(), 3u);
    // Phrase ids are case-sensitive, so "Melody" counts as unknown.
    EXPECT_EQ(studio.call("select_phrase", Json{{"id", "Melody"}}).text, "null");
    EXPECT_EQ(studio.audio().shared->phrase.load(), audio::kNoPhrase) << "silences the phrases";
}

// A file that cannot be opened reads as empty text, which the caller must test for.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PreviewCommands, NoteKindsAreClampedIntoTheEngineRange) {
    FakeStudio studio;
    const std::string analog = read_file(ORVANE_TEMPLATES_DIR "/analog/project.json");
    ASSERT_FALSE(analog.empty());
    studio.load(analog);
    // Measuring also moves time on: each block renders 256 frames, so loudest(4) advances the
    // engine by 1024. The lambda therefore serves as a plain wait too.
    const auto loudest = [&](int blocks) {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
            peak = std::max(peak, audio::testing::peak(studio.backend->render(256)));
        return peak;
    };
    ASSERT_EQ(loudest(4), 0.0f) << "silent before a note";
    ASSERT_EQ(studio.call("play_note", Json::parse(R"({"kind":-1,"key":60,"value":1})")).text,
              "null");
    EXPECT_GT(loudest(8), 0.01f) << "kind -1 is a note on";
    ASSERT_EQ(studio.call("play_note", Json::parse(R"({"kind":9,"key":0,"value":0})")).text,
              "null");
    // Renders 400 * 256 = 102400 frames and ignores their peak, so that the release has died away
    // before the level is judged.
    loudest(400);  // the release
    // A small bound instead of zero leaves room for the end of a decaying tail.
    EXPECT_LT(loudest(4), 1e-4f) << "kind 9 is all notes off";
}

TEST(PreviewCommands, TransportClampsTempoAndVolume) {
    FakeStudio studio;
    // One value above the range and one below it: 400 is held at 300 and -1 at 0, and the command
    // still succeeds.
    ASSERT_EQ(studio.call("transport", Json{{"tempo", 400}, {"volume", -1}}).text, "null");
    EXPECT_EQ(studio.audio().shared->tempo.load(), 300.0);
    EXPECT_EQ(studio.audio().shared->volume.load(), 0.0f);
}

TEST(PreviewCommands, ParametersByIdLeaveOutUnknownAndNulIds) {
    FakeStudio studio;
    studio.load(engine::testing::project(false));
    // Five ids give two entries: the repeated "drive" shares one key, and the unknown id and the
    // one with a NUL are left out instead of reported.
    const Json values = studio.json(
        "get_params", Json{{"ids", {"drive", "nope", std::string("dri\0ve", 6), "drive", "tone"}}});
    EXPECT_EQ(values, Json::parse(R"({"drive":1.0,"tone":0.5})"));
    EXPECT_EQ(studio.call("set_param", Json{{"id", "drive"}, {"value", 7.5}}).text, "null");
    EXPECT_EQ(studio.json("get_params", Json{{"ids", {"drive"}}}), Json::parse(R"({"drive":7.5})"));
}

TEST(PreviewCommands, SetParamOfAnUnknownIdAnswersNullAndStillFollows) {
    FakeStudio studio;
    studio.load(engine::testing::project(false));
    EXPECT_EQ(studio.call("set_param", Json{{"id", "nope"}, {"value", 1}}).text, "null");
    // The session belongs to the followed project and is read under its lock, taken once the
    // command has returned.
    const std::lock_guard<std::mutex> guard(studio.state.followed_project.lock);
    // Both values are the untouched start values, so the unknown id altered neither parameter.
    EXPECT_EQ(studio.state.followed_project.session.last_values, (std::vector<double>{1.0, 0.5}))
        << "the comparison ran and stored its snapshot";
}

TEST(PreviewCommands, NodeSettings) {
    FakeStudio studio;
    studio.load(audio::testing::gain_project(0.0));
    // Takes std::string so that a trailing NUL survives into the JSON; a plain char pointer would
    // lose it.
    const auto set = [&](std::string node, std::string param) {
        return studio.json("set_node_param", Json{{"node", node}, {"param", param}, {"value", -6}});
    };
    EXPECT_EQ(set("g", "gain"), true);
    // "g" with a NUL has length 2 and names no node; cut at the NUL it would wrongly set the real
    // "g". A target that does not exist answers false and not an error.
    EXPECT_EQ(set(std::string("g\0", 2), "gain"), false);
    EXPECT_EQ(set("g", std::string("gain\0", 5)), false);
    EXPECT_EQ(set("x", "gain"), false);
    EXPECT_EQ(set("g", "nothing"), false);
}

TEST(PreviewCommands, CatalogueDspCheckAndMidiInputsNeedNoAudio) {
    // Audio has failed to start here, so an answer shows that the command does not depend on it.
    FakeStudio studio(FakeStudio::Audio::failed);
    EXPECT_TRUE(studio.json("modules").is_array());
    // Code holding a NUL answers null, which differs from the "unavailable" given for ordinary
    // code.
    EXPECT_EQ(studio.json("dsp_check", Json{{"code", std::string("x\0y", 3)}}), nullptr);
    EXPECT_EQ(studio.json("dsp_check", Json{{"code", "x = 1;"}}), "unavailable");
    EXPECT_TRUE(studio.json("midi_inputs").is_array());
    EXPECT_TRUE(studio.json("audio_devices").is_object());
}

TEST(PreviewCommands, LoadAudioFileMakesTheFileTheSource) {
    FakeStudio studio;
    std::vector<float> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(0.05f * i);
    const std::string path =
        studio.home().write("take 1.wav", orvane::testing::floatWav(tone, {}, 48000));
    // The reply is the bare file name for display, while the source id below carries the full path
    // behind "file:".
    EXPECT_EQ(studio.json("load_audio_file", Json{{"path", path}}), "take 1.wav");
    EXPECT_EQ(meters(studio)["source"], "file:" + path);
    const Reply missing = studio.call("load_audio_file", Json{{"path", path + ".gone"}});
    EXPECT_EQ(missing.kind, Reply::Kind::error);
    EXPECT_EQ(meters(studio)["source"], "file:" + path) << "a failed load keeps the source";
}

// Pairs a way in which audio is absent with the exact text that the commands must then give.
struct AudioRuleCase {
    FakeStudio::Audio audio;
    const char* text;
};

class AudioRule : public ::testing::TestWithParam<AudioRuleCase> {};

TEST_P(AudioRule, CommandsThatNeedAudioRejectWithTheStartError) {
    FakeStudio studio(GetParam().audio);
    // The arguments are complete, so an argument error cannot hide the audio error. The path in
    // the last entry need not exist, since the audio error is expected before any complaint about
    // the file.
    const std::vector<std::pair<const char*, const char*>> calls = {
        {"set_audio_device", "{}"},
        {"select_loop", R"({"id":"mix"})"},
        {"select_phrase", "{}"},
        {"play_note", R"({"kind":0,"key":60,"value":1})"},
        {"transport", "{}"},
        {"meters", R"({"names":[]})"},
        {"get_params", R"({"ids":[]})"},
        {"set_param", R"({"id":"a","value":1})"},
        {"set_node_param", R"({"node":"a","param":"b","value":1})"},
        {"load_audio_file", R"({"path":"/nothing.wav"})"}};
    for (const auto& [name, args] : calls) {
        const Reply r = studio.call(name, Json::parse(args));
        EXPECT_EQ(r.kind, Reply::Kind::error) << name;
        EXPECT_EQ(r.text, GetParam().text) << name;
    }
    // app_info is exempt from the rule: it answers with an empty device and no loops.
    const Json info = studio.json("app_info");
    EXPECT_EQ(info["device"], "");
    EXPECT_EQ(info["loops"], Json::array());
}

// A device that failed to start and audio that is missing altogether have different messages, so
// the whole list of commands runs once for each.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioRule,
    ::testing::Values(AudioRuleCase{FakeStudio::Audio::failed, "no audio output device"},
                      AudioRuleCase{FakeStudio::Audio::missing, "audio unavailable"}));

TEST(PreviewCommands, OnlineStandInsAnswerAsWithoutSignInOrNetwork) {
    FakeStudio studio;
    // Spelled out in full because the comparison is on reply text, where key order and spacing
    // count too.
    const std::string signed_out =
        R"({"signedIn":false,"email":null,"offline":false,"packsError":null})";
    EXPECT_EQ(studio.call("account_status", Json{{"refresh", true}}).text, signed_out);
    EXPECT_EQ(studio.call("account_logout").text, signed_out);
    // Installing has its own answer, since no update is pending; checking for one needs the
    // network and is in the offline list below.
    EXPECT_EQ(studio.call("update_install").text, "no update");
    const std::vector<std::pair<const char*, const char*>> offline = {
        {"account_check", R"({"email":"a@b.c"})"},
        {"account_start", R"({"email":"a@b.c","lang":"en","signup":null})"},
        {"account_verify", R"({"email":"a@b.c","code":"1"})"},
        {"account_details", "{}"},
        {"account_set_newsletter", R"({"on":true})"},
        {"account_delete", "{}"},
        {"news_list", R"({"lang":"en"})"},
        {"update_check", "{}"}};
    for (const auto& [name, args] : offline) {
        const Reply r = studio.call(name, Json::parse(args));
        EXPECT_EQ(r.kind, Reply::Kind::error) << name;
        EXPECT_EQ(r.text, "offline") << name;
    }
    // "refresh" is required: leaving it out is an argument error and not taken as false.
    EXPECT_EQ(studio.call("account_status", Json::object()).text,
              "invalid args `refresh` for command `account_status`: command account_status "
              "missing required key refresh");
}

}  // namespace
}  // namespace orvane_studio
