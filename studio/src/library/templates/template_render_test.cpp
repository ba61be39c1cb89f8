// Every template, created as a user creates it, is a real project of this
// engine and renderer: it loads through the C interface, renders sound
// through orvane-render and its GUI through orvane-snapshot.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/dsp/audio_file.h"
#include "studio/cabi/orvane_cabi.h"
#include "studio/src/export/product.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/library/projects/project_list.h"
#include "studio/src/library/templates/create_project.h"
#include "studio/src/library/templates/template_list.h"
#include "studio/src/library/testing/projects_home.h"

namespace orvane_studio::library {
namespace {

namespace fs = std::filesystem;

// The exit code of a command whose output is discarded. A command ended by a signal, or one that
// could not be started, gives -1, so a crash never passes for 0.
int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the shell from splitting paths at spaces, as in the project folder "Check analog". The
// path itself must hold no single quote.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;

    // Rows are packed without padding, four bytes a pixel: at width 900, (357, 195) starts at byte
    // 4 * (195 * 900 + 357) = 703428. Nothing checks the range, so callers make sure of the size
    // first.
    const unsigned char* at(int x, int y) const { return &rgba[4 * (size_t(y) * width + x)]; }
};

// A failed read answers a width of 0, because the size is set only after all pixels are in.
Pixels read_png(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Pixels pixels;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return pixels;
    // Set between the two libpng calls: it makes the second one convert any colour type to RGBA,
    // and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGBA;
    pixels.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) return {};
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    return pixels;
}

