// A project's plug-in identity: who makes it, what it is called, its AU codes,
// whether it is an instrument, and the names derived from these. Read fresh
// from project.json each time it is needed.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvane_studio::export_ {

struct ProductRead;

struct Product {
    std::string id;
    std::string name = "Untitled";
    std::string vendor = "Orvane";
    std::string version = "1.0.0";
    std::string description;
    std::string manufacturer = "Orvn";
    std::string subtype;
    bool instrument = false;

    // Reads "project.json" in `project_dir`. Each text field is the string at
    // its key of "product" ("au" for the two codes), trimmed of white space,
    // else its default. Errors: the system's text for the read; the JSON
    // reader's text; "the project has no plugin identity (id or AU codes)"
    // without an id or with AU codes that are not 4 characters each; "the
    // plugin id may use only letters, digits, '.', '-' and '_'" for an id that
    // could name a file elsewhere or break a line of the plug-in link.
    static ProductRead read(const std::filesystem::path& project_dir);

    // The base name of installed bundles and exported files: the name without
    // "/", ":", "\" and NUL, trimmed, without leading dots; "Untitled" when
    // nothing is left.
    std::string file_stem() const;
};

struct ProductRead {
    Product product;
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

inline constexpr const char* kNoIdentity = "the project has no plugin identity (id or AU codes)";
inline constexpr const char* kBadId =
    "the plugin id may use only letters, digits, '.', '-' and '_'";

// The executable inside an installed bundle: every character of the name that
// is not an ASCII letter or digit becomes one "_"; "Plugin" when nothing but
// "_" is left.
std::string executable_name(std::string_view name);

// 16 lower-case hexadecimal digits of the 64-bit FNV-1a hash of `bytes`.
std::string fnv1a_hex(std::string_view bytes);

// The class-name token of a product id: fnv1a_hex of its bytes.
std::string class_name_token(std::string_view id);

// True when a node of the project's graph has a module type that the engine's
// catalogue marks as an instrument. A missing or bad catalogue, or no nodes,
// is no instrument.
bool has_instrument(const nlohmann::json& project);

}  // namespace orvane_studio::export_
