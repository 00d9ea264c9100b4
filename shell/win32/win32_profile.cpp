// The client's data folder in the user's local application data folder.

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "profile/profile_folder.hpp"
#include "win32_profile.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

result<std::wstring> data_folder(const std::string& identifier) {
    if (auto named = check_identifier_names_a_folder(identifier); !named) return std::move(named).error_value();
    wchar_t* base = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &base);
    if (FAILED(found)) {
        CoTaskMemFree(base);
        return hresult_error("finding the local application data folder", found);
    }
    std::wstring folder(base);
    CoTaskMemFree(base);
    return folder + L"\\" + widen(identifier);
}

} // namespace shell::win32