// Whether the pixel is within `tolerance` of the colour on each channel.
::testing::AssertionResult near(const Pixels& p, int x, int y, unsigned rgb, int tolerance) {
    const unsigned char* px = p.at(x, y);
    // 0xff8a3d becomes 255, 138, 61; a tolerance of 40 then accepts red from 215, green 98 to 178
    // and blue 21 to 101. Alpha is not compared.
    const int want[3] = {int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(px[c] - want[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << x << ", " << y << ") is " << int(px[0]) << "," << int(px[1]) << ","
                   << int(px[2]) << ", not near " << std::hex << rgb;
    return ::testing::AssertionSuccess();
}

class Templates : public ::testing::TestWithParam<std::string> {
protected:
    // GoogleTest builds a new fixture for each template, so no run finds the output files of
    // another one.
    testing::ProjectsHome home_;
};

TEST_P(Templates, LoadsRendersAndDrawsWhenCreated) {
    const std::string id = GetParam();
    // value() on a failed answer throws std::bad_variant_access, so the test ends here when the
    // project cannot be created.
    const fs::path dir = create_project(id, "Check " + id, "Tester").value();
    const std::string text = read_project(dir).value();
    const export_::ProductRead identity = export_::Product::read(dir);
    EXPECT_TRUE(identity.ok()) << identity.error;
    // Empty-instrument is listed as an instrument through its "editor" alone.
    EXPECT_EQ(identity.product.instrument,
              template_entry(*template_folder(id))->instrument && id != "empty-instrument");

    // The deleter frees the engine on the early returns of the ASSERT macros and of the "timbre"
    // check as well.
    std::unique_ptr<ov_engine, decltype(&ov_engine_destroy)> engine(ov_engine_create(),
                                                                    &ov_engine_destroy);
    // Null means the project loaded. The message after the check is streamed only when the check
    // fails, so a null pointer is never printed.
    char* error = ov_engine_load(engine.get(), text.c_str(), dir.c_str());
    EXPECT_EQ(error, nullptr) << error;
    ov_string_free(error);
    const bool instrument = template_entry(*template_folder(id))->instrument;

    const fs::path wav = home_.home() / "out.wav";
    // An instrument needs a note to sound and an effect needs audio to work on. The leading spaces
    // matter, as the text is appended to the command.
    const std::string input =
        instrument ? " --note 60:0:0.8"
                   : " -i " + quoted(fs::path(ORVANE_EXAMPLES_DIR) / "effect/input.wav");
    ASSERT_EQ(run(std::string(ORVANE_RENDER_EXE) + " " + quoted(dir) + " -o " + quoted(wav) +
                  " --seconds 1" + input),
              0);
    const auto audio = orvane::dsp::loadAudioFile(wav.string());
    // One second holds as many frames as the sample rate, give or take one: 47999 to 48001 at
    // 48000 Hz.
    EXPECT_NEAR(static_cast<double>(audio->left.size()), audio->sampleRate, 1.0);
    float peak = 0;
    for (const std::vector<float>* channel : {&audio->left, &audio->right})
        for (float v : *channel) {
            // Checked apart from the peak, because std::max keeps the old peak when compared with
            // NaN and would hide it.
            ASSERT_FALSE(std::isnan(v));
            peak = std::max(peak, std::fabs(v));
        }
    if (id == "empty-instrument")
        EXPECT_EQ(peak, 0.0f) << "nothing in its graph makes sound";
    else
        EXPECT_GT(peak, 0.01f) << "one second of " << id << " is silent";
    EXPECT_LT(peak, 1.0f) << id << " clips";

    const fs::path png = home_.home() / "gui.png";
    ASSERT_EQ(run(std::string(ORVANE_SNAPSHOT_EXE) + " " + quoted(dir) + " -o " + quoted(png)), 0);
    const Pixels pixels = read_png(png);
    EXPECT_GT(pixels.width, 0);
    // The pixel positions below belong to the layout of this one template; for the others a
    // readable image is enough.
    if (id != "timbre") return;
    // These two must stop the test on failure, since the pixel lookups below would otherwise read
    // outside the image.
    ASSERT_EQ(pixels.width, 900);
    ASSERT_EQ(pixels.height, 520);
    EXPECT_TRUE(near(pixels, 357, 195, 0xff8a3d, 40)) << "the tone knob's mark, straight up";
    EXPECT_TRUE(near(pixels, 527, 50, 0xff8a3d, 40)) << "WARM, the chosen mode";
    EXPECT_TRUE(near(pixels, 150, 300, 0x3a3a44, 40)) << "the drive knob's face";
    // Needed beside the check above, whose tolerance reaches close to the background: a pixel of
    // 30, 30, 35 would pass there, but lies within 24 of the background's 18, 18, 21 and fails
    // here.
    EXPECT_FALSE(near(pixels, 150, 300, 0x121215, 24)) << "more than the background colour";
}

// The bundled examples are projects the studio lists and opens like any other:
// strict JSON with a complete identity.
TEST(Examples, TheLibraryListsAndOpensBoth) {
    const fs::path examples = ORVANE_EXAMPLES_DIR;
    std::vector<std::string> names;
    for (const ProjectEntry& entry : list_projects_in(examples)) names.push_back(entry.name);
    // Sorted so that the comparison does not depend on the order of the list. It is exact: another
    // project in the examples folder has to be added here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Soft Poly", "Widener"}));
    for (const char* example : {"effect", "instrument"}) {
        const Result<Json> project = read_json(examples / example / "project.json");
        ASSERT_TRUE(project.ok()) << example << ": " << project.error();
        const Json& product = project.value()["product"];
        for (const char* key : {"id", "name", "vendor", "version", "description"})
            EXPECT_TRUE(product[key].is_string()) << example << " " << key;
        EXPECT_EQ(product["au"]["manufacturer"], "OvEx") << example;
        // AU codes are four-character codes.
        EXPECT_EQ(product["au"]["subtype"].get<std::string>().size(), 4u) << example;

        std::unique_ptr<ov_engine, decltype(&ov_engine_destroy)> engine(ov_engine_create(),
                                                                        &ov_engine_destroy);
        const std::string text = read_project(examples / example).value();
        char* error = ov_engine_load(engine.get(), text.c_str(), (examples / example).c_str());
        EXPECT_EQ(error, nullptr) << error;
        ov_string_free(error);
        EXPECT_EQ(ov_engine_is_instrument(engine.get()), std::string(example) == "instrument");
        const export_::ProductRead identity = export_::Product::read(examples / example);
        EXPECT_TRUE(identity.ok()) << example << ": " << identity.error;
    }
}

// The ids are written out, so a new template is tested only once it is added here.
INSTANTIATE_TEST_SUITE_P(Each, Templates,
                         ::testing::Values("analog", "blank", "drive", "empty-instrument", "fm",
                                           "glue", "hybrid", "sampler", "timbre", "wavetable"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "empty-instrument" becomes empty_instrument.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace orvane_studio::library
