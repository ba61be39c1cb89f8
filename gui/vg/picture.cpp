// Picture: content from a loader, stretched to a size; and Animation, a picture with a frame.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "gui/vg/image_codecs.h"
#include "gui/vg/paint_state.h"
#include "gui/vg/picture_loader.h"
#include "gui/vg/resource_files.h"

namespace tvg {

using detail::PaintAccess;
using detail::PictureState;

namespace {

// Marks the paint even if the caller then stores the same values, so call it after the checks that
// can refuse.
PictureState& pictureOf(Picture* p) {
    // Every caller changes what the paint draws.
    auto& state = PaintAccess::as<PictureState>(*p);
    detail::markChanged(state);
    return state;
}

// Last step of the three loads. Without a loader it returns before touching the picture, which
// keeps its old content, frame and size. The error depends on the hint: undecodable bytes give
// Unknown with "png" but NonSupport with "".
Result install(Picture* picture, std::shared_ptr<detail::PictureLoader> loader, bool knownType) {
    if (!loader) return knownType ? Result::Unknown : Result::NonSupport;
    PictureState& s = pictureOf(picture);
    s.loader = std::move(loader);
    // The old frame number could lie past the end of the new content. A size set earlier is kept
    // and applies to the new content too.
    s.frame = 0;
    return Result::Success;
}

// Must list the same hints that loadPicture dispatches on, or a failed load reports the wrong
// error. The match is case-sensitive.
bool knownType(std::string_view type) {
    return type == "png" || type == "jpg" || type == "jpeg" || type == "svg" ||
           type == "lottie+json" || type == "lottie" || type == "json";
}

}  // namespace

namespace detail {

// The duplicate starts on the same frame but has its own number, so later frame changes do not
// pass between the two.
std::unique_ptr<PaintState> PictureState::copyContent() const {
    auto copy = std::make_unique<PictureState>();
    copy->loader = loader;  // decoded content is shared, never changed
    copy->sized = sized;
    copy->width = width;
    copy->height = height;
    copy->frame = frame;
    return copy;
}

// A size that was set wins over the natural one, with no aspect kept: an 8 x 4 image set to 16 x
// 16 draws as a square. A set size of 0 x 0 counts too, hence the flag.
void PictureState::drawnSize(float& w, float& h) const {
    if (sized) {
        w = width;
        h = height;
    } else if (loader) {
        w = loader->width();
        h = loader->height();
    } else {
        w = h = 0;
    }
}

struct AnimationState {
    Picture* picture = nullptr;  // held (one reference)
};

}  // namespace detail

Picture* Picture::gen() noexcept {
    try {
        return static_cast<Picture*>(PaintAccess::make(std::make_unique<PictureState>()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Result Picture::load(const char* filename) noexcept {
    if (!filename || !*filename) return Result::InvalidArguments;
    if (!detail::picturesSupported()) return Result::NonSupport;
    try {
        const std::filesystem::path path(filename);
        // A regular file only: a pipe or device named here must not block the load.
        const std::optional<std::vector<uint8_t>> data = detail::readRegularFile(path);
        if (!data || data->empty()) return Result::InvalidArguments;
        // The content says what it is where it can: a PNG or JPEG signature wins over the name.
        std::string type = path.extension().string();
        // extension() keeps the dot, so ".SVG" ends up as "svg" after this and the lowering below.
        if (!type.empty()) type.erase(0, 1);
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Only these two signatures override the name. An SVG called pic.png still goes to the PNG
        // decoder and fails.
        if (detail::isPng(data->data(), data->size())) type = "png";
        if (detail::isJpeg(data->data(), data->size())) type = "jpg";
        // The file's own folder becomes the base for references inside it.
        return install(
            this,
            detail::loadPicture(type, data->data(), data->size(), path.parent_path().string()),
            knownType(type));
    } catch (const std::exception&) {
        // Errors thrown by the file system calls end up here as well, not just failed allocations.
        return Result::FailedAllocation;
    }
}

Result Picture::load(const char* data, uint32_t size, const char* mimeType, const char* rpath,
                     bool) noexcept {
    if (!data || size == 0) return Result::InvalidArguments;
    if (!detail::picturesSupported()) return Result::NonSupport;
    try {
        // A string_view must not be built from a null pointer; the empty hint makes loadPicture
        // try the formats.
        const std::string_view type = mimeType ? mimeType : "";
        return install(this,
                       detail::loadPicture(type, reinterpret_cast<const uint8_t*>(data), size,
                                           rpath ? rpath : ""),
                       knownType(type));
    } catch (const std::exception&) {
        return Result::FailedAllocation;
    }
}

Result Picture::load(const uint32_t* data, uint32_t w, uint32_t h, ColorSpace cs, bool) noexcept {
    if (!data || w == 0 || h == 0) return Result::InvalidArguments;
    if (!detail::picturesSupported()) return Result::NonSupport;
    try {
        // Raw pixels have no type that could be unrecognised, so a refusal is reported as Unknown.
        return install(this, detail::loadPixels(data, w, h, cs), true);
    } catch (const std::exception&) {
        return Result::FailedAllocation;
    }
}

Result Picture::size(float w, float h) noexcept {
    // NaN and infinity are refused, zero is accepted. No content is needed yet: the size can be
    // set before the load.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0) return Result::InvalidArguments;
    PictureState& s = pictureOf(this);
    s.sized = true;
    s.width = w;
    s.height = h;
    return Result::Success;
}

// Reports the set size once there is one, else the natural size. Without content it fails and
// leaves both outputs untouched, even if a size was set. Either pointer may be null.
Result Picture::size(float* w, float* h) const noexcept {
    const PictureState& s = PaintAccess::as<PictureState>(*this);
    if (!s.loader) return Result::InsufficientCondition;
    float width = 0, height = 0;
    s.drawnSize(width, height);
    if (w) *w = width;
    if (h) *h = height;
    return Result::Success;
}

Animation::Animation() noexcept = default;

// Either pointer can still be null when gen() gave up halfway.
Animation::~Animation() {
    if (state_ && state_->picture) state_->picture->unref(true);
}

Animation* Animation::gen() noexcept {
    try {
        std::unique_ptr<Animation> animation(new Animation());
        animation->state_ = std::make_unique<detail::AnimationState>();
        Picture* picture = Picture::gen();
        if (!picture) return nullptr;
        // The animation's own reference: a canvas can take the picture and let it go again without
        // destroying it.
        picture->ref();
        animation->state_->picture = picture;
        return animation.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Picture* Animation::picture() const noexcept { return state_->picture; }

Result Animation::frame(float no) noexcept {
    if (!std::isfinite(no)) return Result::InvalidArguments;
    // Not pictureOf(), which would mark the picture changed even when the call is refused below.
    PictureState& s = PaintAccess::as<PictureState>(*state_->picture);
    const double total = s.loader ? s.loader->totalFrame() : 0;
    // Written as a negation so that a NaN count is refused along with stills, whose count is 0.
    if (!(total >= 1)) return Result::InsufficientCondition;
    // Clamped in double and to the range of the frame number, so no value converts out of range.
    const double last = std::min(total - 1, double{UINT32_MAX});
    // With 30 frames, 28.6 becomes 29, 45 becomes 29 and -3 becomes 0.
    const auto frame = static_cast<uint32_t>(std::clamp(std::round(double{no}), 0.0, last));
    // Showing the same frame again is no change, so nothing is marked. Frame 0 right after a load
    // takes this path.
    if (frame == s.frame) return Result::InsufficientCondition;
    s.frame = frame;
    detail::markChanged(s);
    return Result::Success;
}

float Animation::totalFrame() const noexcept {
    const PictureState& s = PaintAccess::as<PictureState>(*state_->picture);
    return s.loader ? s.loader->totalFrame() : 0;
}

float Animation::duration() const noexcept {
    const PictureState& s = PaintAccess::as<PictureState>(*state_->picture);
    return s.loader ? s.loader->duration() : 0;
}

}  // namespace tvg
