/*
 * Parses Lottie bytes, checks the asset file names, removes string-valued "x" keys and writes the
 * tree back out as text. The caller gets the re-serialised tree, not the original bytes. Malformed
 * input ends in an empty result, whereas a rejected asset name ends in an exception.
 */
#include "gui/lottie_guard.h"

#include <nlohmann/json.hpp>

#include "engine/project/project_files.h"

namespace orvane::gui {

namespace {

// Keeps the file's key order: streaming Lottie parsers expect "ty" before a shape's other keys.
using Json = nlohmann::ordered_json;

// Removes expressions wherever they sit; iterative, so deep nesting cannot exhaust the stack.
void stripExpressions(Json& root) {
    std::vector<Json*> pending{&root};
    while (!pending.empty()) {
        Json* node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            const auto x = node->find("x");
            // Erase before collecting children: ordered_json keeps its members in a vector, so a
            // later erase would shift them and leave the pending pointers wrong. A numeric or
            // object "x" is ordinary data and stays.
            if (x != node->end() && x->is_string()) node->erase(x);
            for (auto& [key, value] : node->items())
                if (value.is_structured()) pending.push_back(&value);
        } else if (node->is_array()) {
            for (Json& value : *node)
                if (value.is_structured()) pending.push_back(&value);
        }
    }
}

bool embedded(const Json& asset, const std::string& name) {
    const auto e = asset.find("e");
    if (e != asset.end() &&
        ((e->is_number() && e->get<double>() == 1) || (e->is_boolean() && e->get<bool>())))
        return true;
    // rfind with position 0 matches only at the start of the name.
    return name.rfind("data:", 0) == 0;
}

void confineAssets(const Json& root, const std::string& projectDir, const std::string& where) {
    const auto assets = root.find("assets");
    if (assets == root.end() || !assets->is_array()) return;
    for (const Json& asset : *assets) {
        if (!asset.is_object()) continue;
        const auto p = asset.find("p");
        if (p == asset.end() || !p->is_string()) continue;  // a precomposition, not a file
        const std::string& name = p->get_ref<const std::string&>();
        if (embedded(asset, name)) continue;
        const auto u = asset.find("u");
        const std::string folder = u != asset.end() && u->is_string() ? u->get<std::string>() : "";
        // The joined name is what gets checked, since the folder part alone can lead elsewhere:
        // "images/" and "a.png" are tested as "images/a.png".
        const std::string file = folder + name;
        if (file.empty()) continue;
        projectFilePath(projectDir, file, where);  // throws for names that leave the folder
    }
}

}  // namespace

bool looksLikeJson(const std::vector<unsigned char>& data) {
    for (unsigned char c : data) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{';
    }
    // Empty or all-blank data ends here.
    return false;
}

std::optional<std::string> guardedLottie(const std::vector<unsigned char>& data,
                                         const std::string& projectDir, const std::string& where) {
    // With exceptions off, a syntax error yields a discarded value. The object test must precede
    // confineAssets, which calls find on the root.
    Json root = Json::parse(data.begin(), data.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    confineAssets(root, projectDir, where);
    stripExpressions(root);
    return root.dump();
}

}  // namespace orvane::gui
