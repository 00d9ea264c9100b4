#pragma once
// The client's own pages (offline, gave up) are HTML templates with {{name}} fields,
// filled in with HTML-escaped values, and one shared stylesheet.

#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

struct page_field {
    std::string_view name;
    std::string value;  // escaped on the way in
};

// Fills every {{name}} in `page_template` with its field's value, HTML-escaped, and
// {{style}} with page_style as it is (it is compiled-in CSS, not a value). Fails on a
// field name not given and on a "{{" that is never closed; `page` names the page in the
// error ("the offline page").
result<std::string> fill_page_template(std::string_view page, std::string_view page_template,
                                       std::initializer_list<page_field> fields);

// The pages' stylesheet (shell/pages/page_style.css), compiled into the shell by the build:
// both pages look alike, so the look is written once.
extern const std::string_view page_style;

} // namespace shell
