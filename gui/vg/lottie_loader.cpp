// Lottie animations with rlottie. The document is checked first (lottie_check.h); rlottie gets
// the checked document with its images inlined, and renders frames at the device resolution of
// the box they are drawn in.
#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <variant>

#include "gui/vg/lottie_check.h"
#include "gui/vg/picture_loader.h"

namespace tvg::detail {

namespace {

// Frames are rendered at most this many pixels a side.
constexpr uint32_t kMaxFrameSide = 4096;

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

    std::shared_ptr<const PixelImage> frame(uint32_t frame, uint32_t pw,
                                            uint32_t ph) const override {
        if (frames_ == 0) return nullptr;
        pw = std::clamp<uint32_t>(pw, 1, kMaxFrameSide);
        ph = std::clamp<uint32_t>(ph, 1, kMaxFrameSide);
        frame = std::min<uint32_t>(frame, static_cast<uint32_t>(frames_ - 1));
        std::lock_guard lock(mutex_);
        if (shown_ && shown_->width == pw && shown_->height == ph && shownFrame_ == frame)
            return shown_;
        try {
            // A frame still held by a draw elsewhere is left to it.
            std::shared_ptr<PixelImage> image;
            if (shown_ && shown_.use_count() == 1 && shown_->width == pw && shown_->height == ph) {
                image = std::const_pointer_cast<PixelImage>(shown_);
                std::fill(image->pixels.begin(), image->pixels.end(), 0u);
            } else {
                shown_.reset();
                image = std::make_shared<PixelImage>(pw, ph);
            }
            rlottie::Surface surface(image->pixels.data(), pw, ph, static_cast<size_t>(pw) * 4);
            animation_->renderSync(frame, surface, false);
            shown_ = image;
            shownFrame_ = frame;
            return shown_;
        } catch (const std::bad_alloc&) {
            shown_.reset();
            return nullptr;
        }
    }

private:
    std::unique_ptr<rlottie::Animation> animation_;
    float width_ = 0;
    float height_ = 0;
    size_t frames_ = 0;
    float duration_ = 0;
    // The last rendered frame, reused while frame and size stay.
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const PixelImage> shown_;
    mutable uint32_t shownFrame_ = 0;
};

}  // namespace

std::shared_ptr<PictureLoader> loadLottie(const uint8_t* data, size_t size,
                                          const std::string& resourceDir) {
    std::variant<std::string, LottieRefusal> checked = checkedLottie(data, size, resourceDir);
    if (std::holds_alternative<LottieRefusal>(checked)) return nullptr;
    std::unique_ptr<rlottie::Animation> animation;
    try {
        // No cache key and the model cache off: a reloaded file is parsed again. No resource
        // path: every image is inlined.
        animation = rlottie::Animation::loadFromData(std::move(std::get<std::string>(checked)),
                                                     std::string(), std::string(), false);
    } catch (...) {
        return nullptr;
    }
    if (!animation) return nullptr;
    size_t w = 0, h = 0;
    animation->size(w, h);
    if (!pictureSizeAllowed(w, h) || animation->totalFrame() == 0 ||
        animation->totalFrame() > kMaxLottieFrames + 1)
        return nullptr;
    return std::make_shared<LottiePicture>(std::move(animation));
}

}  // namespace tvg::detail
