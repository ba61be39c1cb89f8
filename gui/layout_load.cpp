// Loading a layout: the document's top-level keys, its fonts, asset files, and the
// transactional build that either installs a whole new layer tree or changes nothing.
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include "engine/project/file_read.h"
#include "engine/project/project_files.h"
#include "gui/gui_impl.h"
#include "gui/layout_limits.h"

namespace orvane::gui {

namespace {
// The largest asset file a layout may name: far beyond any picture, font or animation of a
// plug-in GUI, small enough that a received project cannot make the GUI allocate without bound.
constexpr std::uint64_t kMaxAssetBytes = std::uint64_t{64} << 20;
}  // namespace

// Resolves the name against the project folder, checks that it is a regular file and reads it
// whole; a name that is refused, missing or unreadable ends in a layout error at path.
std::vector<unsigned char> Gui::Impl::readAsset(const std::string& file,
                                                const std::string& path) const {
    // Refuses names that leave the project folder, folders, devices and pipes.
    const std::string resolved = projectFilePath(projectDir, file, path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pathFromUtf8(resolved), ec))
        fail(path, "cannot read asset '" + file + "' (looked in " + resolved + ")");
    try {
        return readRegularFile(resolved, kMaxAssetBytes);
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        // A file that was found but could not be opened gets the same wording as a missing one. Of
        // other messages the part after the first ': ' is kept, behind the name the layout used.
        if (text.rfind("cannot open ", 0) == 0)
            fail(path, "cannot read asset '" + file + "' (looked in " + resolved + ")");
        fail(path, "asset '" + file + "': " + text.substr(text.find(": ") + 2));
    }
}

// An absolute name is read directly only if it lies below fontFolder; other names, relative ones
// too, go through readAsset with its project folder rules.
std::vector<unsigned char> Gui::Impl::readFont(const std::string& file,
                                               const std::string& path) const {
    const std::filesystem::path named = pathFromUtf8(file);
    if (fontFolder.empty() || !named.is_absolute()) return readAsset(file, path);
    // Both sides with their links followed: the file must lie below the allowed folder.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::weakly_canonical(pathFromUtf8(fontFolder), ec);
    const std::filesystem::path real = ec ? named : std::filesystem::weakly_canonical(named, ec);
    // With a folder /f, /f/a/b.ttf gives a/b.ttf and is taken; /g/b.ttf gives ../g/b.ttf and the
    // folder itself gives '.', which are not. A whole path component is compared, so a file called
    // ..a.ttf is still accepted.
    const std::filesystem::path inside = real.lexically_relative(base);
    if (ec || inside.empty() || *inside.begin() == ".." || *inside.begin() == ".")
        return readAsset(file, path);
    // From here on the path with its links followed is used, the same one that was checked.
    if (!std::filesystem::is_regular_file(real, ec))
        fail(path, "cannot read asset '" + file + "' (looked in " + file + ")");
    try {
        return readRegularFile(utf8FromPath(real), kMaxAssetBytes);
    } catch (const std::runtime_error&) {
        fail(path, "cannot read asset '" + file + "' (looked in " + file + ")");
    }
}

void Gui::Impl::loadFonts(const Json& document) {
    const auto it = document.find("fonts");
    if (it == document.end()) return;
    if (!it->is_object())
        fail("$.gui.fonts", "must map font names to files: {\"display\": \"assets/Oswald.ttf\"}");
    // Each file content is registered once, under a name made from it; the layout's names for
    // it are aliases. Files named again are not read again.
    std::map<std::string, std::string> byFile;
    std::set<std::string> contents;
    size_t total = 0;
    for (const auto& [name, value] : it->items()) {
        const std::string path = "$.gui.fonts." + name;
        if (!value.is_string()) fail(path, "must be a font file path");
        const std::string file = value.get<std::string>();
        if (const auto known = byFile.find(file); known != byFile.end()) {
            fonts[name] = known->second;
            continue;
        }
        const std::vector<unsigned char> bytes = readFont(file, path);
        const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::string registered =
            "font#" + std::to_string(std::hash<std::string_view>{}(view));
        // insert reports true only for content new to this layout, so a copy under another file
        // name adds nothing to the total. Content registered by an earlier load still counts.
        if (contents.insert(registered).second) {
            total += bytes.size();
            if (total > kMaxFontBytes)
                fail(path, "the layout's fonts come to more than " +
                               std::to_string(kMaxFontBytes >> 20) + " MiB (at most " +
                               std::to_string(kMaxFontBytes >> 20) + " MiB of font files in all)");
        }
        // registeredFonts lives on from load to load, also past a failed one, because
        // restoreAfterFailure puts back only the names in fonts.
        if (!registeredFonts.count(registered)) {
            // An extension other than otf is passed on as ttf.
            const char* type = fileExt(file) == "otf" ? "otf" : "ttf";
            // The last argument asks ThorVG to copy the data; bytes is gone after this round of
            // the loop.
            if (tvg::Text::load(registered.c_str(), view.data(), static_cast<uint32_t>(view.size()),
                                type, true) != tvg::Result::Success)
                fail(path, "cannot load font '" + file + "' (ttf or otf)");
            registeredFonts.insert(registered);
        }
        byFile[file] = registered;
        fonts[name] = registered;
    }
}

