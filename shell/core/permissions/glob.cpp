/*
 * Compiles a glob into a list of tokens and matches whole texts against it, one code point at a
 * time. parse turns each pattern element into a token and refuses malformed input, so matches can
 * walk the tokens without meeting a syntax error. The wildcards treat no character specially, so
 * '*' and '?' also match '/'.
 */
#include "shell/glob.hpp"

#include "url/encoding.hpp" // UTF-8 decoding

namespace shell {

namespace {

error glob_error(std::string_view pattern, const std::string& reason) {
    return make_error(error_code::invalid_input, "invalid glob pattern \"" + std::string(pattern) + "\": " + reason);
}

} // namespace

bool glob_pattern::token::matches(char32_t c) const {
    switch (what) {
    case kind::literal: return c == literal;
    case kind::any_one: return true;
    // The matching loop handles a run before it asks a token about a single code point, so this
    // case does not decide how much a '*' absorbs.
    case kind::any_run: return true;
    case kind::char_class: break;
    }
    bool in_class = false;
    for (const range& r : ranges) {
        if (c >= r.low && c <= r.high) in_class = true;
    }
    // A negated class matches when none of its ranges holds the code point.
    return in_class != negated;
}

result<glob_pattern> glob_pattern::parse(std::string_view pattern) {
    glob_pattern out;
    out.text_ = std::string(pattern);
    const std::u32string cps = url_detail::decode_utf8(pattern);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        token t;
        const char32_t c = cps[i];
        if (c == '*') {
            t.what = token::kind::any_run;
            if (!out.tokens_.empty() && out.tokens_.back().what == token::kind::any_run) continue; // "**" is "*"
        } else if (c == '?') {
            t.what = token::kind::any_one;
        } else if (c == '\\') {
            // The increment steps onto the escaped code point, which is then taken literally, so
            // "\*" stands for a star.
            if (++i == cps.size()) return glob_error(pattern, "trailing backslash");
            t.literal = cps[i];
        } else if (c == '[') {
            t.what = token::kind::char_class;
            std::size_t j = i + 1;
            if (j < cps.size() && (cps[j] == '!' || cps[j] == '^')) {
                t.negated = true;
                ++j;
            }
            // A ']' right after the opening (and negation) is a member, not the end.
            bool first = true;
            while (true) {
                if (j >= cps.size()) return glob_error(pattern, "unterminated character class");
                char32_t low = cps[j];
                if (low == ']' && !first) break;
                first = false;
                if (low == '\\') {
                    if (++j >= cps.size()) return glob_error(pattern, "trailing backslash");
                    low = cps[j];
                }
                char32_t high = low;
                // A '-' makes a range only when something other than the closing ']' follows it.
                // "[a-c]" gives the range a to c, while "[a-]" gives the two members 'a' and '-'.
                if (j + 2 < cps.size() && cps[j + 1] == '-' && cps[j + 2] != ']') {
                    j += 2;
                    high = cps[j];
                    if (high == '\\') {
                        if (++j >= cps.size()) return glob_error(pattern, "trailing backslash");
                        high = cps[j];
                    }
                    if (high < low) return glob_error(pattern, "reversed range in character class");
                }
                t.ranges.push_back({low, high});
                ++j;
            }
            // Leaves i on the closing ']', which the loop's own increment then steps over.
            i = j;
        } else {
            t.literal = c;
        }
        out.tokens_.push_back(std::move(t));
    }
    return out;
}

bool glob_pattern::matches(std::string_view text_utf8) const {
    const std::u32string text = url_detail::decode_utf8(text_utf8);
    // Greedy matching with one backtrack point: the most recent '*' absorbs one more
    // code point whenever the rest fails. Correct because '*' is the only variable-length token.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star_p = std::string::npos;
    std::size_t star_t = 0;
    // Take "a*bc" against "abbc": after 'a' the star first absorbs nothing, 'b' matches, and 'c'
    // fails on the second 'b'. The star then absorbs one 'b', matching resumes right after it, and
    // "bc" fits the rest.
    while (t < text.size()) {
        if (p < tokens_.size() && tokens_[p].what == token::kind::any_run) {
            star_p = p++;
            star_t = t;
        } else if (p < tokens_.size() && tokens_[p].matches(text[t])) {
            ++p;
            ++t;
        } else if (star_p != std::string::npos) {
            p = star_p + 1;
            t = ++star_t;
        } else {
            return false;
        }
    }
    while (p < tokens_.size() && tokens_[p].what == token::kind::any_run) ++p;
    // Tokens left over once the text is used up mean failure, as with "ab?" against "ab". An empty
    // pattern matches only an empty text.
    return p == tokens_.size();
}

} // namespace shell
