/*
 * Builds small Lottie documents out of string helpers and checks what is refused and with which
 * words. The first test feeds a table of documents to checkedLottie and also loads each through
 * Animation, expecting both to agree. The second puts files and a named pipe on disk to exercise
 * image assets, and the third asks a loaded animation for frames far beyond both ends. The
 * repeater and stroke helpers end in a comma, so their output has to be followed by another item.
 */
#include "gui/vg/lottie_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gui/vg/testing/image_fixtures.h"
#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

// A 100 x 100 Lottie of frames ip..op at 30 fps with the given assets and layers.
std::string lottie(const std::string& layers, const std::string& assets = "",
                   const std::string& frames = R"("ip": 0, "op": 30)") {
    // `frames` is pasted in as raw JSON fields, so a case can replace "ip" and "op" together.
    return R"({"v": "5.7.0", "fr": 30, )" + frames + R"(, "w": 100, "h": 100, "assets": [)" +
           assets + R"(], "layers": [)" + layers + "]}";
}

// A shape layer: a rectangle with the extra shape items, filled red.
std::string shapeLayer(const std::string& items) {
    // `items` lands between the rectangle and the fill, so it has to be empty or end with a comma.
    // The rectangle's largest number is 50, which keeps the geometry extent below the picture's
    // side of 100.
    return R"({"ty": 4, "ind": 1, "ip": 0, "op": 30, "st": 0, "ks": {}, "shapes": [)"
           R"({"ty": "rc", "d": 1, "p": {"a": 0, "k": [50, 50]}, "s": {"a": 0, "k": [20, 20]},)"
           R"( "r": {"a": 0, "k": 0}}, )" +
           items + R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": {"a": 0, "k": 100}}]})";
}

// `copies` is a whole property object rather than a number, which lets a case pass keyframes.
std::string repeater(const std::string& copies) {
    return R"({"ty": "rp", "c": )" + copies +
           R"(, "o": {"a": 0, "k": 0}, "m": 1, "tr": {"ty": "tr", "o": {"a": 0, "k": [1, 0]}}}, )";
}

// The same number serves as dash and gap, so the period is twice `dash`: "1" gives a period of 2.
std::string dashedStroke(const std::string& dash) {
    return R"({"ty": "st", "c": {"a": 0, "k": [0, 0, 1, 1]}, "o": {"a": 0, "k": 100},)"
           R"( "w": {"a": 0, "k": 2}, "lc": 1, "lj": 1, "d": [)"
           R"({"n": "d", "v": {"a": 0, "k": )" +
           dash + R"(}}, {"n": "g", "v": {"a": 0, "k": )" + dash + R"(}}]}, )";
}

std::string precompLayer(const std::string& id) {
    return R"({"ty": 0, "ind": 1, "refId": ")" + id +
           R"(", "ip": 0, "op": 30, "st": 0, "w": 100, "h": 100, "ks": {}})";
}

// Precompositions p1..pn, each holding `fan` layers of the one below; p0 holds one shape.
std::string precompFanOut(int levels, int fan) {
    // A level weighs fan * (1 + the weight below), and p0 weighs 1. With a fan of 8, p1 to p3
    // weigh 16, 136 and 1096, so three levels come to 1097 with the top layer and pass. The fourth
    // level goes over 2000 at its second reference, at 2194.
    std::string assets = R"({"id": "p0", "layers": [)" + shapeLayer("") + "]}";
    for (int l = 1; l <= levels; ++l) {
        assets += R"(, {"id": "p)" + std::to_string(l) + R"(", "layers": [)";
        for (int i = 0; i < fan; ++i)
            assets += (i ? ", " : "") + precompLayer("p" + std::to_string(l - 1));
        assets += "]}";
    }
    return lottie(precompLayer("p" + std::to_string(levels)), assets);
}

// The folder goes into "u" and the name into "p", which the checker joins into one path. The id
// has to match the refId of the layer that uses the image.
std::string imageAsset(const std::string& folder, const std::string& name) {
    return R"({"id": "img", "w": 2, "h": 2, "u": ")" + folder + R"(", "p": ")" + name +
           R"(", "e": 0})";
}

