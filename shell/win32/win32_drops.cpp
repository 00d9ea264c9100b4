#include "win32_drops.hpp"

#include "page_policy/drop_guard.hpp"
#include "win32_text.hpp"

void shell::feature::guard_drops(const setup& on) { on.document_scripts->push_back(win32::widen(drop_guard_script)); }
