/*
 * Checks who owns a paint in the scene tree, that duplicates are independent, and how transform,
 * opacity and visibility affect what is drawn. The ownership tests read reference counts: an owner
 * accounts for one hold, and a test that wants to look at a paint after its owner is gone first
 * takes another with ref() and later drops it with Paint::rel. Releasing a scene also releases
 * what it holds, so paints without such an extra hold must not be touched afterwards.
 */
#include <cmath>

#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::EngineTest;
using testing::near;
using testing::ProbeCanvas;
using testing::rect;

using Ownership = EngineTest;

// The tree covers three kinds of holding: root has inner as a child and clipper as its clip, while
// inner has leaf as a child and masker as its mask.
TEST_F(Ownership, RemovingAPaintFromTheCanvasReleasesItsWholeSubtreeOnce) {
    ProbeCanvas pc(10, 10);
    Scene* root = Scene::gen();
    Scene* inner = Scene::gen();
    Shape* leaf = rect(0, 0, 10, 10, 255, 0, 0);
    Shape* clipper = rect(0, 0, 5, 5, 0, 0, 0);
    Shape* masker = rect(0, 0, 5, 5, 255, 255, 255);
    ASSERT_EQ(inner->add(leaf), Result::Success);
    ASSERT_EQ(inner->mask(masker, MaskMethod::Alpha), Result::Success);
    ASSERT_EQ(root->add(inner), Result::Success);
    ASSERT_EQ(root->clip(clipper), Result::Success);
    pc.add(root);
    // Watch three paints deep in the tree through an extra hold each.
    for (Paint* p :
         {static_cast<Paint*>(leaf), static_cast<Paint*>(clipper), static_cast<Paint*>(masker)})
        EXPECT_EQ(p->ref(), 2);
    EXPECT_EQ(leaf->parent(), inner);

    // The canvas had the only hold on root, so this frees root and, through it, inner. Neither
    // pointer may be used from here on; the three watched paints live on through the extra holds.
    ASSERT_EQ(pc.canvas().remove(root), Result::Success);
    EXPECT_TRUE(pc.canvas().paints().empty());
    for (Paint* p :
         {static_cast<Paint*>(leaf), static_cast<Paint*>(clipper), static_cast<Paint*>(masker)}) {
        EXPECT_EQ(p->refCnt(), 1) << "the owners gave up their holds";
        // The former owner is freed, so a parent pointer left in place would dangle.
        EXPECT_EQ(p->parent(), nullptr);
        Paint::rel(p);  // the last hold: frees it (ASan reports a second free or a leak)
    }
}

TEST_F(Ownership, APaintHasOneOwnerAndNeverHoldsItself) {
    Scene* a = Scene::gen();
    Scene* b = Scene::gen();
    Scene* child = Scene::gen();
    ASSERT_EQ(a->add(child), Result::Success);
    EXPECT_EQ(b->add(child), Result::InsufficientCondition) << "already owned by a";
    EXPECT_EQ(child->add(a), Result::InvalidArguments) << "a would contain itself";
    EXPECT_EQ(a->add(a), Result::InvalidArguments);
    // A mask is held by its paint just like a child, so this would close the same cycle as adding
    // a to child.
    EXPECT_EQ(child->mask(a, MaskMethod::Alpha), Result::InvalidArguments);
    EXPECT_EQ(b->remove(child), Result::InvalidArguments) << "not b's child";
    // This frees child too. The refused calls gave b no hold on it, so releasing b afterwards does
    // not free it again.
    Paint::rel(a);
    Paint::rel(b);
}

TEST_F(Ownership, OnlyTheOwnerGivesUpItsHold) {
    Scene* scene = Scene::gen();
    Shape* shape = rect(0, 0, 1, 1, 0, 0, 0);
    ASSERT_EQ(scene->add(shape), Result::Success);
    EXPECT_EQ(shape->unref(), 1) << "unref can't take the scene's hold";
    Paint::rel(shape);  // likewise: the scene still owns it
    EXPECT_EQ(scene->paints().size(), 1u);
    // A hold taken with ref() can be given back, which leaves the count at the scene's own 1.
    EXPECT_EQ(shape->ref(), 2);
    EXPECT_EQ(shape->unref(), 1);
    Paint::rel(scene);
}

