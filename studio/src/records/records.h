// The records that synchronous commands answer the page with. Each writes one
// compact JSON object with every key present, in a fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane_studio {

// The answer of "app_info".
struct AppInfo {
    std::string device;                      // output device in use; empty without audio
    float sample_rate = 0.0f;                // output rate in Hz; 0 without audio
    std::optional<std::string> audio_error;  // why audio did not start; none when it runs
    std::vector<std::string> loops;          // preview loop ids; empty without audio
    std::vector<std::string> phrases;        // preview phrase ids
    std::string projects_dir;

    std::string to_json() const;
};

// The answer of "gui_mouse".
struct MouseReply {
    std::int32_t cursor = 0;                // cursor kind at the mouse position
    std::optional<nlohmann::json> request;  // the menu the event asked for, if any

    std::string to_json() const;
};

// The answer of "gui_load", "gui_boxes" and "gui_move_layer".
struct GuiInfo {
    std::optional<std::string> error;  // the GUI's load error
    std::array<float, 2> size{};       // design width and height
    std::string boxes = "null";        // layer outlines as a record's JSON text

    std::string to_json() const;
};

// The answer of "meters".
struct Meters {
    std::array<float, 4> peaks{};       // input left, input right, output left, output right
    std::vector<float> values;          // one per requested meter name
    std::int32_t latency = 0;           // of the live engine, in samples
    std::optional<std::string> source;  // current preview source id
    std::uint64_t daw = 0;              // connected plug-ins of the open product

    std::string to_json() const;
};

// The answer of "open_project".
struct Opened {
    std::string json;                  // the project file's text as read
    std::optional<std::string> error;  // the live engine's error for it

    std::string to_json() const;
};

// The answer of "audio_devices".
struct AudioDevices {
    std::optional<std::string> default_device;  // written as "default"
    std::vector<std::string> devices;

    std::string to_json() const;
};

}  // namespace orvane_studio
