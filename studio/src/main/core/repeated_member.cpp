/*
 * Finds a repeated member name by streaming the JSON text through a SAX handler, without building
 * a value. repeated_member feeds the text to a Finder, whose callbacks track the nesting depth and
 * whether the value about to start belongs to the wanted top-level key. The parse ends at the
 * first repeat, and the name is then read from the handler.
 */
#include "studio/src/main/core/repeated_member.h"

#include <nlohmann/json.hpp>
#include <set>

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// Walks the text once: depth 1 is the top-level object, depth 2 the objects of
// its members; member names are collected only in the watched ones.
class Finder final : public nlohmann::json_sax<Json> {
public:
    explicit Finder(std::string_view key) : key_(key) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }

    bool start_object(std::size_t) override {
        ++depth_;
        if (depth_ == 2) {
            // For key "a" and the text {"a":{"x":1,"x":2}}, this object starts at depth 2 with
            // next_is_key_ set, so it is watched and the second "x" is the repeat. Names of an
            // object read earlier are cleared so that they cannot count here.
            watching_ = next_is_key_;
            names_.clear();
        }
        next_is_key_ = false;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 1) next_is_key_ = name == key_;
        // watching_ stays set inside deeper objects, so the depth test is what keeps their names
        // out of the set.
        if (watching_ && depth_ == 2 && !names_.insert(name).second) {
            found_ = name;
            return false;  // the first repeat is enough
        }
        return true;
    }
    bool end_object() override {
        if (depth_ == 2) watching_ = false;
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        // Arrays count as depth too: an object in an array under the wanted key sits at depth 3
        // and is not watched.
        ++depth_;
        next_is_key_ = false;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    const std::optional<std::string>& found() const { return found_; }

private:
    bool value() {
        if (depth_ == 1) next_is_key_ = false;
        return true;
    }

    std::string key_;
    int depth_ = 0;
    bool next_is_key_ = false;
    bool watching_ = false;
    std::set<std::string> names_;
    std::optional<std::string> found_;
};

}  // namespace

std::optional<std::string> repeated_member(std::string_view text, std::string_view key) {
    Finder finder(key);
    Json::sax_parse(text.begin(), text.end(), &finder);
    return finder.found();
}

}  // namespace orvane_studio