// Returns an empty string for an accepted document, so the result compares directly with a case's
// expected reason. An empty `dir` means that there is no resource folder.
std::string refusal(const std::string& json, const std::string& dir = "") {
    const auto result =
        detail::checkedLottie(reinterpret_cast<const uint8_t*>(json.data()), json.size(), dir);
    const auto* refused = std::get_if<detail::LottieRefusal>(&result);
    return refused ? refused->reason : std::string();
}

// The dash cases follow from a least period of 0.1 for a 100 x 100 picture. Ten copies raise it to
// 1, which a period of 2 meets; a thousand raise it to 100, which it doesn't. A square of 1e6
// raises it to 1000 by its extent alone.
TEST(LottieCheck, DocumentsBeyondTheLimitsAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::string json;
        const char* reason;  // empty: accepted
    } cases[] = {
        {"a plain square", lottie(shapeLayer("")), ""},
        {"a repeater of 1e9 copies", lottie(shapeLayer(repeater(R"({"a": 0, "k": 1e9})"))),
         "a repeater makes 1000000000 copies (at most 1000)"},
        {"a repeater animated to 1e9 copies",
         lottie(
             shapeLayer(repeater(R"({"a": 1, "k": [{"t": 0, "s": [3]}, {"t": 9, "s": [1e9]}]})"))),
         "a repeater makes 1000000000 copies (at most 1000)"},
        {"two repeaters of 100",
         lottie(
             shapeLayer(repeater("{\"a\": 0, \"k\": 100}") + repeater("{\"a\": 0, \"k\": 100}"))),
         "nested repeaters make 10000 copies (at most 1000)"},
        {"a repeater of 10", lottie(shapeLayer(repeater(R"({"a": 0, "k": 10})"))), ""},
        {"dashes of 1e-6", lottie(shapeLayer(dashedStroke("1e-6"))),
         "a dash pattern of 2e-06 is too fine for the picture (at least 0.1)"},
        {"dashes of 2", lottie(shapeLayer(dashedStroke("2"))), ""},
        {"dashes of 2 around a square of 1e6",
         lottie(
             R"({"ty": 4, "ind": 1, "ip": 0, "op": 30, "st": 0, "ks": {}, "shapes": [)"
             R"({"ty": "rc", "d": 1, "p": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [1e6, 1e6]},)"
             R"( "r": {"a": 0, "k": 0}}, )" +
             dashedStroke("1") + R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}}]})"),
         "a dash pattern of 2 is too fine for the picture (at least 1000)"},
        {"dashes of 2 repeated 10 times",
         lottie(shapeLayer(dashedStroke("1") + repeater(R"({"a": 0, "k": 10})"))), ""},
        {"dashes of 2 repeated 1000 times",
         lottie(shapeLayer(dashedStroke("1") + repeater(R"({"a": 0, "k": 1000})"))),
         "a dash pattern of 2 is too fine for the picture (at least 100)"},
        {"a square of 1e7",
         lottie(R"({"ty": 4, "ind": 1, "ip": 0, "op": 30, "st": 0, "ks": {}, "shapes": [)"
                R"({"ty": "rc", "d": 1, "p": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [1e7, 1]},)"
                R"( "r": {"a": 0, "k": 0}}]})"),
         "shape geometry reaches 10000000 (at most 1000000)"},
        {"negative dashes", lottie(shapeLayer(dashedStroke("-2"))),
         "a dash length is negative or not finite"},
        {"frames to 5e9", lottie(shapeLayer(""), "", R"("ip": 0, "op": 5e9)"),
         "the frames 0 to 5000000000 are out of range (at most 100000 frames)"},
        {"no frames", lottie(shapeLayer(""), "", R"("ip": 5, "op": 5)"),
         "the frames 5 to 5 are out of range (at most 100000 frames)"},
        {"3 levels of 8 precompositions", precompFanOut(3, 8), ""},
        {"4 levels of 8 precompositions", precompFanOut(4, 8),
         "more than 2000 layers with precompositions expanded"},
        {"a precomposition of itself",
         lottie(precompLayer("p"), R"({"id": "p", "layers": [)" + precompLayer("p") + "]}"),
         "precomposition \"p\" contains itself"},
        {"lists nested 300 deep", std::string(300, '[') + std::string(300, ']'),
         "lists and objects nest too deeply"},
        {"no size", R"({"fr": 30, "ip": 0, "op": 1, "layers": []})", "no width (\"w\")"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, since the assertions are shared by the whole
        // table.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.json), c.reason);
        // A new Animation for each case keeps one load from influencing the next.
        std::unique_ptr<Animation> animation(Animation::gen());
        const Result loaded = animation->picture()->load(
            c.json.data(), static_cast<uint32_t>(c.json.size()), "lottie+json", nullptr, true);
        // Loading has to succeed exactly when the expected reason is empty, which ties the public
        // API to the checker's verdict.
        EXPECT_EQ(loaded == Result::Success, *c.reason == '\0');
    }
}

