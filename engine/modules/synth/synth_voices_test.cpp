// The synth's note handling: the note queue within a block, voice allocation in poly,
// mono and legato modes, glide, bend and the output stage.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/dsp/math.h"
#include "engine/modules/synth/envelope.h"
#include "engine/testing/synth_runner.h"

namespace orvane::modules::synth {
namespace {

using orvane::testing::StereoSignal;
using orvane::testing::Synth;
using orvane::testing::SynthRunner;

constexpr int kBlock = 32;

bool allZero(const std::vector<float>& samples) {
    for (float s : samples)
        if (s != 0.0f) return false;
    return true;
}

// Plays `notes` one block apart (so each is older than the next) and returns the
// runner.
void playApart(SynthRunner& s, int first, int count) {
    for (int note = first; note < first + count; ++note) {
        s.synth().noteOn(note, 1.0f, 0);
        s.run(kBlock);
    }
}

int voiceOf(const SynthRunner& s, int note) {
    for (int i = 0; i < Synth::kVoices; ++i)
        if (s.voice(i).active && s.voice(i).note == note) return i;
    return -1;
}

TEST(SynthPoly, SixteenVoicesByDefaultAndTheSeventeenthNoteStealsTheOldest) {
    SynthRunner s;
    playApart(s, 40, 16);
    EXPECT_EQ(s.activeVoices(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.voice(i).note, 40 + i);

    s.synth().noteOn(56, 1.0f, 31);  // one frame into its attack
    s.run(kBlock);
    EXPECT_EQ(s.activeVoices(), 16);
    EXPECT_FALSE(s.voice(16).active);  // only the first 16 voices take part
    EXPECT_EQ(s.voice(0).note, 56);    // note 40 was the oldest
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kAttack);
}

TEST(SynthPoly, AStolenVoiceIsTheOneInReleaseWithTheLowestLevel) {
    SynthRunner s;
    playApart(s, 40, 16);
    s.synth().noteOff(45, 0);
    s.run(kBlock * 10);
    s.synth().noteOff(47, 0);
    s.run(kBlock);
    const int released = voiceOf(s, 45);
    ASSERT_GE(released, 0);
    ASSERT_EQ(s.voice(released).envelopes[0].stage, Envelope::kRelease);
    ASSERT_LT(s.voice(released).envelopes[0].level, s.voice(voiceOf(s, 47)).envelopes[0].level);

    s.synth().noteOn(70, 1.0f, 0);
    s.run(kBlock);
    EXPECT_EQ(s.voice(released).note, 70);
    EXPECT_EQ(voiceOf(s, 40), 0);  // the oldest still plays
}

TEST(SynthPoly, ANoteAlreadySoundingReusesItsVoiceAndAttacksFromItsLevel) {
    SynthRunner s;
    playApart(s, 60, 1);
    s.run(kBlock * 40);
    const float level = s.voice(0).envelopes[0].level;
    ASSERT_GT(level, 0.5f);
    s.synth().noteOn(60, 1.0f, 31);  // one frame after it
    s.run(kBlock);
    EXPECT_EQ(s.activeVoices(), 1);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kAttack);
    EXPECT_GT(s.voice(0).envelopes[0].level, level);
}

TEST(SynthPoly, FewerVoicesLeaveTheOthersSoundingUntilTheirNoteOff) {
    SynthRunner s;
    playApart(s, 40, 4);
    s.set("voices", 1);  // "2"
    playApart(s, 50, 1);
    EXPECT_EQ(s.voice(0).note, 50);  // stole the older of the first two
    EXPECT_EQ(s.voice(3).note, 43);  // beyond the new count, still sounding
    s.synth().noteOff(43, 0);
    s.run(kBlock);
    EXPECT_EQ(s.voice(3).envelopes[0].stage, Envelope::kRelease);
}

// Mono and legato: a long attack and a sustain of 0.5 show whether a note attacks again.
std::map<std::string, float> monoSettings(float mode) {
    return {{"mode", mode},
            {"env1.attack", 0.01f},
            {"env1.decay", 0.01f},
            {"env1.sustain", 0.5f},
            {"glide", 0.1f}};
}

TEST(SynthMono, EveryKeyAttacksAgainButReturningToAHeldKeyDoesNot) {
    SynthRunner s(monoSettings(1));
    s.synth().noteOn(60, 1.0f, 0);
    s.run(4800);
    ASSERT_EQ(s.voice(0).envelopes[0].stage, Envelope::kSustain);

    s.synth().noteOn(64, 1.0f, 0);
    s.run(kBlock);
    EXPECT_EQ(s.activeVoices(), 1);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kAttack);
    EXPECT_EQ(s.voice(0).target, 64.0);
    s.run(4800);

