// The counted engine (Initializer) and its font registry. The library's interface is static
// (Initializer, Text::load), so this state is process-wide by design, behind one mutex.
#include "gui/vg/engine_state.h"

#include <map>
#include <mutex>

namespace tvg {

namespace detail {

namespace {

struct EngineState {
    std::mutex mutex;
    int users = 0;
    // Texts keep their face alive after the registry lets it go.
    std::map<std::string, std::shared_ptr<const FontFace>> fonts;
};

EngineState& engineState() {
    static EngineState state;
    return state;
}

}  // namespace

bool engineRunning() {
    EngineState& e = engineState();
    std::lock_guard lock(e.mutex);
    return e.users > 0;
}

Result registerFont(const std::string& name, std::shared_ptr<const FontFace> face) {
    EngineState& e = engineState();
    std::lock_guard lock(e.mutex);
    if (e.users == 0) return Result::InsufficientCondition;
    e.fonts[name] = std::move(face);
    return Result::Success;
}

std::shared_ptr<const FontFace> findFont(const std::string& name) {
    EngineState& e = engineState();
    std::lock_guard lock(e.mutex);
    auto found = e.fonts.find(name);
    return found == e.fonts.end() ? nullptr : found->second;
}

}  // namespace detail

Result Initializer::init(uint32_t) noexcept {
    detail::EngineState& e = detail::engineState();
    std::lock_guard lock(e.mutex);
    ++e.users;
    return Result::Success;
}

Result Initializer::term() noexcept {
    detail::EngineState& e = detail::engineState();
    std::lock_guard lock(e.mutex);
    if (e.users == 0) return Result::InsufficientCondition;
    if (--e.users == 0) e.fonts.clear();
    return Result::Success;
}

}  // namespace tvg