TEST_F(Ownership, SceneListsChildrenInOrderAndRemoveAllReleasesThem) {
    Scene* scene = Scene::gen();
    Shape* first = rect(0, 0, 1, 1, 0, 0, 0);
    Shape* second = rect(0, 0, 1, 1, 0, 0, 0);
    Shape* below = rect(0, 0, 1, 1, 0, 0, 0);
    scene->add(first);
    scene->add(second);
    // The second argument names the child to insert in front of, so the order becomes below,
    // first, second.
    scene->add(below, first);
    EXPECT_EQ(scene->paints(), (std::list<Paint*>{below, first, second}));
    // Without this hold second would be freed by remove() and its count could not be read.
    second->ref();
    ASSERT_EQ(scene->remove(), Result::Success);
    EXPECT_TRUE(scene->paints().empty());
    EXPECT_EQ(second->refCnt(), 1);
    Paint::rel(second);
    Paint::rel(scene);
}

using Duplicate = EngineTest;

TEST_F(Duplicate, CopiesChildrenClipAndStateDeep) {
    Scene* original = Scene::gen();
    Shape* child = rect(0, 0, 10, 10, 255, 0, 0);
    original->add(child);
    // The clip is half as wide as the child. Moved by 2, the ink should span x = 2 to 7, so pixel
    // 8 would be red if the copy had lost its clip.
    original->clip(rect(0, 0, 5, 10, 0, 0, 0));
    original->opacity(200);
    original->translate(2, 0);

    auto* copy = static_cast<Scene*>(original->duplicate());
    ASSERT_NE(copy, nullptr);
    // Nothing owns the copy yet; the canvas takes it over further down.
    EXPECT_EQ(copy->refCnt(), 0);
    EXPECT_EQ(copy->parent(), nullptr);
    ASSERT_EQ(copy->paints().size(), 1u);
    EXPECT_NE(copy->paints().front(), child);
    EXPECT_EQ(copy->paints().front()->parent(), copy);
    EXPECT_EQ(copy->opacity(), 200);
    EXPECT_EQ(copy->transform().e13, 2);

    // Changing and then freeing the original leaves the copy as it was.
    child->fill(0, 0, 255);
    // The original's child goes with it, so a copy that shared the child would now draw from freed
    // memory.
    Paint::rel(original);
    ProbeCanvas pc(20, 10);
    pc.add(copy);
    pc.draw();
    EXPECT_TRUE(near(pc.at(4, 5), {255, 0, 0, 200})) << "red, inside the copied clip";
    EXPECT_TRUE(near(pc.at(8, 5), testing::kClear))
        << "outside the copied clip (5 wide, moved by 2)";
    EXPECT_TRUE(near(pc.at(1, 5), testing::kClear)) << "left of the moved content";
}

using PaintBasics = EngineTest;

TEST_F(PaintBasics, TransformMovesAndTranslateSetsOnlyTheOffset) {
    ProbeCanvas pc(40, 40);
    Shape* s = rect(0, 0, 10, 10, 0, 255, 0);
    // Scale by 2 and move to (20, 4); then translate replaces the offset only.
    s->transform({2, 0, 20, 0, 2, 4, 0, 0, 1});
    // The scale of 2 stays, so the 10 wide square covers 10 to 30 on both axes. The pixels checked
    // below lie just inside and just outside that box.
    s->translate(10, 10);
    EXPECT_EQ(s->transform().e11, 2);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(11, 11), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pc.at(29, 29), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pc.at(31, 31), testing::kClear));
    EXPECT_TRUE(near(pc.at(9, 9), testing::kClear));
}

TEST_F(PaintBasics, HiddenTransparentAndFlattenedPaintsDrawNothing) {
    ProbeCanvas pc(10, 10);
    Shape* hidden = rect(0, 0, 10, 10, 255, 0, 0);
    hidden->visible(false);
    Shape* transparent = rect(0, 0, 10, 10, 255, 0, 0);
    transparent->opacity(0);
    Shape* flattened = rect(0, 0, 10, 10, 255, 0, 0);
    // A zero x scale squeezes the shape to no width and leaves a matrix that has no inverse.
    flattened->transform({0, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(flattened->transform(Matrix{std::nanf(""), 0, 0, 0, 1, 0, 0, 0, 1}),
              Result::InvalidArguments);
    pc.add(hidden);
    pc.add(transparent);
    pc.add(flattened);
    pc.draw();
    // All three paints share the canvas, so ink from any one of them fails the test.
    EXPECT_TRUE(pc.inkBounds(0).empty());
}

}  // namespace
}  // namespace tvg