    s.synth().noteOff(64, 0);
    s.run(kBlock);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kSustain);  // no new attack
    EXPECT_EQ(s.voice(0).target, 60.0);
    EXPECT_EQ(s.voice(0).note, 60);
    s.synth().noteOff(60, 0);
    s.run(kBlock);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kRelease);
}

TEST(SynthLegato, ASecondKeyGlidesWithoutAttackAndTheLastKeyReleases) {
    SynthRunner s(monoSettings(2));
    s.synth().noteOn(60, 1.0f, 0);
    s.run(4800);
    ASSERT_EQ(s.voice(0).envelopes[0].stage, Envelope::kSustain);

    s.synth().noteOn(64, 1.0f, 0);
    s.run(kBlock * 10);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kSustain);
    EXPECT_EQ(s.voice(0).target, 64.0);
    EXPECT_GT(s.voice(0).pitch, 60.0);  // on its way
    EXPECT_LT(s.voice(0).pitch, 63.0);
    s.run(9600);  // 0.1 s covers 99% of the glide
    EXPECT_NEAR(s.voice(0).pitch, 64.0, 0.05);

    s.synth().noteOff(64, 0);
    s.run(kBlock);
    EXPECT_EQ(s.voice(0).target, 60.0);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kSustain);
    s.synth().noteOff(60, 0);
    s.run(kBlock);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kRelease);
    EXPECT_EQ(s.activeVoices(), 1);  // the other voices never play
}

TEST(SynthMono, VoicesLeftFromPolyModeEndByTheirNoteOffs) {
    SynthRunner s;
    for (int note : {60, 64, 67}) s.synth().noteOn(note, 1.0f, 0);
    s.run(kBlock);
    ASSERT_EQ(s.activeVoices(), 3);
    s.set("mode", 1);
    for (int note : {60, 64, 67}) s.synth().noteOff(note, 0);
    s.run(kBlock);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.voice(i).envelopes[0].stage, Envelope::kRelease) << i;
}

TEST(SynthGlide, ANewPolyVoiceStartsFromThePreviousNoteOnlyWithGlide) {
    for (const float glide : {0.0f, 0.2f}) {
        SynthRunner s({{"glide", glide}});
        playApart(s, 48, 1);
        s.synth().noteOn(60, 1.0f, 31);
        s.run(kBlock);
        const Synth::Voice& v = s.voice(1);
        ASSERT_EQ(v.note, 60);
        if (glide == 0.0f) {
            EXPECT_EQ(v.pitch, 60.0);
        } else {
            EXPECT_GT(v.pitch, 48.0);
            EXPECT_LT(v.pitch, 48.5);
        }
    }
}

// Two synths that differ only in the given settings and note, with the same random
// draws, play one note for 0.1 s.
StereoSignal play(std::map<std::string, float> settings, int note, float bend = 0.0f,
                  int offset = 0) {
    settings.emplace("filter1.keyTrack", 0.0f);  // the filter follows the key, not the bend
    SynthRunner s(settings);
    s.synth().pitchBend(bend);
    s.synth().noteOn(note, 0.8f, offset);
    return s.run(4800);
}

TEST(SynthOutput, ABendOfOneWithRangeTwoIsExactlyTwoSemitonesUp) {
    const StereoSignal bent = play({}, 69, 1.0f);
    const StereoSignal plain = play({}, 71);
    EXPECT_EQ(bent.left, plain.left);
    EXPECT_EQ(bent.right, plain.right);
    EXPECT_NE(play({}, 69).left, plain.left);
    // A range of 12 makes a bend of -0.5 six semitones down.
    EXPECT_EQ(play({{"bend", 12.0f}}, 77, -0.5f).left, play({{"bend", 12.0f}}, 71).left);
}

TEST(SynthOutput, PanLeftSilencesTheRightAndKeepsTheLeftAtFullGain) {
    const StereoSignal centre = play({}, 60);
    const StereoSignal left = play({{"pan", -1.0f}}, 60);
    EXPECT_FALSE(allZero(centre.right));
    EXPECT_TRUE(allZero(left.right));
    EXPECT_EQ(left.left, centre.left);
    EXPECT_TRUE(allZero(play({{"pan", 1.0f}}, 60).left));
}

TEST(SynthOutput, LevelMinusSixDecibelsScalesByAboutHalf) {
    const StereoSignal full = play({{"level", 0.0f}}, 60);
    const StereoSignal lower = play({{"level", -6.0f}}, 60);
    int compared = 0;
    for (size_t n = 0; n < full.left.size(); ++n) {
        if (std::fabs(full.left[n]) < 1e-3f) continue;
        EXPECT_NEAR(lower.left[n] / full.left[n], 0.501187, 1e-5) << n;
        ++compared;
    }
    EXPECT_GT(compared, 1000);
}

