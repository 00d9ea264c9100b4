#pragma once
// POSIX-style path text functions for the path module. Pure string work: nothing
// here touches the filesystem or the process's working directory.
//
// Rules:
// - The only separator is '/'; runs of separators count as one. A path is
//   absolute when it starts with '/'.
// - normalize: drops "." segments, lets ".." remove the segment before it (at the
//   root it is dropped, in a relative path with nothing left to remove it is kept),
//   keeps one trailing '/' when the input had one; "" becomes ".".
// - join: the non-empty parts joined with '/' and normalized; no parts (or only
//   empty ones) give ".". An absolute part does not restart the path.
// - resolve: parts taken from the right until one is absolute, then joined and
//   normalized without a trailing '/'. With no absolute part there is nothing to
//   resolve against (no working directory is consulted), which is an error.
// - basename: the last segment after trailing separators are removed ("/" and ""
//   give ""); a given extension is removed from its end unless it is the whole name.
// - dirname: everything before the last segment, trailing separators removed;
//   "." when there is no separator, "/" for a segment directly under the root.
// - extname: of the last segment, from its last '.' on, including the dot; "" when
//   there is none, the only dot starts the name (".profile") or the name is all
//   dots (".."); "." for "name.".

#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell::posix_path {

bool is_absolute(std::string_view path);
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
result<std::string> resolve(const std::vector<std::string>& parts);
std::string basename(std::string_view path, std::string_view ext = {});
std::string dirname(std::string_view path);
std::string extname(std::string_view path);

} // namespace shell::posix_path
