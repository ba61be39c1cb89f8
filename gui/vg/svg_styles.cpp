/*
 * Turns style sheet text into a sorted list of rules and works out which declarations apply to an
 * element. StyleSheet::add() strips comments, cuts the text into blocks and stores one rule per
 * selector, with the weakest rules first. match() walks that list in order and writes into a map,
 * so a stronger or later rule overwrites a weaker one. Chains of compounds are checked from the
 * element upwards through its parents. The cost of matching adds up in steps_ over the sheet's
 * lifetime, so a late match() may find the budget already spent.
 */
#include "gui/vg/svg_styles.h"

#include <algorithm>
#include <cctype>

#include "gui/vg/svg_values.h"

namespace tvg::detail::svg {

namespace {

// Any other character ends a name, which is how the ':' of "a:hover" makes parseSelector() refuse
// the selector.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// Returns either css itself or a view into buffer, so both must outlive the result. An unclosed
// comment drops the rest of the text.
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

// Compares whole words: "knob" is not found in "knob-big". The name must not be empty, since
// trailing spaces lead to a comparison with an empty word; parseSelector() stores no empty class
// names.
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

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Pieces without a colon, a name or a value are dropped. Repeated names are kept in order, and the
// map filled by match() lets the last one win.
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

namespace {

// The most selectors a document's style sheets may hold: a sheet is cut there (a selector holds
// a few hundred bytes, and every element is matched against every selector).
constexpr size_t kMaxRules = 10000;
// The longest chain of compounds a selector may have.
constexpr size_t kMaxCompounds = 32;

// "g.panel > rect .knob" as compounds; false for what the sheet leaves out (attribute selectors,
// pseudo-classes, sibling combinators).
template <typename Compound>
bool parseSelector(std::string_view selector, std::vector<Compound>& out) {
    // The example above gives three compounds: g with class panel and parentOfNext set, then rect,
    // then class knob alone.
    size_t k = 0;
    while (k < selector.size()) {
        Compound c;
        bool any = false;
        // A star leaves the element name empty, which matches() takes as any element.
        if (selector[k] == '*') {
            ++k;
            any = true;
        } else {
            const size_t start = k;
            while (k < selector.size() && isNameChar(selector[k])) ++k;
            c.element = std::string(selector.substr(start, k - start));
            any = !c.element.empty();
        }
        while (k < selector.size() && (selector[k] == '.' || selector[k] == '#')) {
            const char kind = selector[k++];
            const size_t start = k;
            while (k < selector.size() && isNameChar(selector[k])) ++k;
            if (k == start) return false;
            std::string name(selector.substr(start, k - start));
            if (kind == '.')
                c.classes.push_back(std::move(name));
            else
                c.id = std::move(name);
            any = true;
        }
        // Sibling combinators end here: in "a + b" the space after a is skipped, and the next
        // compound would begin at '+'.
        if (!any) return false;
        // The combinator to the next compound: spaces, with at most one '>' among them.
        size_t e = k;
        while (e < selector.size() && isSpace(selector[e])) ++e;
        if (e < selector.size() && selector[e] == '>') {
            c.parentOfNext = true;
            ++e;
            while (e < selector.size() && isSpace(selector[e])) ++e;
            if (e == selector.size()) return false;
        } else if (e < selector.size() && e == k) {
            return false;  // neither a space nor '>' after the compound
        }
        // The limit also bounds the recursion of matchesFrom(), which goes one compound to the
        // left per level.
        if (out.size() == kMaxCompounds) return false;
        out.push_back(std::move(c));
        k = e;
    }
    return !out.empty();
}

}  // namespace

// May be called once per sheet. Rules are not removed, so those of a later sheet get higher order
// numbers. Everything kept is copied out of text.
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
        // The position is already past the closing brace, so the block is skipped with its
        // contents.
        if (trim(selectors).starts_with("@")) continue;  // at-rules (@media, @font-face)
        if (rules_.size() >= kMaxRules) break;
        const Declarations declarations = parseDeclarations(css.substr(open + 1, close - open - 1));
        size_t s = 0;
        // Equality is allowed so that an empty last piece, as after "a,", is still seen and
        // refused; the step past the final comma position then ends the loop.
        while (s <= selectors.size()) {
            size_t comma = selectors.find(',', s);
            if (comma == std::string_view::npos) comma = selectors.size();
            const std::string_view selector = trim(selectors.substr(s, comma - s));
            s = comma + 1;
            if (rules_.size() >= kMaxRules) break;
            Rule rule;
            if (!parseSelector(selector, rule.compounds)) continue;
            // For rect.panel#top this gives 10000 + 100 + 1 = 10101.
            for (const Compound& c : rule.compounds)
                rule.specificity += (c.id.empty() ? 0 : 10000) +
                                    static_cast<int>(c.classes.size()) * 100 +
                                    (c.element.empty() ? 0 : 1);
            readsAncestors_ = readsAncestors_ || rule.compounds.size() > 1;
            rule.order = rules_.size();
            rule.declarations = declarations;
            rules_.push_back(std::move(rule));
        }
    }
    std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
        return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
    });
}

bool StyleSheet::matches(const Compound& c, const Subject& s) const {
    ++steps_;
    if (!c.element.empty() && c.element != s.element) return false;
    if (!c.id.empty() && c.id != s.id) return false;
    return std::all_of(c.classes.begin(), c.classes.end(),
                       [&](const std::string& name) { return hasClass(s.classes, name); });
}

// Works from right to left. If the nearest fitting ancestor leads nowhere, the loop tries those
// further up: in "g > rect .knob" the closest rect may not have a g as its parent.
bool StyleSheet::matchesFrom(const std::vector<Compound>& compounds, size_t last, const Subject& s,
                             size_t distance, std::vector<bool>& failed, size_t depth) const {
    // One row per compound and one column per distance: with a depth of 4, compound 1 at distance
    // 2 uses slot 6.
    const size_t at = last * depth + distance;
    if (++steps_ > kMaxMatchSteps || failed[at]) return false;
    bool found = false;
    if (matches(compounds[last], s)) {
        if (last == 0) return true;
        if (compounds[last - 1].parentOfNext) {
            found = s.parent &&
                    matchesFrom(compounds, last - 1, *s.parent, distance + 1, failed, depth);
        } else {
            size_t d = distance + 1;
            for (const Subject* a = s.parent; a && !found; a = a->parent, ++d)
                found = matchesFrom(compounds, last - 1, *a, d, failed, depth);
        }
    }
    if (!found) failed[at] = true;
    return found;
}

void StyleSheet::match(const Subject& subject, std::map<std::string, std::string>& into) const {
    // Counts the subject itself too, so distances run from 0 to depth - 1.
    size_t depth = 0;
    for (const Subject* s = &subject; s; s = s->parent) ++depth;
    std::vector<bool> failed;
    for (const Rule& rule : rules_) {
        // Declarations already written by earlier rules stay in the map.
        if (steps_ >= kMaxMatchSteps) return;
        // Cannot wrap around, because add() stores no rule without compounds.
        const size_t last = rule.compounds.size() - 1;
        if (last == 0) {
            if (!matches(rule.compounds[0], subject)) continue;
        } else {
            // Cleared for each rule, as the slots refer to that rule's compounds.
            failed.assign(rule.compounds.size() * depth, false);
            if (!matchesFrom(rule.compounds, last, subject, 0, failed, depth)) continue;
        }
        for (const auto& [name, value] : rule.declarations) into[name] = value;
    }
}

}  // namespace tvg::detail::svg
