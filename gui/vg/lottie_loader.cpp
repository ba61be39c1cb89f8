// Lottie animations with rlottie. Frames are rendered at the device resolution of the box they
// are drawn in, then drawn as an image.
#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>

#include "gui/vg/embedded_images.h"
#include "gui/vg/image_surface.h"
#include "gui/vg/picture_loader.h"

namespace tvg::detail {

namespace {

// Frames are rendered at most this many pixels a side.
constexpr double kMaxFrameSide = 4096;

class LottiePicture final : public PictureLoader {
public:
    explicit LottiePicture(std::unique_ptr<rlottie::Animation> animation)
        : animation_(std::move(animation)) {
        size_t w = 0, h = 0;
        animation_->size(w, h);
        width_ = static_cast<float>(w);
        height_ = static_cast<float>(h);
        frames_ = animation_->totalFrame();
        // Frames over rate: rlottie's own duration() leaves the last frame out.
        const double rate = animation_->frameRate();
        duration_ = rate > 0 ? static_cast<float>(frames_ / rate) : 0;
    }

    float width() const override { return width_; }
    float height() const override { return height_; }
    float totalFrame() const override { return static_cast<float>(frames_); }
    float duration() const override { return duration_; }

    void draw(cairo_t* cr, float w, float h, uint32_t frame, double opacity) const override {
        if (w <= 0 || h <= 0 || frames_ == 0) return;
        // Pixels of the box on the device: the lengths of the transformed unit axes.
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        const double sx = std::hypot(m.xx, m.yx);
        const double sy = std::hypot(m.xy, m.yy);
        const auto pw = static_cast<uint32_t>(std::clamp(std::ceil(w * sx), 1.0, kMaxFrameSide));
        const auto ph = static_cast<uint32_t>(std::clamp(std::ceil(h * sy), 1.0, kMaxFrameSide));
        frame = std::min<uint32_t>(frame, static_cast<uint32_t>(frames_ - 1));

        std::lock_guard lock(mutex_);
        if (!frameImage_ || frameImage_->width() != pw || frameImage_->height() != ph ||
            shownFrame_ != frame) {
            try {
                if (!frameImage_ || frameImage_->width() != pw || frameImage_->height() != ph) {
                    frameImage_.reset();
                    frameImage_ = std::make_unique<ImageSurface>(pw, ph);
                } else {
                    std::fill_n(frameImage_->pixels(), static_cast<size_t>(pw) * ph, 0u);
                }
            } catch (const std::bad_alloc&) {
                frameImage_.reset();
                return;
            }
            rlottie::Surface surface(frameImage_->pixels(), pw, ph, static_cast<size_t>(pw) * 4);
            animation_->renderSync(frame, surface, false);
            frameImage_->markDirty();
            shownFrame_ = frame;
        }
        frameImage_->draw(cr, w, h, opacity);
    }

private:
    std::unique_ptr<rlottie::Animation> animation_;
    float width_ = 0;
    float height_ = 0;
    size_t frames_ = 0;
    float duration_ = 0;
    // The last rendered frame, reused while frame and size stay.
    mutable std::mutex mutex_;
    mutable std::unique_ptr<ImageSurface> frameImage_;
    mutable uint32_t shownFrame_ = 0;
};

// The images of the animation's assets: embedded data or files in the resource folder.
bool assetImagesAllowed(const std::string& json, const std::string& dir) {
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    const auto assets = doc.find("assets");
    if (assets == doc.end() || !assets->is_array()) return true;
    for (const nlohmann::json& asset : *assets) {
        if (!asset.is_object()) continue;
        const auto p = asset.find("p");
        if (p == asset.end() || !p->is_string()) continue;
        const auto u = asset.find("u");
        const std::string folder = u != asset.end() && u->is_string() ? u->get<std::string>() : "";
        const std::string& name = p->get_ref<const std::string&>();
        const std::string reference = name.rfind("data:", 0) == 0 ? name : folder + name;
        if (!embeddedImageAllowed(reference, dir)) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<PictureLoader> loadLottie(const uint8_t* data, size_t size,
                                          const std::string& resourceDir) {
    if (!data || size == 0) return nullptr;
    // The cache key is unused: the model cache is off, so a reloaded file is parsed again.
    std::string json(reinterpret_cast<const char*>(data), size);
    std::string dir =
        resourceDir.empty() || resourceDir.back() == '/' ? resourceDir : resourceDir + "/";
    if (!assetImagesAllowed(json, dir)) return nullptr;
    std::unique_ptr<rlottie::Animation> animation;
    try {
        animation = rlottie::Animation::loadFromData(std::move(json), std::string(), dir, false);
    } catch (...) {
        return nullptr;
    }
    if (!animation) return nullptr;
    size_t w = 0, h = 0;
    animation->size(w, h);
    if (!pictureSizeAllowed(w, h) || animation->totalFrame() == 0) return nullptr;
    return std::make_shared<LottiePicture>(std::move(animation));
}

}  // namespace tvg::detail
