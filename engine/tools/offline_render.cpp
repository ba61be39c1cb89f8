/*
 * Turns options into a finished stereo buffer in three stages: settle the rate and length, set up
 * the engine, then run it block by block. Notes become a list of on and off events sorted by
 * frame, and a single cursor walks that list as blocks advance. Each block gets its events, its
 * slice of input and its transport position before the engine processes it straight into the
 * result.
 */
#include "engine/tools/offline_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/dsp/audio_file.h"
#include "engine/project/number_text.h"
#include "engine/project/project.h"

namespace orvane::render {
namespace {

constexpr double kNoteTailSeconds = 2.0;

// An event at its absolute frame from the start of the render; the offset within a block is filled
// in later.
struct TimedEvent {
    long long frame = 0;
    NoteEvent event;
};

std::vector<TimedEvent> noteEvents(const std::vector<NoteSpec>& notes, double rate) {
    std::vector<TimedEvent> out;
    for (const NoteSpec& n : notes) {
        long long on = std::llround(n.start * rate);
        // Rounding the end time, not the length, lets a note that ends where another starts land
        // on the same frame.
        long long off = std::llround((n.start + n.length) * rate);
        out.push_back({on, NoteEvent{0, 0, n.key, n.velocity}});
        // The off comes at least one frame after its on: a note of length 0 at 0.5 s and 48000 Hz
        // goes on at 24000 and off at 24001.
        out.push_back({std::max(off, on + 1), NoteEvent{1, 0, n.key, 0.0f}});
    }
    // Stable: at one frame, a note off written before a note on keeps its place.
    std::stable_sort(out.begin(), out.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    return out;
}

}  // namespace

Rendered renderProject(const Options& options) {
    Project project = Project::load(options.project);

    std::shared_ptr<const dsp::AudioData> input;
    if (!options.input.empty()) input = dsp::loadAudioFile(options.input);

    // An explicit rate wins, then the input's, then 48000. Input is not resampled, so a differing
    // rate is refused.
    double rate = options.rate.value_or(input ? input->sampleRate : 48000.0);
    if (input && input->sampleRate != rate)
        throw std::runtime_error(options.input + ": the file's rate " +
                                 formatGeneral(input->sampleRate) + " Hz differs from --rate " +
                                 formatGeneral(rate));

    long long frames = 0;
    if (options.seconds) {
        frames = std::llround(*options.seconds * rate);
    } else if (input) {
        frames = static_cast<long long>(input->left.size());
    } else if (!options.notes.empty()) {
        double end = 0;
        // The latest end counts, not the last note listed: notes ending at 1.5 s and 1.0 s give
        // 3.5 s, or 168000 frames at 48000 Hz.
        for (const NoteSpec& n : options.notes) end = std::max(end, n.start + n.length);
        frames = std::llround((end + kNoteTailSeconds) * rate);
    } else {
        throw std::runtime_error("nothing to render: give -i IN.wav, --note or --seconds");
    }

    Engine engine;
    engine.load(project);
    engine.prepare(rate);
    for (size_t i = 0; i < engine.parameters().size(); ++i)
        engine.setParameter(static_cast<int>(i), engine.parameters()[i].defaultValue);
    engine.setTempo(options.tempo);
    engine.setTransport(true, 0.0);

    Rendered r;
    r.rate = rate;
    r.left.assign(static_cast<size_t>(frames), 0.0f);
    r.right.assign(static_cast<size_t>(frames), 0.0f);

    std::vector<TimedEvent> timed = noteEvents(options.notes, rate);
    std::vector<NoteEvent> blockEvents;
    // Room for all events at once, so the vector does not reallocate inside the loop.
    blockEvents.reserve(timed.size());
    std::vector<float> inL(static_cast<size_t>(options.block)), inR(inL.size());
    size_t nextEvent = 0;
    // At tempo 120 and 48000 Hz, the block starting at frame 24000 is at beat 1.
    const double beatsPerFrame = options.tempo / 60.0 / rate;

    // options.block must be positive, since the loop advances by it. The last block may be
    // shorter.
    for (long long start = 0; start < frames; start += options.block) {
        int n = static_cast<int>(std::min<long long>(options.block, frames - start));
        blockEvents.clear();
        // Relies on the sorted order: the cursor only moves forward. Events at or beyond the end
        // of the render are not sent.
        while (nextEvent < timed.size() && timed[nextEvent].frame < start + n) {
            NoteEvent e = timed[nextEvent].event;
            // With blocks of 512, an event at frame 1000 falls in the block starting at 512 and
            // gets offset 488. A frame before the block start becomes 0.
            e.offset = static_cast<int>(std::max<long long>(0, timed[nextEvent].frame - start));
            blockEvents.push_back(e);
            ++nextEvent;
        }
        for (int i = 0; i < n; ++i) {
            size_t at = static_cast<size_t>(start + i);
            // Past the end of the input the engine gets silence, so a longer --seconds can capture
            // a tail. A mono file feeds both channels.
            bool have = input && at < input->left.size();
            inL[i] = have ? input->left[at] : 0.0f;
            inR[i] = have ? (input->right.empty() ? input->left[at] : input->right[at]) : 0.0f;
        }
        const float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {r.left.data() + start, r.right.data() + start};
        // Computed from the start frame instead of summed per block, so rounding errors do not
        // build up.
        engine.setTransport(true, static_cast<double>(start) * beatsPerFrame);
        engine.process(in, 2, out, 2, n, blockEvents.data(), static_cast<int>(blockEvents.size()),
                       nullptr, 0);
        engine.collectGarbage();
    }
    return r;
}

}  // namespace orvane::render
