#include "win32_drops.hpp"

#include "page_policy/drop_guard.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

std::wstring drop_guard_document_script() { return widen(drop_guard_script); }

} // namespace shell::win32
