// The way into the edit ring under a flood: gestures stay balanced, the
// ends always find a slot, and the last value of a parameter is never lost.
#include "plugin/params/edit_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace orvane::plugin {
namespace {

using Kind = ParamEdit::Kind;

ParamEdit edit(Kind kind, int index, double value = 0) {
    return {kind, index, value, static_cast<std::uint32_t>(100 + index)};
}

std::vector<ParamEdit> drain(EditRing& ring) {
    std::vector<ParamEdit> seen;
    ring.drain([&](const ParamEdit& e) { seen.push_back(e); });
    return seen;
}

// Checks what a host would: every parameter's gestures alternate begin, end
// and close; returns the last value sent per parameter.
std::map<int, double> hostView(const std::vector<ParamEdit>& edits) {
    std::map<int, bool> open;
    std::map<int, double> last;
    for (const ParamEdit& e : edits) {
        if (e.kind == ParamEdit::GestureBegin) {
            EXPECT_FALSE(open[e.index]) << "a second begin for " << e.index;
            open[e.index] = true;
        } else if (e.kind == ParamEdit::GestureEnd) {
            EXPECT_TRUE(open[e.index]) << "an end without a begin for " << e.index;
            open[e.index] = false;
        } else {
            last[e.index] = e.value;
        }
    }
    for (const auto& [index, isOpen] : open) EXPECT_FALSE(isOpen) << "left open: " << index;
    return last;
}

TEST(EditQueue, AFullRingKeepsTheLastValueAndRoomForEveryEnd) {
    EditRing ring;
    EditQueue queue(ring);
    // Ten gestures begin, then values flood the ring.
    for (int p = 0; p < 10; ++p) ASSERT_TRUE(queue.push(edit(ParamEdit::GestureBegin, p)));
    for (int i = 0; i < 5000; ++i) queue.push(edit(ParamEdit::Value, i % 10, i));
    EXPECT_EQ(ring.freeSlots(), 10u) << "the ends' slots stay free";
    EXPECT_EQ(queue.waiting(), 10u);
    // A new gesture finds no room for its end: it is not begun at all.
    EXPECT_FALSE(queue.push(edit(ParamEdit::GestureBegin, 50)));
    queue.push(edit(ParamEdit::Value, 50, 1.5));
    queue.push(edit(ParamEdit::GestureEnd, 50));
    for (int p = 0; p < 10; ++p) EXPECT_TRUE(queue.push(edit(ParamEdit::GestureEnd, p)));

    std::vector<ParamEdit> all = drain(ring);
    while (!queue.retry()) {
        const auto more = drain(ring);
        ASSERT_FALSE(more.empty()) << "retry made no progress";
        all.insert(all.end(), more.begin(), more.end());
    }
    const auto more = drain(ring);
    all.insert(all.end(), more.begin(), more.end());

    const auto last = hostView(all);
    for (int p = 0; p < 10; ++p) EXPECT_EQ(last.at(p), 4990.0 + p) << p;
    EXPECT_EQ(last.at(50), 1.5);
    // Each value waited behind its gesture's end and came before it.
    for (int p = 0; p < 10; ++p) {
        int lastValue = -1, end = -1;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].index != p) continue;
            if (all[i].kind == ParamEdit::Value) lastValue = static_cast<int>(i);
            if (all[i].kind == ParamEdit::GestureEnd) end = static_cast<int>(i);
        }
        EXPECT_LT(lastValue, end) << p;
    }
}

TEST(EditQueue, GesturesOfOneParameterNestAndAnEndAloneIsDropped) {
    EditRing ring;
    EditQueue queue(ring);
    queue.push(edit(ParamEdit::GestureEnd, 3));  // nothing open
    queue.push(edit(ParamEdit::GestureBegin, 3));
    queue.push(edit(ParamEdit::GestureBegin, 3));  // the studio joins the GUI's gesture
    queue.push(edit(ParamEdit::Value, 3, 0.25));
    queue.push(edit(ParamEdit::GestureEnd, 3));
    EXPECT_TRUE(queue.open(3));
    queue.push(edit(ParamEdit::GestureEnd, 3));
    EXPECT_FALSE(queue.open(3));
    const auto seen = drain(ring);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, ParamEdit::GestureBegin);
    EXPECT_EQ(seen[1].value, 0.25);
    EXPECT_EQ(seen[2].kind, ParamEdit::GestureEnd);
    EXPECT_EQ(seen[2].clapId, 103u);
}

}  // namespace
}  // namespace orvane::plugin
