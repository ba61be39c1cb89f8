// The layout generated for a project without one: title and vendor, a preset bar when the
// project has presets, and one control cell per parameter in a centred grid, where cells that
// are alternatives of one another (shown for different values of one parameter) share a place.
//
// Whole numbers written as integer literals stay JSON integers; every computed value is a
// float widened to a double, so the serialised document shows 20 and 20.0 apart.
#include <algorithm>
#include <cmath>

#include "gui/gui_impl.h"

namespace orvane::gui {

namespace {

// Columns stand exactly one cell apart, with no gap. Several x offsets in controlCell are literals
// that centre a part in this width, such as 12 + 80 + 12 for the knob, so a new width means new
// offsets there.
constexpr float kCellWidth = 104;
constexpr float kRowPitch = 150;
constexpr int kMaxColumns = 6;
// Beyond this many places the grid widens to kMaxWideColumns, and its rows close up to
// kDenseRowPitch (a cell is 124 high), so that 64 parameters stay about 1100 units tall.
constexpr int kWideAfter = 36;
constexpr int kMaxWideColumns = 8;
// Leaves 4 units between cells 124 high, where kRowPitch leaves 26.
constexpr float kDenseRowPitch = 128;
// Texts of a cell shrink down to this size to fit its width, then end in an ellipsis.
constexpr float kLeastTextSize = 9;

// Widening is what makes the JSON value a floating-point number; passing an int literal straight
// to Json would store an integer and change the dumped text.
double f(float value) { return static_cast<double>(value); }

// The widget a parameter gets, after falling back from one that does not suit it.
std::string widgetFor(const ParameterSpec& spec) {
    const std::string& w = spec.widget;
    // Without labels just three widgets are accepted and the rest become a knob. With labels the
    // reverse holds: "knob", "slider", "number" or an empty name falls through to the choice by
    // label count, so 4 labels give a selector and 5 a menu.
    if (spec.labels.empty()) return w == "knob" || w == "slider" || w == "number" ? w : "knob";
    if (w == "button" || w == "momentary" || w == "selector" || w == "menu" || w == "segmented" ||
        w == "rotary")
        return w;
    return spec.labels.size() < 5 ? "selector" : "menu";
}

// A parameter that shares the place of the one before it: another value of the same
// visibility parameter.
bool alternativeOf(const ParameterSpec& spec, const ParameterSpec& previous) {
    // The empty test comes first because two parameters without a visibility condition have equal
    // (empty) names, yet are shown together and need places of their own.
    return !spec.visibleParam.empty() && spec.visibleParam == previous.visibleParam &&
           !(spec.visibleEquals == previous.visibleEquals);  // NaN on either side differs
}

}  // namespace

// Returns the layers of one cell in coordinates local to the cell, the control first and its
// labels after it. The lowest label ends at 106 + 18 = 124, the cell height that defaultLayout
// writes. Labels, slider, menu and segmented control follow the width; the other controls keep
// fixed offsets.
Json Gui::controlCell(const ParameterSpec& spec, float width) {
    const std::string& id = spec.id;
    // Occupies y 86 to 106, so a value label at 106 follows without a gap.
    auto nameLabel = [&] {
        return Json{{"type", "label"},
                    {"param", id},
                    {"format", "{name}"},
                    {"x", 0},
                    {"y", f(86)},
                    {"w", f(width)},
                    {"h", 20},
                    {"size", 13},
                    {"minSize", f(kLeastTextSize)},
                    {"color", "#ecedef"}};
    };
    // The y is a parameter because a toggle button carries its name inside and moves the value up
    // to 86, the place of the name.
    auto valueLabel = [&](float y) {
        return Json{
            {"type", "label"},   {"param", id}, {"x", 0},     {"y", f(y)},
            {"w", f(width)},     {"h", 18},     {"size", 12}, {"minSize", f(kLeastTextSize)},
            {"color", "#b996f4"}};
    };

    // The fallback is settled here, so the last branch below can rely on getting "button" or
    // "momentary" and nothing else.
    const std::string widget = widgetFor(spec);
    Json cell = Json::array();
    if (widget == "knob" || widget == "rotary") {
        cell.push_back(
            {{"type", "knob"},
             {"param", id},
             {"x", 12},
             {"y", 0},
             {"w", 80},
             {"h", 80},
             {"style",
              {{"kind", "vector"},
               {"body",
                {{"fill", "#2a2d33"}, {"stroke", {{"color", "#3e424a"}, {"width", 1}}}}}}}});
        cell.push_back(nameLabel());
        cell.push_back(valueLabel(106));
    } else if (widget == "slider") {
        // No orientation is written: 28 by 80 is taller than wide, which the slider builder takes
        // as vertical. The x centres it, 52 - 14 = 38 in a cell 104 wide.
        cell.push_back(
            {{"type", "slider"},
             {"param", id},
             {"x", f(width * 0.5f - 14)},
             {"y", 0},
             {"w", 28},
             {"h", 80},
             {"style", {{"thickness", 6}, {"track", "#34373e"}, {"fill", "#a855f7"}}},
             {"thumb", {{"type", "ellipse"}, {"w", 20}, {"h", 20}, {"fill", "#f2f2f2"}}}});
        cell.push_back(nameLabel());
        cell.push_back(valueLabel(106));
    } else if (widget == "number") {
        cell.push_back({{"type", "number"},
                        {"param", id},
                        {"x", 12},
                        {"y", 24},
                        {"w", 80},
                        {"h", 32},
                        {"size", 15},
                        {"color", "#ececf1"},
                        {"style", {{"border", {{"color", "#34343c"}, {"width", 1}}}}}});
        cell.push_back(nameLabel());
    } else if (widget == "selector") {
        // A track with its thumb at the left (off) or the right (on).
        auto state = [](const char* track, float thumbX, const char* thumb) {
            const Json trackLayer{
                {"type", "rect"}, {"w", 60},
                {"h", 26},        {"radius", 13},
                {"fill", track},  {"stroke", {{"color", "#3e424a"}, {"width", 1}}}};
            // thumbX is 3 for off and 37 for on: 37 + 20 = 57 leaves the same margin of 3 at the
            // right of the 60 wide track, and 3 + 20 + 3 fills its height of 26.
            const Json thumbLayer{{"type", "ellipse"}, {"x", f(thumbX)}, {"y", 3},
                                  {"w", 20},           {"h", 20},        {"fill", thumb}};
            return Json{{"type", "group"}, {"children", Json::array({trackLayer, thumbLayer})}};
        };
        cell.push_back({{"type", "switch"},
                        {"param", id},
                        {"x", 22},
                        {"y", 30},
                        {"w", 60},
                        {"h", 26},
                        {"states", Json::array({state("#2a2d33", 3, "#8a8a96"),
                                                state("#7c3aed", 37, "#f2f2f2")})}});
        cell.push_back(nameLabel());
        cell.push_back(valueLabel(106));
    } else if (widget == "menu") {
        cell.push_back({{"type", "menu"},
                        {"param", id},
                        {"x", 4},
                        {"y", 26},
                        {"w", f(width - 8)},
                        {"h", 28},
                        {"size", f(12.5f)},
                        {"minSize", f(kLeastTextSize)},
                        {"color", "#ececf1"}});
        cell.push_back(nameLabel());
    } else if (widget == "segmented") {
        cell.push_back({{"type", "segmented"},
                        {"param", id},
                        {"x", 0},
                        {"y", 27},
                        {"w", f(width)},
                        {"h", 26},
                        {"size", 11}});
        cell.push_back(nameLabel());
    } else {  // "button" or "momentary"
        auto state = [](const char* fill) {
            return Json{{"type", "rect"}, {"w", 80}, {"h", 32}, {"radius", 8}, {"fill", fill}};
        };
        // The caption is a child of the button and not part of a state, so one label serves both
        // fills. It shows the name, which is why this branch adds no nameLabel.
        const Json caption{{"type", "label"},
                           {"param", id},
                           {"format", "{name}"},
                           {"w", 80},
                           {"h", 32},
                           {"size", f(12.5f)},
                           {"minSize", f(kLeastTextSize)},
                           {"color", "#ececf1"}};
        cell.push_back({{"type", "button"},
                        {"param", id},
                        {"mode", widget == "button" ? "toggle" : "momentary"},
                        {"x", 12},
                        {"y", 24},
                        {"w", 80},
                        {"h", 32},
                        {"states", Json::array({state("#2a2d33"), state("#7c3aed")})},
                        {"children", Json::array({caption})}});
        // A momentary button stays a single layer, without a value label.
        if (widget == "button") cell.push_back(valueLabel(86));
    }
    return cell;
}

// Lays out the bar in the group's own coordinates, using h as the side of each square button. With
// w = 280 and h = 30, "prev" takes 0 to 30, the name 30 to 220, "next" 220 to 250 and "save" 250
// to 280. The width must exceed 3 * h, or nothing is left for the name.
Json Gui::presetBar(float x, float y, float w, float h) {
    // The icon is inset by a fifth of the button on each side: at h = 30 it starts at 6 and is 18
    // wide.
    auto iconButton = [&](const char* action, const char* icon, float bx) {
        const std::string svg =
            "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
            "stroke='#c8c8d2' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>" +
            std::string(icon) + "</svg>";
        return Json{{"type", "presetButton"},
                    {"action", action},
                    {"x", f(bx)},
                    {"y", f(0)},
                    {"w", f(h)},
                    {"h", f(h)},
                    {"children", Json::array({Json{{"type", "image"},
                                                   {"svg", svg},
                                                   {"x", f(0.2f * h)},
                                                   {"y", f(0.2f * h)},
                                                   {"w", f(0.6f * h)},
                                                   {"h", f(0.6f * h)}}})}};
    };
    Json children = Json::array();
    // The frame goes in first so that the buttons and the name are drawn over it.
    children.push_back({{"type", "rect"},
                        {"w", f(w)},
                        {"h", f(h)},
                        {"radius", f(h * 0.3f)},
                        {"fill", "#18181c"},
                        {"stroke", {{"color", "#34343c"}, {"width", 1}}}});
    children.push_back(iconButton("prev", "<path d='M15 6l-6 6 6 6'/>", 0));
    children.push_back({{"type", "presetName"},
                        {"x", f(h)},
                        {"y", 0},
                        {"w", f(w - 3 * h)},
                        {"h", f(h)},
                        {"size", 13},
                        {"color", "#ececf1"}});
    children.push_back(iconButton("next", "<path d='M9 6l6 6-6 6'/>", w - 2 * h));
    children.push_back(iconButton(
        "save", "<path d='M5 3h11l3 3v15H5z'/><path d='M8 3v5h7V3M8 21v-7h8v7'/>", w - h));
    return Json{{"type", "group"}, {"name", "Presets"}, {"x", f(x)},           {"y", f(y)},
                {"w", f(w)},       {"h", f(h)},         {"children", children}};
}

// Works in two passes: the first gives each parameter a place, and the grid and window size follow
// from the number of places; the second writes one cell per parameter at its place. Cells that
// share a place lie on top of one another and rely on their visibility binding to take turns.
Json Gui::defaultLayout(const Project& project) {
    const auto& params = project.parameters;
    std::vector<int> slotOf(params.size());
    int slots = 0;
    // Only the direct neighbour is compared, so alternatives have to follow one another in the
    // parameter list to share a place. The i > 0 test guards the look back at params[i - 1].
    for (size_t i = 0; i < params.size(); ++i)
        slotOf[i] = i > 0 && alternativeOf(params[i], params[i - 1]) ? slotOf[i - 1] : slots++;

    const bool wide = slots > kWideAfter;
    // At least one column even with no parameters, as cols is a divisor below. Fewer places than
    // the maximum make a narrower grid: 3 places give 3 columns.
    const int cols = slots < 2 ? 1 : std::min(slots, wide ? kMaxWideColumns : kMaxColumns);
    // Rounds up, so 7 places in 6 columns need 2 rows; the max keeps one row's height for an empty
    // project.
    const int rows = std::max((slots + cols - 1) / cols, 1);
    const float pitch = wide ? kDenseRowPitch : kRowPitch;
    // Three columns give 3 * 104 + 40 = 352, while one column would give 144 and is raised to 320.
    const float W = std::max(kCellWidth * static_cast<float>(cols) + 40, 320.0f);
    // The extra 40 make room for the preset bar, which spans y 54 to 84.
    const float top = project.presets.empty() ? 64.0f : 104.0f;
    const float H = static_cast<float>(rows) * pitch + top + 24;
    // This is 20 unless the minimum width applied: a single cell in 320 starts at 108.
    const float x0 = (W - kCellWidth * static_cast<float>(cols)) * 0.5f;

    Json layers = Json::array();
    // The background has to be the first layer, or it would cover the others.
    layers.push_back({{"type", "rect"}, {"w", f(W)}, {"h", f(H)}, {"fill", "#1c1e22"}});
    // Title and vendor share one box and are kept apart by their alignment alone.
    auto band = [&](const std::string& text, int size, const char* align, const char* color) {
        return Json{{"type", "text"}, {"text", text},   {"x", 20},
                    {"y", 14},        {"w", f(W - 40)}, {"h", 30},
                    {"size", size},   {"align", align}, {"color", color}};
    };
    layers.push_back(band(project.product.name, 22, "left", "#f2f2f2"));
    layers.push_back(band(project.product.vendor, 13, "right", "#8a8a96"));
    if (!project.presets.empty()) {
        // W is at least 320, so this comes out as 280; the min would matter only with a smaller
        // minimum width.
        const float b = std::min(W - 40, 280.0f);
        layers.push_back(presetBar((W - b) * 0.5f, 54, b, 30));
    }
    for (size_t i = 0; i < params.size(); ++i) {
        const ParameterSpec& spec = params[i];
        // Places fill row by row: with 6 columns, place 6 is column 0 of row 1.
        const int column = slotOf[i] % cols, row = slotOf[i] / cols;
        Json cell{{"type", "group"},
                  {"name", spec.name},
                  {"x", f(x0 + kCellWidth * static_cast<float>(column))},
                  {"y", f(top + pitch * static_cast<float>(row))},
                  {"w", f(kCellWidth)},
                  {"h", 124},
                  {"children", controlCell(spec, kCellWidth)}};
        // Parameters without a condition get no "bind" key at all. The value passes through float,
        // like the other computed numbers, so 0 is written as 0.0.
        if (!spec.visibleParam.empty())
            cell["bind"] = {{"visible",
                             {{"param", spec.visibleParam},
                              {"equals", f(static_cast<float>(spec.visibleEquals))}}}};
        layers.push_back(std::move(cell));
    }
    // Two numbers in braces become a JSON array, whereas pairs that start with a string become
    // object members.
    return Json{{"size", {f(W), f(H)}}, {"layers", layers}};
}

}  // namespace orvane::gui