TEST(LottieCheck, ImageAssetsFollowTheResourceFileRuleAndAreInlined) {
    const testing::TestFolder folder;
    // The resource folder sits one level below the test folder, so outside.png exists at
    // ../outside.png and its refusal can't be put down to a missing file.
    const auto dir = folder.path() / "project";
    std::filesystem::create_directories(dir / "images");
    std::ofstream(dir / "images" / "dot.png", std::ios::binary) << testing::twoColourPng(2, 2);
    std::ofstream(dir.parent_path() / "outside.png", std::ios::binary)
        << testing::twoColourPng(2, 2);
    // 16500 is just above the limit of 16384 a side.
    std::ofstream(dir / "big.png", std::ios::binary) << testing::declaredPng(16500, 16500);
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test instead of failing it.
    mkfifo((dir / "pipe.png").c_str(), 0600);
    const std::string layer =
        R"({"ty": 2, "refId": "img", "ind": 1, "ip": 0, "op": 30, "st": 0, "ks": {}})";
    // The ending shared by the refusals for files that can't be read; each case puts the quoted
    // path in front.
    const std::string notReadable =
        " is not a readable regular file inside the resource folder (at most 64 MiB)";
    struct Case {
        const char* what;
        std::string folder, name, reason;
    } cases[] = {
        {"a file in a subfolder", "images/", "dot.png", ""},
        {"a named pipe", "", "pipe.png", "image \"pipe.png\"" + notReadable},
        {"a name leading outside", "../", "outside.png", "image \"../outside.png\"" + notReadable},
        {"an image too large", "", "big.png",
         "an image asset is not a PNG or JPEG of an allowed size (at most 16384 px a side)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string json = lottie(layer, imageAsset(c.folder, c.name));
        EXPECT_EQ(refusal(json, dir.string()), c.reason);
    }
    const std::string good = lottie(layer, imageAsset("images/", "dot.png"));
    const auto result = detail::checkedLottie(reinterpret_cast<const uint8_t*>(good.data()),
                                              good.size(), dir.string());
    // Stops here on a refusal, because std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    // The serializer writes no space after a colon, so the text searched for has none, although
    // the input does.
    EXPECT_NE(std::get<std::string>(result).find(R"("p":"data:image/png;base64,)"),
              std::string::npos);
}

using Animations = testing::EngineTest;

// An "op" of 100000 is the largest frame count the checker accepts, and it makes 99999 the last
// frame.
TEST_F(Animations, FramesFarOutOfRangeAreClamped) {
    const std::string json = lottie(shapeLayer(""), "", R"("ip": 0, "op": 100000)");
    std::unique_ptr<Animation> animation(Animation::gen());
    // The frame requests below mean nothing without a loaded picture, so a failed load ends the
    // test.
    ASSERT_EQ(animation->picture()->load(json.data(), static_cast<uint32_t>(json.size()),
                                         "lottie+json", nullptr, true),
              Result::Success);
    EXPECT_EQ(animation->totalFrame(), 100000);
    // Success shows that the far value moved the animation. Asking next for the boundary frame
    // reveals where it landed: the request is turned down because that frame is already current.
    EXPECT_EQ(animation->frame(1e12f), Result::Success);
    EXPECT_EQ(animation->frame(99999), Result::InsufficientCondition) << "already the last frame";
    // The same probe at the lower end, starting from the last frame.
    EXPECT_EQ(animation->frame(-1e30f), Result::Success);
    EXPECT_EQ(animation->frame(0), Result::InsufficientCondition) << "already the first frame";
}

}  // namespace
}  // namespace tvg
