// Pictures (PNG, JPEG, SVG files and inline SVG markup), their fitting into a layer's box, and
// Lottie animations. Everything is decoded while a layout loads; nothing is cached.
#include <algorithm>
#include <cmath>
#include <memory>

#include "gui/gui_impl.h"
#include "gui/lottie_guard.h"

namespace orvane::gui {

namespace {

// Tiles that one tiled picture may add to the scene.
constexpr double kMaxTiles = 4096;

bool isJpeg(const std::vector<unsigned char>& data) {
    return data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool isPng(const std::vector<unsigned char>& data) {
    static const unsigned char signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return data.size() >= 9 && std::equal(signature, signature + 8, data.begin());
}

// The type hint the vector layer gets for a file extension.
std::string typeHint(const std::string& ext) {
    if (ext == "json" || ext == "lottie") return "lottie+json";
    if (ext == "jpeg") return "jpg";
    return ext;
}

// The JPEG as a picture, or null when it cannot be decoded. The vector layer reads the header
// first and refuses pictures over its size limits before decoding.
tvg::Picture* decodeJpeg(const std::vector<unsigned char>& data) {
    PaintPtr<tvg::Picture> picture(tvg::Picture::gen());
    if (picture->load(reinterpret_cast<const char*>(data.data()),
                      static_cast<uint32_t>(data.size()), "jpg", nullptr,
                      true) != tvg::Result::Success)
        return nullptr;
    return picture.release();
}

}  // namespace

bool Gui::Impl::hasPicture(const Json& json, const char* key) {
    if (std::string(key) != "base" && json.is_object() && json.contains("svg")) return true;
    if (!json.is_object()) return false;
    const auto it = json.find(key);
    return it != json.end() && it->is_string() && !it->get<std::string>().empty();
}

tvg::Paint* Gui::Impl::loadPicture(const std::string& file, const std::string& path) {
    const std::vector<unsigned char> data = readAsset(file, path);
    // Without decoders a picture is an empty one, placed and animated like any other but
    // never drawn, so that the layout still loads.
    if (!tvgUser.decodesPictures()) return tvg::Picture::gen();
    std::string ext = fileExt(file);
    // The content wins over the name.
    if (isJpeg(data)) {
        if (tvg::Picture* picture = decodeJpeg(data)) return picture;
        fail(path, "cannot decode '" + file + "' (a damaged or unsupported JPEG)");
    }
    if (isPng(data)) ext = "png";
    const std::string hint = typeHint(ext);
    const std::string undecodable =
        "cannot decode '" + file + "' (supported: png, jpg, svg, Lottie .json)";

    // Lottie reaches the vector layer only guarded: by its hint, or as JSON that a loader
    // guessing the format would read as Lottie.
    std::string text(data.begin(), data.end());
    if (hint == "lottie+json" ||
        (hint != "png" && hint != "jpg" && hint != "svg" && looksLikeJson(data))) {
        auto guarded = guardedLottie(data, projectDir, path);
        if (!guarded) fail(path, undecodable);
        text = std::move(*guarded);
    }
    PaintPtr<tvg::Picture> picture(tvg::Picture::gen());
    if (text.empty() || picture->load(text.data(), static_cast<uint32_t>(text.size()), hint.c_str(),
                                      projectDir.c_str(), true) != tvg::Result::Success)
        fail(path, undecodable);
    return picture.release();
}

tvg::Paint* Gui::Impl::loadInlineSvg(const std::string& markup, const std::string& path) {
    if (!markup.empty() && !tvgUser.decodesPictures()) return tvg::Picture::gen();
    PaintPtr<tvg::Picture> picture(tvg::Picture::gen());
    if (markup.empty() || picture->load(markup.data(), static_cast<uint32_t>(markup.size()), "svg",
                                        projectDir.c_str(), true) != tvg::Result::Success)
        fail(path, "invalid inline SVG");
    return picture.release();
}

tvg::Paint* Gui::Impl::naturalPicture(const Json& json, const std::string& path, const char* key) {
    if (json.is_object() && json.contains("svg"))
        return loadInlineSvg(str(json, "svg", "", path), path + ".svg");
    if (json.is_object() && json.contains(key))
        return loadPicture(str(json, key, "", path), path + "." + key);
    fail(path, std::string("needs '") + key + "' (an asset file) or 'svg' (inline markup)");
}

tvg::Paint* Gui::Impl::placed(tvg::Picture* picture, float x, float y, float w, float h) {
    float pw = 0, ph = 0;
    picture->size(&pw, &ph);
    if (pw > 0 && ph > 0) {
        auto* scene = tvg::Scene::gen();
        scene->add(picture);
        scene->transform({w / pw, 0, x, 0, h / ph, y, 0, 0, 1});
        return scene;
    }
    // Without a natural size the picture itself takes the box.
    picture->size(w, h);
    picture->translate(x, y);
    return picture;
}

tvg::Paint* Gui::Impl::fittedPicture(const Json& json, float w, float h, const std::string& path) {
    const std::string fit = str(json, "fit", "stretch", path);
    if (fit != "stretch" && fit != "contain" && fit != "cover" && fit != "none" && fit != "tile")
        fail(path + ".fit", "unknown fit '" + fit + "' (use stretch, contain, cover, none, tile)");

    // Every picture made here is a tvg::Picture.
    PaintPtr<tvg::Picture> picture(static_cast<tvg::Picture*>(naturalPicture(json, path, "src")));
    if (fit == "stretch") return placed(picture.release(), 0, 0, w, h);

    float pw = 0, ph = 0;
    picture->size(&pw, &ph);
    if (!(pw > 0 && ph > 0 && w > 0 && h > 0)) return placed(picture.release(), 0, 0, w, h);

    pw *= std::clamp(num(json, "aspect", 1, path), 0.01f, 100.0f);
    float ax = 0.5f, ay = 0.5f;
    if (json.contains("align")) {
        const Json& align = json["align"];
        if (!align.is_array() || align.size() != 2 || !align[0].is_number() ||
            !align[1].is_number())
            fail(path + ".align", "must be [x, y] in 0..1 (0 = left/top, 1 = right/bottom)");
        ax = std::clamp(align[0].get<float>(), 0.0f, 1.0f);
        ay = std::clamp(align[1].get<float>(), 0.0f, 1.0f);
    }

    PaintPtr<tvg::Scene> clip(tvg::Scene::gen());
    auto* box = tvg::Shape::gen();
    box->appendRect(0, 0, w, h);
    clip->clip(box);

    if (fit == "tile") {
        const float tileScale = std::max(num(json, "tileScale", 1, path), 0.01f);
        const float tw = std::max(pw * tileScale, 1.0f), th = std::max(ph * tileScale, 1.0f);
        // In doubles, so a huge box cannot overflow the count; a non-finite count fails too.
        const double columns = std::ceil(static_cast<double>(w) / tw);
        const double rows = std::ceil(static_cast<double>(h) / th);
        if (!(rows * columns <= kMaxTiles))
            fail(path + ".tileScale", "too many tiles: use a bigger image or a larger tileScale");
        for (int r = 0; r < static_cast<int>(rows); ++r)
            for (int c = 0; c < static_cast<int>(columns); ++c) {
                auto* tile = static_cast<tvg::Picture*>(picture->duplicate());
                if (!tile) continue;
                clip->add(placed(tile, c * tw, r * th, tw, th));
            }
        return clip.release();  // the model picture goes with `picture`
    }

    const float s = fit == "contain" ? std::min(w / pw, h / ph)
                    : fit == "cover" ? std::max(w / pw, h / ph)
                                     : 1.0f;
    const float dw = pw * s, dh = ph * s;
    clip->add(placed(picture.release(), ax * (w - dw), ay * (h - dh), dw, dh));
    return clip.release();
}

tvg::Animation* Gui::Impl::loadLottie(const Json& json, float w, float h, const std::string& path,
                                      Build& build) {
    const std::string src = str(json, "src", "", path);
    if (src.empty()) fail(path, "needs 'src' (a Lottie .json file)");
    const std::vector<unsigned char> data = readAsset(src, path + ".src");
    const std::string failed = "cannot load Lottie animation '" + src + "'";
    const std::optional<std::string> text = guardedLottie(data, projectDir, path + ".src");
    if (!text) fail(path + ".src", failed);

    std::unique_ptr<tvg::Animation> animation(tvg::Animation::gen());
    if (!animation) fail(path + ".src", failed);
    if (tvgUser.decodesPictures() &&
        animation->picture()->load(text->data(), static_cast<uint32_t>(text->size()), "lottie+json",
                                   projectDir.c_str(), true) != tvg::Result::Success)
        fail(path + ".src", failed);
    if (w > 0 && h > 0) animation->picture()->size(w, h);
    build.animations.push_back(std::move(animation));
    return build.animations.back().get();
}

}  // namespace orvane::gui
