#include "studio/src/account/service_json.h"

#include <string>

#include "engine/project/utf8_text.h"

namespace orvane_studio::account {
namespace {

using Json = nlohmann::json;

// What the parsed value holds, in bytes, as the standard library lays it out
// (rounded up to the allocator's chunks): each value's slot, a container's
// own block, a member's tree node with its key, a text's block.
constexpr std::size_t value_cost = 16;
constexpr std::size_t container_cost = 64;
constexpr std::size_t member_cost = 96;
constexpr std::size_t text_cost = 48;
constexpr std::size_t short_text = 15;  // kept inside the string itself
constexpr std::size_t small_text_allowance = 64 * 1024;

std::size_t heap_of(const std::string& text) {
    return text.size() > short_text ? text.size() + 1 : 0;
}

// Builds the value as the library's own parser does, but stops (and the
// result is not JSON) past the nesting limit or the memory budget.
class BoundedBuilder final : public nlohmann::json_sax<Json> {
public:
    BoundedBuilder(Json& result, std::size_t budget) : dom_(result, false), budget_(budget) {}

    bool null() override { return charge(value_cost) && dom_.null(); }
    bool boolean(bool value) override { return charge(value_cost) && dom_.boolean(value); }
    bool number_integer(number_integer_t value) override {
        return charge(value_cost) && dom_.number_integer(value);
    }
    bool number_unsigned(number_unsigned_t value) override {
        return charge(value_cost) && dom_.number_unsigned(value);
    }
    bool number_float(number_float_t value, const string_t& text) override {
        return charge(value_cost) && dom_.number_float(value, text);
    }
    bool string(string_t& value) override {
        return charge(value_cost + text_cost + heap_of(value)) && dom_.string(value);
    }
    bool binary(binary_t& value) override { return charge(value_cost) && dom_.binary(value); }
    bool start_object(std::size_t size) override {
        return enter() && charge(value_cost + container_cost) && dom_.start_object(size);
    }
    bool key(string_t& value) override {
        return charge(member_cost + heap_of(value)) && dom_.key(value);
    }
    bool end_object() override {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t size) override {
        return enter() && charge(value_cost + container_cost) && dom_.start_array(size);
    }
    bool end_array() override {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool enter() { return ++depth_ <= max_answer_depth; }
    bool charge(std::size_t bytes) {
        if (bytes > budget_) return false;
        budget_ -= bytes;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::size_t depth_ = 0;
    std::size_t budget_;
};

Json parse_valid(std::string_view text) {
    Json result;
    BoundedBuilder builder(result, text.size() * max_answer_growth + small_text_allowance);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return nullptr;
    return result;
}

}  // namespace

nlohmann::json parse_answer(std::string_view text) {
    if (orvane::isValidUtf8(text)) return parse_valid(text);
    return parse_valid(orvane::lossyUtf8(text));
}

}  // namespace orvane_studio::account
