/*
 * Turns a folder's project.json into a checked plug-in identity and derives file, executable and
 * class names from it. Product::read checks the bytes as UTF-8, parses a pruned document, lays the
 * text fields over the defaults, asks has_instrument about the same document, and then rejects a
 * missing identity or a refused id. The parser callback and the readers must agree: a document
 * member that a reader starts to use has to be kept by parse_product_members too, or it looks
 * absent.
 */
#include "studio/src/export/product.h"

#include <cstdint>
#include <set>

#include "engine/project/product_id.h"
#include "engine/project/utf8_text.h"
#include "studio/cabi/orvane_cabi.h"
#include "studio/src/engine/text.h"
#include "studio/src/export/file_bytes.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::export_ {
namespace {

using nlohmann::json;

// The trimmed string at `key` of `object`, or `fallback` when the key is
// absent or not a string (a present blank string stays empty).
void read_text(const json& object, const char* key, std::string& field) {
    if (!object.is_object()) return;
    const auto value = object.find(key);
    if (value == object.end() || !value->is_string()) return;
    field = std::string(text::trim_white_space(value->get_ref<const std::string&>()));
}

// The document with what Product::read uses: "product" whole and the
// "nodes" of "graph". Every other member (cables, positions, controls, the
// GUI) is parsed as JSON but not kept, and nothing inside it is built.
json parse_product_members(const std::string& text) {
    std::string member;    // the document's member being read
    int left_out_at = -1;  // the depth of a key left out whose value comes next
    return json::parse(text, [&](int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::key: {
                // Depth 1 is a key of the document, depth 2 a key of one of its members. Deeper
                // keys return true, which has no effect below a refused parent: in "graph":
                // {"more": {"nodes": []}} the inner "nodes" has nothing to be stored in.
                bool keep = true;
                if (depth == 1) {
                    member = parsed.get<std::string>();
                    keep = member == "product" || member == "graph";
                } else if (depth == 2 && member == "graph") {
                    keep = parsed == "nodes";
                }
                left_out_at = keep ? -1 : depth;
                return keep;
            }
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start: {
                // A container's start event has the same depth as its key, so this recognises the
                // value of the key just refused. The mark is then cleared, as it stands for that
                // one value.
                const bool keep = depth != left_out_at;
                left_out_at = -1;
                return keep;
            }
            case json::parse_event_t::value:
                // Refusing the key already keeps a scalar out, so the mark is simply spent.
                left_out_at = -1;
                return true;
            default:
                return true;
        }
    });
}

bool is_ascii_letter_or_digit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

ProductRead Product::read(const std::filesystem::path& project_dir) {
    const FileBytes file = read_file_bytes(project_dir / "project.json");
    // Each error return pairs the text with a default Product, so a failed read exposes no
    // half-filled fields.
    if (!file.ok()) return {{}, file.error};
    if (!orvane::isValidUtf8(file.bytes)) return {{}, "stream did not contain valid UTF-8"};
    json document;
    try {
        document = parse_product_members(file.bytes);
    } catch (const json::exception& error) {
        return {{}, error.what()};
    }

    Product product;
    const json empty = json::object();
    const auto found = document.is_object() ? document.find("product") : document.end();
    // Both arms are lvalues, so nothing is copied, and `empty` must live as long as `fields`. For
    // a document such as [] the defaults stay, and the blank id then fails below.
    const json& fields = found != document.end() && found->is_object() ? *found : empty;
    read_text(fields, "id", product.id);
    read_text(fields, "name", product.name);
    read_text(fields, "vendor", product.vendor);
    read_text(fields, "version", product.version);
    read_text(fields, "description", product.description);
    const auto au = fields.find("au");
    if (au != fields.end()) {
        read_text(*au, "manufacturer", product.manufacturer);
        read_text(*au, "subtype", product.subtype);
    }
    product.instrument = has_instrument(document);

    // Characters are counted, not bytes: "Ünïç" is 7 bytes but 4 code points and passes. The
    // subtype has no default, so a project must supply it.
    if (product.id.empty() || text::code_point_count(product.subtype) != 4 ||
        text::code_point_count(product.manufacturer) != 4)
        return {{}, kNoIdentity};
    if (!orvane::isSafeProductId(product.id)) return {{}, kBadId};
    return {std::move(product), {}};
}

std::string Product::file_stem() const {
    std::string kept;
    for (char c : name) {
        if (c != '/' && c != ':' && c != '\\' && c != '\0') kept += c;
    }
    // Trimming comes after the removal and before the dots: " . x" becomes ". x", then " x", and
    // that inner blank stays. `stem` views `kept`, hence the copy on return.
    std::string_view stem = text::trim_white_space(kept);
    while (!stem.empty() && stem.front() == '.') stem.remove_prefix(1);
    return stem.empty() ? "Untitled" : std::string(stem);
}

std::string executable_name(std::string_view name) {
    std::string mapped;
    bool all_underscores = true;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // In "Café" the é is the bytes C3 A9: C3 gives "_" and A9 is skipped, so the result is
        // "Caf_".
        if ((byte & 0xC0) == 0x80) continue;  // the rest of a character already mapped
        const bool kept = is_ascii_letter_or_digit(byte);
        mapped += kept ? c : '_';
        all_underscores = all_underscores && !kept;
    }
    return all_underscores ? "Plugin" : mapped;
}

std::string fnv1a_hex(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        // The cast stops a negative char from being sign-extended into the upper bits. The
        // multiplication wraps modulo 2^64, as the hash requires.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the right, lowest four bits first, so small hashes keep their leading zeros.
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    return text;
}

std::string class_name_token(std::string_view id) { return fnv1a_hex(id); }

bool has_instrument(const json& project) {
    const std::string catalogue = engine::take_string(ov_modules_json()).value_or("[]");
    // With exceptions off, bad JSON yields a discarded value, which fails the array test below.
    const json modules = json::parse(catalogue, nullptr, false);
    if (!modules.is_array()) return false;
    std::set<std::string, std::less<>> instruments;
    for (const json& entry : modules) {
        if (!entry.is_object()) continue;
        const auto type = entry.find("type");
        const auto instrument = entry.find("instrument");
        if (type == entry.end() || !type->is_string() || instrument == entry.end() ||
            !instrument->is_boolean() || !instrument->get<bool>())
            continue;
        instruments.insert(type->get<std::string>());
    }

    if (!project.is_object()) return false;
    const auto graph = project.find("graph");
    if (graph == project.end() || !graph->is_object()) return false;
    const auto nodes = graph->find("nodes");
    if (nodes == graph->end() || !nodes->is_array()) return false;
    for (const json& node : *nodes) {
        if (!node.is_object()) continue;
        const auto type = node.find("type");
        if (type != node.end() && type->is_string() &&
            instruments.count(type->get_ref<const std::string&>()))
            return true;
    }
    return false;
}

}  // namespace orvane_studio::export_
