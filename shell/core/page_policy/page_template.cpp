#include "page_policy/page_template.hpp"

namespace shell {

namespace {
constexpr std::string_view style_field = "style";

void append_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}
} // namespace

result<std::string> fill_page_template(std::string_view page, std::string_view page_template,
                                       std::initializer_list<page_field> fields) {
    std::size_t size = page_template.size() + page_style.size();
    for (const auto& field : fields) size += field.value.size() + field.value.size() / 8;
    std::string out;
    out.reserve(size);
    std::size_t at = 0;
    while (true) {
        const auto open = page_template.find("{{", at);
        if (open == std::string_view::npos) break;
        const auto close = page_template.find("}}", open + 2);
        if (close == std::string_view::npos)
            return make_error(error_code::invalid_input, "the " + std::string(page) + " has a \"{{\" that is never closed");
        const auto name = page_template.substr(open + 2, close - open - 2);
        const page_field* found = nullptr;
        for (const auto& field : fields)
            if (field.name == name) found = &field;
        if (!found && name != style_field)
            return make_error(error_code::invalid_input, "the " + std::string(page) + " names an unknown field \"{{" +
                                                             std::string(name) + "}}\"");
        out.append(page_template.substr(at, open - at));
        if (found)
            append_escaped(out, found->value);
        else
            out.append(page_style);
        at = close + 2;
    }
    out.append(page_template.substr(at));
    return out;
}

} // namespace shell
