// The CSS of an SVG document's <style> elements: rules whose selectors are element names, classes,
// ids, '*', compounds of those (rect.panel#top) and chains of compounds joined by descendant
// (g .knob) or child (g > rect) combinators. Rules with other selectors are left out.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tvg::detail::svg {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// "fill: red; stroke-width: 2" as name/value pairs in order.
Declarations parseDeclarations(std::string_view text);

// An element as selectors see it: its name, id and class list, and its parent (null at the root).
struct Subject {
    std::string_view element;
    std::string_view id;
    std::string_view classes;
    const Subject* parent = nullptr;
};

class StyleSheet {
public:
    void add(std::string_view css);
    // The declarations of every rule matching the subject, least specific first (source order
    // among equals).
    void match(const Subject& subject, std::map<std::string, std::string>& into) const;
    bool empty() const { return rules_.empty(); }
    // Whether some rule looks at an element's ancestors (the subject then needs its parents).
    bool readsAncestors() const { return readsAncestors_; }

private:
    struct Compound {
        std::string element;  // "" for any
        std::string id;
        std::vector<std::string> classes;
        // How this compound relates to the next one to its right: its parent, or any ancestor.
        bool parentOfNext = false;
    };
    struct Rule {
        std::vector<Compound> compounds;  // left to right; the last one is the subject's
        int specificity = 0;
        size_t order = 0;
        Declarations declarations;
    };
    bool matches(const Compound& c, const Subject& s) const;
    // Whether compounds [0, last] match with compounds[last] on `s`, the subject's ancestor at
    // `distance`. `failed` notes the pairs (compound, distance) already found not to match, so
    // that a chain of descendant combinators costs compounds x depth at the most.
    bool matchesFrom(const std::vector<Compound>& compounds, size_t last, const Subject& s,
                     size_t distance, std::vector<bool>& failed, size_t depth) const;

    std::vector<Rule> rules_;
    bool readsAncestors_ = false;
    // Compound comparisons and steps along ancestors made so far. A document may hold megabytes of rules: once matching
    // has cost kMaxMatchSteps, no further rule applies, and the document draws without them.
    mutable size_t steps_ = 0;
};

inline constexpr size_t kMaxMatchSteps = size_t{1} << 23;

}  // namespace tvg::detail::svg
