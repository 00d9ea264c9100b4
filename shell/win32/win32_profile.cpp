// The client's data folder in the user's local application data folder.

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <filesystem>

#include "profile/damaged_database.hpp"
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

result<void> prepare_cookie_database(const std::wstring& folder) {
    // Where the engine keeps its profile's cookies (the WebView2 reference does not say):
    // Chromium's Network folder since version 96, the profile folder itself before.
    const std::filesystem::path profile = std::filesystem::path(folder) / L"EBWebView" / L"Default";
    for (const auto& cookies : {profile / L"Network" / L"Cookies", profile / L"Cookies"}) {
        auto readied = shell::prepare_cookie_database(cookies);
        if (!readied) return std::move(readied).error_value();
        if (*readied) std::fprintf(stderr, "%s\n", (*readied)->c_str());
    }
    return {};
}

} // namespace shell::win32
