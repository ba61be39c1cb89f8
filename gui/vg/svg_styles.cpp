#include "gui/vg/svg_styles.h"

#include <algorithm>
#include <cctype>

#include "gui/vg/svg_values.h"

namespace tvg::detail::svg {

namespace {

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

std::string_view withoutComments(std::string_view css, std::string& buffer) {
    if (css.find("/*") == std::string_view::npos) return css;
    buffer.clear();
    size_t i = 0;
    while (i < css.size()) {
        const size_t open = css.find("/*", i);
        if (open == std::string_view::npos) {
            buffer.append(css.substr(i));
            break;
        }
        buffer.append(css.substr(i, open - i));
        const size_t close = css.find("*/", open + 2);
        if (close == std::string_view::npos) break;
        i = close + 2;
    }
    return buffer;
}

bool hasClass(std::string_view classes, std::string_view name) {
    size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        size_t j = i;
        while (j < classes.size() && !std::isspace(static_cast<unsigned char>(classes[j]))) ++j;
        if (classes.substr(i, j - i) == name) return true;
        i = j;
    }
    return false;
}

}  // namespace

Declarations parseDeclarations(std::string_view text) {
    Declarations out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(';', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view declaration = text.substr(i, end - i);
        const size_t colon = declaration.find(':');
        if (colon != std::string_view::npos) {
            std::string_view name = trim(declaration.substr(0, colon));
            std::string_view value = trim(declaration.substr(colon + 1));
            // !important is read as a plain declaration.
            if (const size_t bang = value.find("!important"); bang != std::string_view::npos)
                value = trim(value.substr(0, bang));
            if (!name.empty() && !value.empty()) out.emplace_back(name, value);
        }
        i = end + 1;
    }
    return out;
}

void StyleSheet::add(std::string_view text) {
    std::string buffer;
    const std::string_view css = withoutComments(text, buffer);
    size_t i = 0;
    while (i < css.size()) {
        const size_t open = css.find('{', i);
        if (open == std::string_view::npos) break;
        const size_t close = css.find('}', open);
        if (close == std::string_view::npos) break;
        const std::string_view selectors = css.substr(i, open - i);
        i = close + 1;
        if (trim(selectors).starts_with("@")) continue;  // at-rules (@media, @font-face)
        const Declarations declarations = parseDeclarations(css.substr(open + 1, close - open - 1));
        size_t s = 0;
        while (s <= selectors.size()) {
            size_t comma = selectors.find(',', s);
            if (comma == std::string_view::npos) comma = selectors.size();
            const std::string_view selector = trim(selectors.substr(s, comma - s));
            s = comma + 1;
            Rule rule;
            bool ok = !selector.empty();
            size_t k = 0;
            if (ok && selector[0] == '*') {
                k = 1;
            } else {
                while (k < selector.size() && isNameChar(selector[k])) ++k;
                rule.element = std::string(selector.substr(0, k));
            }
            while (ok && k < selector.size()) {
                const char kind = selector[k++];
                size_t e = k;
                while (e < selector.size() && isNameChar(selector[e])) ++e;
                const std::string name(selector.substr(k, e - k));
                if (name.empty()) ok = false;
                if (kind == '.')
                    rule.classes.push_back(name);
                else if (kind == '#')
                    rule.id = name;
                else
                    ok = false;  // combinators, attributes, pseudo-classes
                k = e;
            }
            if (!ok) continue;
            rule.specificity = (rule.id.empty() ? 0 : 10000) +
                               static_cast<int>(rule.classes.size()) * 100 +
                               (rule.element.empty() ? 0 : 1);
            rule.order = rules_.size();
            rule.declarations = declarations;
            rules_.push_back(std::move(rule));
        }
    }
    std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
        return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
    });
}

void StyleSheet::match(std::string_view element, std::string_view id, std::string_view classes,
                       std::map<std::string, std::string>& into) const {
    for (const Rule& rule : rules_) {
        if (!rule.element.empty() && rule.element != element) continue;
        if (!rule.id.empty() && rule.id != id) continue;
        if (!std::all_of(rule.classes.begin(), rule.classes.end(),
                         [&](const std::string& c) { return hasClass(classes, c); }))
            continue;
        for (const auto& [name, value] : rule.declarations) into[name] = value;
    }
}

}  // namespace tvg::detail::svg