// Builds the new tree beside the old one while changing the members that the build reads, and
// installs the new tree only once all of it stands. Up to then this method leaves root, rootPaint
// and the canvas alone, so a failure needs only the saved values put back.
void Gui::Impl::load(const Project& project) {
    // Without layers none of the gui section's keys apply, size and fonts included.
    const bool ownLayout = project.gui.is_object() && project.gui.contains("layers");
    const Json document = ownLayout ? project.gui : Gui::defaultLayout(project);

    // What a failed load puts back.
    const float oldWidth = designWidth, oldHeight = designHeight;
    const bool oldResizable = resizable;
    const float oldMin = minScale, oldMax = maxScale;
    const std::string oldDir = projectDir;
    const Color oldBackground = background;
    const auto oldFonts = fonts;
    // Moved out so that the build starts with an empty maskLayers while the old tree, still in
    // place, has its masks kept alive here.
    auto oldMasks = std::move(maskLayers);
    maskLayers.clear();

    Build build;
    std::unique_ptr<Layer> newRoot;
    PaintPtr<tvg::Scene> rootScene;
    auto restoreAfterFailure = [&] {
        // The new root layer holds a plain pointer to the scene, so the layers go before it.
        newRoot.reset();
        rootScene.reset();
        designWidth = oldWidth;
        designHeight = oldHeight;
        resizable = oldResizable;
        minScale = oldMin;
        maxScale = oldMax;
        projectDir = oldDir;
        background = oldBackground;
        fonts = oldFonts;
        maskLayers = std::move(oldMasks);
    };
    try {
        projectDir = project.dir;
        designWidth = 600;
        designHeight = 400;
        if (document.contains("size")) {
            const Json& size = document["size"];
            if (!size.is_array() || size.size() != 2 || !size[0].is_number() ||
                !size[1].is_number())
                fail("$.gui.size", "must be [width, height]");
            designWidth = size[0].get<float>();
            designHeight = size[1].get<float>();
        }
        if (designWidth < 50 || designHeight < 50) fail("$.gui.size", "must be at least 50 x 50");
        // Written as a negated <= so that NaN is refused as well: the minimum check above lets it
        // through, as an ordering comparison with NaN is false.
        if (!(designWidth <= kMaxDesignSide) || !(designHeight <= kMaxDesignSide))
            fail("$.gui.size", "must be at most " + std::to_string(int(kMaxDesignSide)) + " x " +
                                   std::to_string(int(kMaxDesignSide)));
        resizable = flag(document, "resizable", true, "$.gui");
        minScale = num(document, "minScale", 0.5f, "$.gui");
        maxScale = num(document, "maxScale", 2, "$.gui");
        background = document.contains("background")
                         ? parseColor(document["background"], "$.gui.background")
                         : Color{0x12, 0x12, 0x16, 0xff};
        // Names of the old layout must not be found by the new one. The fonts come before the
        // layers, because text layers look their names up.
        fonts.clear();
        loadFonts(document);

        newRoot = std::make_unique<Layer>();
        newRoot->w = designWidth;
        newRoot->h = designHeight;
        rootScene.reset(tvg::Scene::gen());
        newRoot->scene = rootScene.get();
        // Added first, so it lies below the layers; the scene takes over the shape.
        auto* backdrop = tvg::Shape::gen();
        backdrop->appendRect(0, 0, designWidth, designHeight);
        backdrop->fill(background.r, background.g, background.b, background.a);
        rootScene->add(backdrop);

        if (document.contains("layers")) {
            const Json& layers = document["layers"];
            if (!layers.is_array())
                fail("$.gui.layers", "must be an array of layers (drawn bottom to top)");
            for (size_t i = 0; i < layers.size(); ++i)
                buildLayer(layers[i], "$.gui.layers[" + std::to_string(i) + "]", newRoot.get(),
                           build);
        }
    } catch (const Json::exception& e) {
        // A value the JSON library could not convert outside any layer.
        restoreAfterFailure();
        fail("$.gui", e.what());
    } catch (const std::bad_alloc&) {
        // Restoring first also frees the half-built tree, before the message needs memory of its
        // own.
        restoreAfterFailure();
        fail("$.gui", "the layout needs more memory than is available");
    } catch (...) {
        restoreAfterFailure();
        throw;
    }

    // Commit; nothing here can fail.
    dropTree();
    root = std::move(newRoot);
    // Ownership passes to the canvas, which draws the scene beneath the overlay.
    rootPaint = rootScene.release();
    canvas->add(rootPaint, overlay);
    buildBadge();
    animations = std::move(build.animations);
    dirty = true;
    // No real size equals 0, so the next render cannot take the size as unchanged.
    lastWidth = 0;
    lastHeight = 0;
    // Last, once dropTree has taken down the layers that these masks served.
    oldMasks.clear();
}

}  // namespace orvane::gui
