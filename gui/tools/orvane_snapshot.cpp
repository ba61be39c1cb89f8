// orvane-snapshot: renders a project's GUI, as a plug-in would show it at rest, into a PNG file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/project/utf8_arguments.h"
#include "gui/gui.h"
#include "gui/tools/engine_gui_host.h"
#include "gui/tools/png_file.h"
#include "gui/tools/snapshot_options.h"

namespace {

// Why Gui::render gave no frame of that size.
std::string renderFailure(int width, int height) {
    const std::string what =
        "cannot render " + std::to_string(width) + " x " + std::to_string(height) + " pixels: ";
    // Reached through a tiny --scale: a 600 wide design at 0.0005 comes to 0.3 and rounds to 0
    // pixels.
    if (width <= 0 || height <= 0) return what + "a side of less than one pixel";
    if (width > orvane::gui::Gui::kMaxRenderSide || height > orvane::gui::Gui::kMaxRenderSide)
        return what + "a side may be at most " + std::to_string(orvane::gui::Gui::kMaxRenderSide) +
               " pixels";
    // Chosen by elimination, once both sides are known to be within the limits.
    return what + "the drawing failed (not enough memory for the frame and its layers)";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvane::gui;
    SnapshotOptions options;
    // A separate try block, so that the usage text follows a command line mistake but not a
    // project that fails to load or a picture that cannot be written.
    try {
        const std::vector<std::string> args = orvane::utf8Arguments(argc, argv);
        // Skips the program's name. The min keeps the start from passing the end when the list is
        // empty.
        options = parseSnapshotOptions(std::vector<std::string>(
            args.begin() + std::min<std::ptrdiff_t>(1, std::ssize(args)), args.end()));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s\n%s", e.what(), snapshotUsage());
        return 1;
    }
    try {
        const orvane::Project project = orvane::Project::load(options.project);
        // Declared in this order so that they are destroyed in reverse: the host holds a reference
        // to the engine and must not outlive it.
        orvane::Engine engine;
        engine.load(project);
        EngineGuiHost host(engine);
        Gui gui(host);
        // writeRgbaPng takes bytes in R, G, B, A order, so the frame has to be rendered that way.
        gui.setRgbaOutput(true);
        gui.load(project);
        gui.setOverlayMessage(options.overlay);
        gui.setBadge(options.badge);
        int width = options.width, height = options.height;
        // Zero means no --size was given; the parser refuses zero sides and sets both together, so
        // testing the width is enough. A 600 x 320 design at scale 0.5 gives 300 x 160.
        if (width == 0) {
            width = static_cast<int>(std::lround(gui.designWidth() * options.scale));
            height = static_cast<int>(std::lround(gui.designHeight() * options.scale));
        }
        gui.tick(0);
        const uint32_t* pixels = gui.render(width, height);
        if (!pixels) throw std::runtime_error(renderFailure(width, height));
        writeRgbaPng(options.output, pixels, width, height);
        std::printf("wrote %s: %d x %d\n", options.output.c_str(), width, height);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
