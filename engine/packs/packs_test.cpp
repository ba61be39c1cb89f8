// The pack loader and registry, driven with the small test packs of
// engine/testing/packs. The registry is process-wide and only grows, so every
// case uses names that no other case loads before it.
#include "engine/packs/packs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/project/file_read.h"
#include "engine/testing/packs/recording_pack.h"
#include "engine/testing/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "engine/packs/last_error_text.h"
#else
#include <dlfcn.h>
#endif

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The first sample that `module` writes to each of `outputs` outputs when port 0
// carries 0.25 on both channels.
std::vector<float> firstSamples(Module& module, int outputs = 1) {
    // Eight frames per call, fewer than the 32 handed to prepare() below.
    constexpr int kFrames = 8;
    std::array<float, kFrames> inL, inR;
    inL.fill(0.25f);
    inR.fill(0.25f);
    const float* inPair[2] = {inL.data(), inR.data()};
    PortInputs in;
    in.ports[0] = inPair;
    in.connected[0] = true;

    // Two buffers per output: output o owns 2 * o (left) and 2 * o + 1 (right). Three outputs thus
    // give six results, in the order L0, R0, L1, R1, L2, R2.
    std::vector<std::array<float, kFrames>> buffers(2 * static_cast<size_t>(outputs));
    // No case expects -9, so a buffer the module leaves unwritten shows up in the result instead
    // of passing for silence.
    for (auto& b : buffers) b.fill(-9.0f);
    // Sized up front, because `outs` keeps pointers into these elements and growing the vector
    // would leave them dangling.
    std::vector<std::array<float*, 2>> pairs(static_cast<size_t>(outputs));
    std::vector<float* const*> outs;
    for (int o = 0; o < outputs; ++o) {
        pairs[o] = {buffers[2 * o].data(), buffers[2 * o + 1].data()};
        outs.push_back(pairs[o].data());
    }
    module.prepare(48000, 32);
    // One output goes through process(), several through processOutputs(), so the cases between
    // them exercise both entry points.
    if (outputs == 1)
        module.process(in, outs[0], kFrames);
    else
        module.processOutputs(in, outs.data(), outputs, kFrames);
    std::vector<float> result;
    // Takes frame 7, the last of each buffer, so a block that was filled only in part still shows
    // -9.
    for (auto& b : buffers) result.push_back(b[kFrames - 1]);
    return result;
}

float firstSample(const std::string& typeName) {
    // packCreate() gives a factory; the second pair of parentheses calls it to make the module.
    auto module = packCreate(typeName)();
    EXPECT_NE(module, nullptr);
    // EXPECT_NE does not leave the function, so null is handled here. NAN equals nothing, which
    // makes the caller's comparison fail as well.
    return module ? firstSamples(*module)[0] : NAN;
}

// Must stay equal to the value that firstSamples() fills the input with.
constexpr float kPassedThrough = 0.25f;  // the placeholder copies the input

