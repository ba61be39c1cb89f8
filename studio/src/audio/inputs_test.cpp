/*
 * Checks both inputs from end to end without audio hardware. One test sends raw MIDI bytes through
 * the sink and listens to blocks it renders itself; the other starts the audio state on a fake
 * device, loads files through it and reads back the source, its id and the position.
 */
#include "studio/src/audio/inputs.h"

#include <gtest/gtest.h>

#include "engine/testing/temp_folder.h"
#include "engine/testing/wav_bytes.h"
#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/fake_backend.h"
#include "studio/src/audio/render.h"
#include "studio/src/midi/message.h"

namespace orvane_studio::audio {
namespace {

TEST(MidiSink, KeyboardMessagesPlayTheLiveEngine) {
    auto shared = testing::loaded(testing::synth_project());
    // With no phrase playing, the first block must be silent, so later sound can only come from
    // the MIDI messages.
    shared->phrase.store(kNoPhrase);
    RenderState state(shared, 2, 48000.0f);
    const midi::EventSink sink = midi_sink(shared);
    // The three owners are the local pointer, the render state and the sink.
    EXPECT_EQ(shared.use_count(), 3) << "the sink holds a share";

    std::vector<float> buffer(2 * 4096);
    const auto play = [&] {
        render(*shared, state, buffer.data(), buffer.size(), 2, 48000.0f);
        return testing::peak(buffer);
    };
    EXPECT_EQ(play(), 0.0f);
    // Status 0x93 is a note-on on the fourth MIDI channel, here key 60 at velocity 100.
    const std::uint8_t noteOn[] = {0x93, 60, 100};
    midi::play(sink, noteOn);
    EXPECT_GT(play(), 0.01f);
    const std::uint8_t allNotesOff[] = {0xB0, 123};
    midi::play(sink, allNotesOff);
    // The note needs time to die away: 30 blocks of 4096 frames are 122880 frames, or 2.56 s at
    // 48000 Hz, before the block that is measured.
    for (int i = 0; i < 30; ++i) play();
    EXPECT_LT(play(), 1e-4f);
}

TEST(FileSource, ADecodedFileBecomesThePreviewSource) {
    auto backend = std::make_shared<FakeBackend>();
    // The device runs at 8000 Hz like the file written below, so decoding at the output rate needs
    // no resampling and the samples can be compared exactly.
    backend->set_devices({testing::device("Out", {8000, 2, SampleFormat::F32})}, 0);
    auto started = Audio::start_with(backend);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Audio>>(started));
    Audio& audio = *std::get<std::unique_ptr<Audio>>(started);
    audio.set_source(audio.loops[0]);
    // A loop and a position other than 0 are set first, so the checks below show that the file
    // replaced the one and rewound the other.
    audio.shared->position.store(77);

    orvane::testing::TempFolder folder;
    const std::string path = folder.write(
        "take 1.wav", orvane::testing::floatWav({0.5f, 0.25f, 0.125f, 0.0f}, {}, 8000));
    const Result<std::string> loaded = play_file(&audio, std::nullopt, path);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << std::get<Error>(loaded).text;
    EXPECT_EQ(std::get<std::string>(loaded), "take 1.wav");
    EXPECT_EQ(audio.source_id(), "file:" + path);
    EXPECT_EQ(audio.shared->position.load(), 0u);
    const auto source = audio.shared->source.share();
    EXPECT_EQ(source->left, (std::vector<float>{0.5f, 0.25f, 0.125f, 0.0f}));
    EXPECT_EQ(source->right, source->left) << "a mono file plays on both sides";

    // A failure keeps the source.
    const std::string text = folder.write("notes.wav", {'h', 'i', '\n'});
    const Result<std::string> refused = play_file(&audio, std::nullopt, text);
    ASSERT_TRUE(std::holds_alternative<Error>(refused));
    EXPECT_EQ(std::get<Error>(refused).text, "this file is not an audio format Orvane can read");
    EXPECT_EQ(audio.source_id(), "file:" + path);

    // The path is readable, so the error can only come from the missing audio, which is checked
    // before decoding.
    const Result<std::string> missing = play_file(nullptr, std::nullopt, path);
    EXPECT_EQ(std::get<Error>(missing).text, "audio unavailable");
}

}  // namespace
}  // namespace orvane_studio::audio
