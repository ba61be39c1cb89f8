#include "studio/src/main/state/session.h"

#include <nlohmann/json.hpp>

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// Collects "product"."id" and the ids of the objects of "parameters" from the
// parser's events. Depth 1 holds the members of the document, depth 2 those of
// "product" and the entries of "parameters", depth 3 the members of an entry.
class SessionReader final : public nlohmann::json_sax<Json> {
public:
    explicit SessionReader(Session& session) : session_(session) {}

    bool null() override { return value(nullptr); }
    bool boolean(bool) override { return value(nullptr); }
    bool number_integer(number_integer_t) override { return value(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
    bool string(string_t& text) override { return value(&text); }
    bool binary(binary_t&) override { return value(nullptr); }

    bool start_object(std::size_t) override {
        value(nullptr);
        ++depth_;
        if (depth_ == 2 && member_ == Member::product) in_product_ = true;
        if (depth_ == 3 && member_ == Member::parameters && in_parameters_) {
            in_entry_ = true;
            entry_id_.reset();
        }
        return true;
    }

    bool end_object() override {
        if (depth_ == 3 && in_entry_) {
            if (entry_id_) session_.param_ids.push_back(std::move(*entry_id_));
            in_entry_ = false;
        }
        --depth_;
        return true;
    }

    bool start_array(std::size_t) override {
        value(nullptr);
        ++depth_;
        if (depth_ == 2 && member_ == Member::parameters) in_parameters_ = true;
        return true;
    }

    bool end_array() override {
        --depth_;
        return true;
    }

    bool key(string_t& name) override {
        id_next_ = false;
        if (depth_ == 1) {
            // A later member of the same name replaces the earlier one whole.
            member_ = name == "product"      ? Member::product
                      : name == "parameters" ? Member::parameters
                                             : Member::other;
            in_product_ = in_parameters_ = false;
            if (member_ == Member::product) session_.product_id.clear();
            if (member_ == Member::parameters) session_.param_ids.clear();
        } else if ((depth_ == 2 && in_product_) || (depth_ == 3 && in_entry_)) {
            id_next_ = name == "id";
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Member { other, product, parameters };

    // A value (or the start of a container) at the current depth: the text of
    // an "id" read, or no text for any other value.
    bool value(string_t* text) {
        if (!id_next_) return true;
        id_next_ = false;
        if (depth_ == 2 && in_product_) session_.product_id = text ? std::move(*text) : "";
        if (depth_ == 3 && in_entry_) {
            if (text)
                entry_id_ = std::move(*text);
            else
                entry_id_.reset();
        }
        return true;
    }

    Session& session_;
    int depth_ = 0;
    Member member_ = Member::other;
    bool in_product_ = false;     // inside "product", an object
    bool in_parameters_ = false;  // inside "parameters", an array
    bool in_entry_ = false;       // inside an object of "parameters"
    bool id_next_ = false;        // the key just read is "id" where one counts
    std::optional<std::string> entry_id_;
};

}  // namespace

std::optional<Session> session_of(std::string_view json) {
    Session session;
    SessionReader reader(session);
    if (!Json::sax_parse(json, &reader)) return std::nullopt;
    return session;
}

}  // namespace orvane_studio
