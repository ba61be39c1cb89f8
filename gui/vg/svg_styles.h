// The CSS of an SVG document's <style> elements: rules whose selectors are element names, classes,
// ids, '*', or compounds of those (rect.panel#top). Rules with other selectors are left out.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tvg::detail::svg {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// "fill: red; stroke-width: 2" as name/value pairs in order.
Declarations parseDeclarations(std::string_view text);

class StyleSheet {
public:
    void add(std::string_view css);
    // The declarations of every matching rule, least specific first (source order among equals).
    void match(std::string_view element, std::string_view id, std::string_view classes,
               std::map<std::string, std::string>& into) const;
    bool empty() const { return rules_.empty(); }

private:
    struct Rule {
        std::string element;  // "" for any
        std::string id;
        std::vector<std::string> classes;
        int specificity = 0;
        size_t order = 0;
        Declarations declarations;
    };
    std::vector<Rule> rules_;
};

}  // namespace tvg::detail::svg
