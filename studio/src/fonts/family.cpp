/*
 * Turns the service's metadata into sorted family records, and those records into JSON and back.
 * parse_metadata passes over single entries it cannot use, while read_catalogue_json gives up the
 * whole list at the first entry of a wrong shape, so that a damaged cache counts as none. The
 * parser's key filter keeps the large metadata answer from being built in full.
 */
#include "studio/src/fonts/family.h"

#include <algorithm>

#include "engine/project/utf8_text.h"
#include "studio/src/fonts/names.h"
#include "studio/src/records/record_json.h"

namespace orvane_studio {
namespace fonts {
namespace {

using Json = nlohmann::json;

// Orders the names by variant_key. The sort is stable, so names with equal keys stay in byte
// order.
std::vector<std::string> sorted_variants(const Json& fonts) {
    std::vector<std::string> variants;
    // The object's keys come in ascending byte order.
    for (const auto& [name, value] : fonts.items()) variants.push_back(name);
    std::stable_sort(
        variants.begin(), variants.end(),
        [](const std::string& a, const std::string& b) { return variant_key(a) < variant_key(b); });
    return variants;
}

// Keeps only what the catalogue reads of the metadata: the list, the four
// members of each family, and the variant names (their values emptied).
bool metadata_we_read(int depth, Json::parse_event_t event, Json& parsed) {
    // Only keys are judged: a refused key is dropped together with its value, and other events
    // pass.
    if (event != Json::parse_event_t::key) return true;
    const auto& key = parsed.get_ref<const std::string&>();
    // The depth counts the objects and arrays open around the key: 1 in the outermost object, 3 in
    // a family (object, list, family), 4 among the variant names, which the default keeps, and 5
    // inside a variant's value.
    switch (depth) {
        case 1:
            return key == "familyMetadataList";
        case 3:
            return key == "family" || key == "category" || key == "fonts" || key == "popularity";
        case 5:
            return false;
        default:
            return true;
    }
}

// A missing rank and one that is negative, fractional or text all give unranked: -1 and 2.5 both
// become 99999.
std::uint32_t popularity_of(const Json& element) {
    const auto found = element.find("popularity");
    if (found == element.end() || !found->is_number_unsigned()) return unranked;
    return static_cast<std::uint32_t>(found->get<std::uint64_t>());
}

}  // namespace

std::string catalogue_json(const std::vector<FontFamily>& families) {
    RecordJson list = RecordJson::array();
    for (const FontFamily& f : families) {
        RecordJson entry = RecordJson::object();
        entry["family"] = f.family;
        entry["category"] = f.category;
        entry["variants"] = f.variants;
        entry["popularity"] = f.popularity;
        list.push_back(std::move(entry));
    }
    return write_record(list);
}

std::optional<std::vector<FontFamily>> read_catalogue_json(std::string_view text) {
    // With exceptions off, broken JSON gives a discarded value, which is no array and so leaves by
    // the next line.
    const Json list = Json::parse(text, nullptr, false);
    if (!list.is_array()) return std::nullopt;
    std::vector<FontFamily> families;
    families.reserve(list.size());
    for (const Json& e : list) {
        if (!e.is_object()) return std::nullopt;
        const auto family = e.find("family");
        const auto category = e.find("category");
        const auto variants = e.find("variants");
        const auto popularity = e.find("popularity");
        // Each member is compared with end() before it is read, and the range is checked before
        // the cast below: 4294967296 refuses the list instead of becoming 0.
        if (family == e.end() || !family->is_string() || category == e.end() ||
            !category->is_string() || variants == e.end() || !variants->is_array() ||
            popularity == e.end() || !popularity->is_number_unsigned() ||
            popularity->get<std::uint64_t>() > UINT32_MAX)
            return std::nullopt;
        FontFamily f{family->get<std::string>(),
                     category->get<std::string>(),
                     {},
                     static_cast<std::uint32_t>(popularity->get<std::uint64_t>())};
        for (const Json& v : *variants) {
            if (!v.is_string()) return std::nullopt;
            f.variants.push_back(v.get<std::string>());
        }
        families.push_back(std::move(f));
    }
    return families;
}

library::Result<std::vector<FontFamily>> parse_metadata(std::string_view body) {
    // The JSON parser rejects invalid UTF-8, so broken bytes are replaced before it sees them.
    const std::string text = orvane::lossyUtf8(body);
    const std::size_t start = text.find('{');
    Json value;
    try {
        // Text before the first brace is cut off, so the line and column in an error count from
        // that brace. Without a brace the parser gets the whole text, and its own message becomes
        // the error.
        value = Json::parse(start == std::string::npos ? std::string_view(text)
                                                       : std::string_view(text).substr(start),
                            metadata_we_read);
    } catch (const Json::parse_error& e) {
        return library::Result<std::vector<FontFamily>>::failed(e.what());
    }
    // Points into value, which therefore has to outlive the loop below.
    const Json* list = nullptr;
    if (value.is_object()) {
        const auto found = value.find("familyMetadataList");
        if (found != value.end() && found->is_array()) list = &*found;
    }
    if (!list)
        return library::Result<std::vector<FontFamily>>::failed(
            "unexpected Google Fonts catalogue");
    std::vector<FontFamily> families;
    families.reserve(list->size());
    // One unusable entry is skipped and costs only itself; a category that is missing or no text
    // becomes empty.
    for (const Json& e : *list) {
        if (!e.is_object()) continue;
        const auto fonts = e.find("fonts");
        const auto family = e.find("family");
        if (fonts == e.end() || !fonts->is_object() || family == e.end() || !family->is_string())
            continue;
        const auto category = e.find("category");
        families.push_back({family->get<std::string>(),
                            category != e.end() && category->is_string()
                                ? category->get<std::string>()
                                : std::string(),
                            sorted_variants(*fonts), popularity_of(e)});
    }
    // Rank 1 comes first. Families of equal rank, such as the unranked ones, keep the service's
    // order.
    std::stable_sort(
        families.begin(), families.end(),
        [](const FontFamily& a, const FontFamily& b) { return a.popularity < b.popularity; });
    return families;
}

}  // namespace fonts

std::string font_ref_json(const FontRef& ref) {
    RecordJson json = RecordJson::object();
    json["name"] = ref.name;
    json["path"] = ref.path;
    return write_record(json);
}

}  // namespace orvane_studio