bool isLoaded(const std::string& name) {
    auto names = loadedPacks();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The void pointer is read as the service interface first and then cast down, so that the compiler
// can adjust the address if the base does not sit at the start of the object. The recording pack
// has to be loaded before this is called.
testing::ConvolutionRecord& recordingService() {
    void* service = findService("convolution");
    EXPECT_NE(service, nullptr);
    return static_cast<testing::RecordingConvolution*>(
               static_cast<modules::ConvolutionService*>(service))
        ->record;
}

TEST(PackRegistry, NothingLoadedGivesAnEmptyList) {
    // Meaningful when this case runs in a process of its own (as CTest runs it).
    if (!loadedPacks().empty()) GTEST_SKIP() << "an earlier case of this process loaded packs";
    EXPECT_TRUE(loadedPacks().empty());
    // With no pack loaded, a service lookup gives null, while a module type still gives a working
    // placeholder.
    EXPECT_EQ(findService("convolution"), nullptr);
    EXPECT_EQ(firstSample("chorus"), kPassedThrough);
}

// The tag is pinned as a literal, so changing it in the loader means changing it here too.
TEST(PackAbi, IsTheSixteenDigitTag) { EXPECT_STREQ(packAbi(), "898378978c23a3cc"); }

#ifdef _WIN32
TEST(LastErrorText, IsTheThreadsLastErrorInDecimal) {
    // The last code checks that the value is printed unsigned: 4294967295, not -1.
    for (DWORD code : {DWORD{0}, DWORD{126}, DWORD{0xFFFFFFFF}}) {
        SetLastError(code);
        // Stored before the assertion, so that nothing the test framework does can change the
        // thread's last error first.
        const std::string text = lastErrorText();
        EXPECT_EQ(text, "error " + std::to_string(code));
    }
    // Each thread has its own.
    std::string main, other;
    // The worker sets 2 and sleeps, which gives the main thread time to set 5 in between. If the
    // value were shared, the worker would then read 5.
    std::thread worker([&] {
        SetLastError(2);
        Sleep(20);
        other = lastErrorText();
    });
    SetLastError(5);
    main = lastErrorText();
    // `other` is written by the worker, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(main, "error 5");
    EXPECT_EQ(other, "error 2");
}
#endif

// The system's own reason for a library that cannot be opened.
std::string openFailureReason(const std::string& path) {
#ifdef _WIN32
    // Repeats the failing open directly and reads the error straight afterwards, while it still
    // belongs to this attempt.
    EXPECT_EQ(LoadLibraryW(pathFromUtf8(path).c_str()), nullptr);
    return lastErrorText();
#else
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr);
    // dlerror() clears the message it returns, so a second call would give null; the pointer is
    // kept instead.
    const char* reason = dlerror();
    return reason ? reason : "unknown error";
#endif
}

TEST(PackLoader, LibraryThatCannotBeOpenedGivesTheSystemsReason) {
    testing::TempFolder folder;
    const std::string missing = folder.file("missing.so");
    // This file exists but holds only four bytes of text, so opening it fails for a different
    // reason than the missing one.
    const std::string notALibrary = folder.write("text.so", {'n', 'o', 't', '\n'});

    for (const std::string& path : {missing, notALibrary}) {
        std::string reason = openFailureReason(path);
        EXPECT_EQ(loadPack(path), "cannot load " + path + ": " + reason);
#ifdef _WIN32
        // The module was not found; a file that is no program has a bad format.
        EXPECT_EQ(reason, path == missing ? "error 126" : "error 193");
#else
        // Here the system's text names the file itself, so the path occurs twice in the loader's
        // message.
        EXPECT_THAT(reason, HasSubstr(path));
#endif
    }
}

TEST(PackLoader, PathsOutsideTheSystemsCodePageAreLoaded) {
    testing::TempFolder folder;
    // An umlaut, a symbol and a character that needs two UTF-16 units, a mix chosen across scripts
    // and planes. The pack keeps its own file name, and with it the extension.
    const std::string copy =
        folder.file("Pr\u00fcfung \u2603 \U0001f3b9/") +
        utf8FromPath(std::filesystem::path(ORVANE_TEST_PACK_UNICODE).filename());
    std::filesystem::create_directories(pathFromUtf8(copy).parent_path());
    std::filesystem::copy_file(pathFromUtf8(ORVANE_TEST_PACK_UNICODE), pathFromUtf8(copy));

    ASSERT_EQ(loadPack(copy), "");
    EXPECT_TRUE(isLoaded("unicode"));
    // 5 rather than the placeholder's 0.25 shows that the module really came from the copied pack.
    EXPECT_EQ(firstSample("unicode"), 5.0f);

    // The message must carry the path as the same UTF-8 text that was passed in.
    const std::string missing = folder.file("\u00c4rger/missing.so");
    EXPECT_EQ(loadPack(missing), "cannot load " + missing + ": " + openFailureReason(missing));
}

