/*
 * Wraps the C interface in C++ types: texts go in as NUL-terminated strings, and failures come
 * back as optional error texts. An Engine owns its handle from construction to destruction, while
 * load_into() serves callers that hold just the handle. The pack and audio file calls need no
 * engine.
 */
#include "studio/src/engine/engine.h"

#include <new>

#include "engine/project/utf8_text.h"
#include "studio/cabi/nul_text.h"
#include "studio/src/engine/text.h"

namespace orvane_studio::engine {

Engine::Engine() : handle_(ov_engine_create()) {
    // Throwing here means that a constructed Engine has a handle, so the methods do not check for
    // null.
    if (!handle_) throw std::bad_alloc();
}

Engine::~Engine() { ov_engine_destroy(handle_); }

std::optional<std::string> Engine::load(std::string_view json, std::string_view folder) {
    return load_into(handle_, json, folder);
}

std::optional<std::string> load_into(ov_engine* handle, std::string_view json,
                                     std::string_view folder) {
    return load_texts(json, folder, [&](const char* jsonText, const char* folderText) {
        return ov_engine_load(handle, jsonText, folderText);
    });
}

std::optional<int> Engine::param_index(std::string_view id) const {
    const std::optional<std::string> text = c_text(id);
    if (!text) return std::nullopt;
    const int index = ov_engine_param_index(handle_, text->c_str());
    if (index < 0) return std::nullopt;
    return index;
}

std::string pack_abi() { return orvane::lossyUtf8(ov_pack_abi()); }

std::optional<std::string> load_pack(const std::filesystem::path& path) {
    const std::string text = orvane::lossyUtf8(path.string());
    // The C call reads up to the first NUL, so a path holding one would be cut short and name
    // another file.
    if (auto error = nul_byte_error(text)) return error;
    return take_string(ov_load_pack(text.c_str()));
}

std::optional<std::string> check_audio_file(const std::filesystem::path& path) {
    const std::string text = orvane::lossyUtf8(path.string());
    if (auto error = nul_byte_error(text)) return error;
    return take_string(ov_audio_file_check(text.c_str()));
}

}  // namespace orvane_studio::engine