TEST(SynthOutput, ANoteOnAtOffsetTenLeavesTheFramesBeforeItSilent) {
    const StereoSignal out = play({}, 60, 0.0f, 10);
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(out.left[static_cast<size_t>(n)], 0.0f) << n;
        EXPECT_EQ(out.right[static_cast<size_t>(n)], 0.0f) << n;
    }
    EXPECT_NE(out.left[10], 0.0f);
}

TEST(SynthNotes, EventsTakeEffectAtTheirOffsetsInArrivalOrder) {
    SynthRunner s;
    // Beyond the block: at its end; smaller than the one before: at the earlier offset.
    s.synth().noteOn(60, 1.0f, 20);
    s.synth().noteOn(64, 1.0f, 5);
    s.synth().noteOn(67, 1.0f, 500);
    s.run(kBlock);
    const Synth::Voice& first = s.voice(0);
    const Synth::Voice& second = s.voice(1);
    const Synth::Voice& third = s.voice(2);
    ASSERT_TRUE(first.active && second.active && third.active);
    // Envelopes stepped 12, 12 and 0 frames: the first two alike, the third untouched.
    EXPECT_EQ(first.envelopes[0].level, second.envelopes[0].level);
    EXPECT_GT(first.envelopes[0].level, 0.0f);
    EXPECT_EQ(third.envelopes[0].level, 0.0f);

    // A note-on and a note-off of one note at the same offset start and release it.
    // (Released at level 0, the voice ends with the block.)
    s.synth().noteOn(72, 1.0f, 8);
    s.synth().noteOff(72, 8);
    s.run(kBlock);
    EXPECT_EQ(s.voice(3).note, 72);
    EXPECT_GT(s.voice(3).stamp, third.stamp);
    EXPECT_FALSE(s.voice(3).active);
    EXPECT_EQ(s.voice(3).envelopes[0].stage, Envelope::kIdle);
    EXPECT_EQ(s.activeVoices(), 3);
}

TEST(SynthNotes, AfterAllNotesOffTheNextBlockIsSilentAndQueuedNotesAreGone) {
    SynthRunner s;
    for (int note : {48, 55, 60, 64}) s.synth().noteOn(note, 1.0f, 0);
    ASSERT_FALSE(allZero(s.run(kBlock * 8).left));
    s.synth().noteOn(70, 1.0f, 3);
    s.synth().allNotesOff();
    const StereoSignal after = s.run(kBlock);
    EXPECT_TRUE(allZero(after.left));
    EXPECT_TRUE(allZero(after.right));
    EXPECT_EQ(s.activeVoices(), 0);

    // The next note starts its envelope from 0.
    s.synth().noteOn(60, 1.0f, 31);
    s.run(kBlock);
    EXPECT_LT(s.voice(0).envelopes[0].level, 0.01f);
}

TEST(SynthNotes, NoteOffsBeyondAFullQueueStillEndTheirVoices) {
    SynthRunner s;
    playApart(s, 60, 16);
    // 64 note-offs of silent keys fill the queue before the sounding keys' note-offs.
    for (int i = 0; i < 64; ++i) s.synth().noteOff(i % 32, 0);
    for (int note = 60; note < 76; ++note) s.synth().noteOff(note, 0);
    s.synth().noteOn(100, 1.0f, 0);  // a note-on past the queue is still dropped
    s.run(kBlock);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(s.voice(i).note, 100);
        EXPECT_EQ(s.voice(i).envelopes[0].stage, Envelope::kRelease) << i;
    }
    s.run(48000);
    EXPECT_EQ(s.activeVoices(), 0);
    EXPECT_TRUE(allZero(s.run(kBlock).left));
}

TEST(SynthNotes, NoteOffsBeyondAFullQueueComeAfterTheQueuedEvents) {
    SynthRunner s;
    s.synth().noteOn(60, 1.0f, 0);
    for (int i = 0; i < 64; ++i)
        if (i != 60) s.synth().noteOff(i, 0);
    s.synth().noteOff(60, 4);  // the 65th event
    s.run(kBlock);
    EXPECT_EQ(s.voice(0).note, 60);
    EXPECT_EQ(s.voice(0).envelopes[0].stage, Envelope::kRelease);
    EXPECT_GT(s.voice(0).envelopes[0].level, 0.0f);  // four frames of attack before it
}

}  // namespace
}  // namespace orvane::modules::synth
