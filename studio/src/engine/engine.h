// The owner of one engine handle of the C interface, and the module-pack calls
// beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::engine {

class Engine {
public:
    // A new engine: no project, every parameter 0.
    Engine();
    // Destroys the handle; a GUI made on it must be gone before.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads a project text for the project folder `folder`: none, or the error
    // text (the engine keeps its project). A text with a NUL byte gives "nul
    // byte found in provided data at position: " and its position, the project
    // text's before the folder's.
    std::optional<std::string> load(std::string_view json, std::string_view folder);
    // The index of the parameter with that id; none when there is none or the
    // id holds a NUL byte.
    std::optional<int> param_index(std::string_view id) const;

    ov_engine* handle() const { return handle_; }

private:
    ov_engine* handle_;
};

// Loads a project text into the engine behind `handle`, as Engine::load does.
std::optional<std::string> load_into(ov_engine* handle, std::string_view json,
                                     std::string_view folder);

// The engine's pack ABI tag, with ill-formed UTF-8 replaced.
std::string pack_abi();
// Loads a module pack library: none, or the loader's error text.
std::optional<std::string> load_pack(const std::filesystem::path& path);

// Reads an audio file with the engine's own reader: none when the engine can
// read it, else the reader's text (it begins with the path).
std::optional<std::string> check_audio_file(const std::filesystem::path& path);

}  // namespace orvane_studio::engine