// In a shared process this has to run before the sparse pack is loaded: that pack does register
// "faulty.good", and the registry would keep it.
TEST(PackLoader, RefusedManifestsRegisterNothing) {
    struct Case {
        const char* why;
        std::string path;
        std::string message;
    };
    // The path macros are string literals, joined to the message at compile time. The first four
    // messages name the file; the last one names the pack, since its manifest can be read that
    // far.
    const Case cases[] = {
        {"no manifest symbol", ORVANE_TEST_PACK_NO_MANIFEST,
         ORVANE_TEST_PACK_NO_MANIFEST " is not a Orvane pack"},
        {"manifest function returns null", ORVANE_TEST_PACK_NULL_MANIFEST,
         ORVANE_TEST_PACK_NULL_MANIFEST " is not a Orvane pack"},
        {"null abi text", ORVANE_TEST_PACK_NULL_ABI,
         ORVANE_TEST_PACK_NULL_ABI " is not a Orvane pack"},
        {"null pack name", ORVANE_TEST_PACK_NULL_NAME,
         ORVANE_TEST_PACK_NULL_NAME " is not a Orvane pack"},
        {"another tag", ORVANE_TEST_PACK_WRONG_ABI,
         "the ancient pack was built for another version of Orvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(loadPack(c.path), c.message);
    }
    // Every faulty manifest lists "faulty.good" and "faulty.service".
    EXPECT_EQ(firstSample("faulty.good"), kPassedThrough);
    EXPECT_EQ(findService("faulty.service"), nullptr);
    // A refused pack must not be listed either, even when its name was readable enough to be
    // quoted in the message.
    EXPECT_FALSE(isLoaded("ancient"));
    EXPECT_FALSE(isLoaded("nameless-abi"));
}

TEST(PackLoader, NullEntriesAreSkippedAndNullFactoriesGiveThePlaceholder) {
    ASSERT_EQ(loadPack(ORVANE_TEST_PACK_SPARSE), "");
    EXPECT_TRUE(isLoaded("sparse"));
    // The valid module beside the null entries must still be registered; 7 is its output.
    EXPECT_EQ(firstSample("faulty.good"), 7.0f);
    EXPECT_EQ(firstSample("faulty.nullFactory"), kPassedThrough);
    EXPECT_EQ(firstSample("faulty.nullModule"), kPassedThrough);  // create() returned null
    EXPECT_EQ(findService("faulty.service"), nullptr);            // null service list
}

TEST(PackLoader, SamePackTwiceOrUnderAnotherFileRegistersOnceAndInitsOnce) {
    ASSERT_EQ(loadPack(ORVANE_TEST_PACK_RECORDING), "");
    // The first address is kept, to be compared after the two further loads.
    void* service = findService("convolution");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(loadPack(ORVANE_TEST_PACK_RECORDING), "");
    // The copy is a separate library file with the same pack name, so the name, not the path, has
    // to identify the pack.
    EXPECT_EQ(loadPack(ORVANE_TEST_PACK_RECORDING_COPY), "");

    auto names = loadedPacks();
    EXPECT_EQ(std::count(names.begin(), names.end(), "recording"), 1);
    EXPECT_EQ(findService("convolution"), service) << "the copy's service must not replace it";
    EXPECT_EQ(recordingService().inits, 1);
}

TEST(PackLoader, InitReceivesTheHostTableAndMayLookServicesUp) {
    ASSERT_EQ(loadPack(ORVANE_TEST_PACK_RECORDING), "");
    const auto& record = recordingService();
    EXPECT_EQ(record.hostAbi, packAbi());
    // The pack's own services are registered after its init returns.
    EXPECT_FALSE(record.initFoundItself);
    // Both lookups must reach the same object.
    EXPECT_EQ(hostService("convolution"), findService("convolution"));
}

TEST(PackLoader, PackLoadedLastWinsForModulesAndServices) {
    ASSERT_EQ(loadPack(ORVANE_TEST_PACK_FIRST), "");
    // Each pack uses its own number for both its module's output and its service's mark, so a
    // mixed-up registration is visible.
    EXPECT_EQ(firstSample("ordered"), 1.0f);
    EXPECT_EQ(*static_cast<int*>(findService("ordered.mark")), 1);

    ASSERT_EQ(loadPack(ORVANE_TEST_PACK_SECOND), "");
    EXPECT_EQ(firstSample("ordered"), 2.0f);
    EXPECT_EQ(*static_cast<int*>(findService("ordered.mark")), 2);

    auto names = loadedPacks();
    auto first = std::find(names.begin(), names.end(), "first");
    auto second = std::find(names.begin(), names.end(), "second");
    // Only `second` needs this check: a missing `first` would be end(), which is not less than
    // `second`, and the comparison below would fail.
    ASSERT_NE(second, names.end());
    EXPECT_LT(first, second) << "names are kept in load order";
}

TEST(PackFactory, LooksThePackUpAtEveryCall) {
    // The factory is made once, before the pack is loaded, and called on both sides of the load. A
    // lookup done here would give two placeholders.
    auto create = packCreate("late");
    auto before = create();
    ASSERT_EQ(loadPack(ORVANE_TEST_PACK_LATE), "");
    auto after = create();

    EXPECT_EQ(firstSamples(*before)[0], kPassedThrough) << "made before loading: placeholder";
    EXPECT_EQ(firstSamples(*after)[0], 3.0f) << "made after loading: the pack's module";
    EXPECT_EQ(after->control(), 3.0f);
}

TEST(PackFactory, MultiOutputPackModuleWritesEveryOutput) {
    // The placeholder feeds the input to its first output and writes zeros to the others, rather
    // than leaving them at -9.
    auto placeholder = packCreate("no such type")();
    EXPECT_THAT(firstSamples(*placeholder, 3), ElementsAre(0.25f, 0.25f, 0, 0, 0, 0));

    ASSERT_EQ(loadPack(ORVANE_TEST_PACK_RECORDING), "");
    // The three outputs carry 0.25, -0.25 and 0.0625 (0.25 * 0.25), so swapped or repeated outputs
    // would be noticed.
    auto split = packCreate("split")();
    EXPECT_THAT(firstSamples(*split, 3),
                ElementsAre(0.25f, 0.25f, -0.25f, -0.25f, 0.0625f, 0.0625f));
}

TEST(PackServices, UnknownOrNullNamesGiveNull) {
    EXPECT_EQ(findService("no such service"), nullptr);
    EXPECT_EQ(findService(nullptr), nullptr);
    EXPECT_EQ(hostService("no such service"), nullptr);
}

TEST(PackRegistryConcurrency, LoadsAndLookupsFromSeveralThreads) {
    std::vector<std::thread> threads;
    // `t` is captured by value, because the loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            const char* paths[] = {ORVANE_TEST_PACK_RECORDING, ORVANE_TEST_PACK_RECORDING_COPY,
                                   ORVANE_TEST_PACK_SPARSE, ORVANE_TEST_PACK_NO_MANIFEST};
            for (int i = 0; i < 20; ++i) {
                // Each thread starts at another path and goes through all four five times in its
                // 20 rounds. Results are ignored, as the pack without a manifest is refused every
                // time.
                loadPack(paths[(t + i) % 4]);
                (void)loadedPacks();
                (void)findService("convolution");
                (void)packCreate("chorus")();
            }
        });
    for (auto& t : threads) t.join();
    // Whichever of the recording pack and its copy came first, one entry and one init must remain.
    auto names = loadedPacks();
    EXPECT_EQ(std::count(names.begin(), names.end(), "recording"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "sparse"), 1);
    EXPECT_EQ(recordingService().inits, 1);
}

}  // namespace
}  // namespace orvane
