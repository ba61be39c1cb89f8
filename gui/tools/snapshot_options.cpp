/*
 * Reads the command line in one pass from left to right and throws at the first word it cannot
 * accept. Whether a project and an output were given is checked after the loop, so options and
 * project may come in any order. A repeated option replaces its earlier value, while a second
 * project is an error.
 */
#include "gui/tools/snapshot_options.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "gui/gui.h"

namespace orvane::gui {

const char* snapshotUsage() {
    return "usage: orvane-snapshot PROJECT -o OUT.png [--scale S] [--size WxH] [--overlay TEXT]\n"
           "                       [--badge TEXT]\n"
           "  -o OUT.png     the PNG file to write\n"
           "  --scale S      pixels per design unit (default 1)\n"
           "  --size WxH     the frame's pixel size (overrides --scale)\n"
           "  --overlay TEXT a status message across the top, as a plug-in shows errors\n"
           "  --badge TEXT   a badge in the bottom-right corner, such as LIVE LINK\n";
}

SnapshotOptions parseSnapshotOptions(const std::vector<std::string>& args) {
    SnapshotOptions o;
    // Advances the loop's own index, so the value is not read again as an option: for "-o x.png p"
    // it moves i from 0 to 1 and the loop goes on at "p". The next word is taken as it is, even
    // when it starts with a dash.
    auto value = [&](size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o") {
            o.output = value(i);
        } else if (a == "--scale") {
            const std::string& v = value(i);
            char* end = nullptr;
            o.scale = std::strtof(v.c_str(), &end);
            // No digits at all ("abc") leave `end` at the start, and trailing text ("2x") leaves
            // it before the terminator. strtof also accepts "nan", which would pass both range
            // comparisons, hence isfinite.
            if (end == v.c_str() || *end || !std::isfinite(o.scale) || o.scale <= 0 || o.scale > 16)
                throw std::invalid_argument("--scale must be a number above 0 and at most 16");
        } else if (a == "--size") {
            const std::string& v = value(i);
            int w = 0, h = 0;
            char tail = 0;
            // The extra %c catches trailing text: "10x20" converts two items, "10x20a" three and
            // "10x" one. "0x10" is read as width 0 and height 10, not as a hex number, and fails
            // the range check.
            if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0 ||
                w > Gui::kMaxRenderSide || h > Gui::kMaxRenderSide)
                throw std::invalid_argument("--size must be WxH with sides from 1 to " +
                                            std::to_string(Gui::kMaxRenderSide));
            o.width = w;
            o.height = h;
        } else if (a == "--overlay") {
            o.overlay = value(i);
        } else if (a == "--badge") {
            o.badge = value(i);
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" ends up here too.
            throw std::invalid_argument("unknown option " + a);
        } else if (o.project.empty()) {
            o.project = a;
        } else {
            throw std::invalid_argument("only one project can be given");
        }
    }
    // An empty project argument counts as none given.
    if (o.project.empty()) throw std::invalid_argument("no project given");
    if (o.output.empty()) throw std::invalid_argument("no output file given (-o OUT.png)");
    return o;
}

}  // namespace orvane::gui
