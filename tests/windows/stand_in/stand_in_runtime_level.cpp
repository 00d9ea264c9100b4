#include "stand_in_runtime_level.hpp"

#include <array>
#include <cstdio>

#include "stand_in_com.hpp"

namespace stand_in {

namespace {
struct version {
    unsigned major = 0, minor = 0, build = 0, patch = 0;
    auto operator<=>(const version&) const = default;
};

struct introduced {
    const IID* iid;
    version first;
};

// Each interface's "Introduced" for "WebView2 Win32" in its page of the reference (folder
// 1-0-4078-44); those of 0.9 are in every runtime and left out.
constexpr introduced interfaces[] = {
    {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs2, {1, 0, 2210, 55}},
    {&IID_ICoreWebView2Controller2, {1, 0, 774, 44}},
    {&IID_ICoreWebView2Controller3, {1, 0, 774, 44}},
    {&IID_ICoreWebView2Controller4, {1, 0, 1185, 39}},
    {&IID_ICoreWebView2DownloadOperation, {1, 0, 902, 49}},
    {&IID_ICoreWebView2DownloadStartingEventArgs, {1, 0, 902, 49}},
    {&IID_ICoreWebView2Environment10, {1, 0, 1210, 39}},
    {&IID_ICoreWebView2Environment11, {1, 0, 1518, 46}},
    {&IID_ICoreWebView2Environment12, {1, 0, 1661, 34}},
    {&IID_ICoreWebView2Environment13, {1, 0, 2210, 55}},
    {&IID_ICoreWebView2Environment14, {1, 0, 2651, 64}},
    {&IID_ICoreWebView2Environment15, {1, 0, 3405, 78}},
    {&IID_ICoreWebView2Environment2, {1, 0, 705, 50}},
    {&IID_ICoreWebView2Environment3, {1, 0, 774, 44}},
    {&IID_ICoreWebView2Environment4, {1, 0, 774, 44}},
    {&IID_ICoreWebView2Environment5, {1, 0, 992, 28}},
    {&IID_ICoreWebView2Environment6, {1, 0, 1020, 30}},
    {&IID_ICoreWebView2Environment7, {1, 0, 1054, 31}},
    {&IID_ICoreWebView2Environment8, {1, 0, 1108, 44}},
    {&IID_ICoreWebView2Environment9, {1, 0, 1185, 39}},
    {&IID_ICoreWebView2Frame, {1, 0, 902, 49}},
    {&IID_ICoreWebView2Frame2, {1, 0, 1108, 44}},
    {&IID_ICoreWebView2Frame3, {1, 0, 1185, 39}},
    {&IID_ICoreWebView2Frame4, {1, 0, 1661, 34}},
    {&IID_ICoreWebView2Frame5, {1, 0, 2210, 55}},
    {&IID_ICoreWebView2Frame6, {1, 0, 2903, 40}},
    {&IID_ICoreWebView2Frame7, {1, 0, 3240, 44}},
    {&IID_ICoreWebView2Frame8, {1, 0, 4022, 49}},
    {&IID_ICoreWebView2NavigationCompletedEventArgs2, {1, 0, 1245, 22}},
    {&IID_ICoreWebView2NavigationStartingEventArgs2, {1, 0, 1108, 44}},
    {&IID_ICoreWebView2NavigationStartingEventArgs3, {1, 0, 1901, 177}},
    {&IID_ICoreWebView2PermissionRequestedEventArgs2, {1, 0, 1185, 39}},
    {&IID_ICoreWebView2PermissionRequestedEventArgs3, {1, 0, 1661, 34}},
    {&IID_ICoreWebView2ProcessFailedEventArgs2, {1, 0, 818, 41}},
    {&IID_ICoreWebView2Profile, {1, 0, 1210, 39}},
    {&IID_ICoreWebView2Profile2, {1, 0, 1245, 22}},
    {&IID_ICoreWebView2Profile3, {1, 0, 1661, 34}},
    {&IID_ICoreWebView2Profile4, {1, 0, 1661, 34}},
    {&IID_ICoreWebView2Settings2, {1, 0, 864, 35}},
    {&IID_ICoreWebView2Settings3, {1, 0, 864, 35}},
    {&IID_ICoreWebView2Settings4, {1, 0, 902, 49}},
    {&IID_ICoreWebView2Settings5, {1, 0, 902, 49}},
    {&IID_ICoreWebView2Settings6, {1, 0, 992, 28}},
    {&IID_ICoreWebView2_10, {1, 0, 1150, 38}},
    {&IID_ICoreWebView2_11, {1, 0, 1185, 39}},
    {&IID_ICoreWebView2_12, {1, 0, 1185, 39}},
    {&IID_ICoreWebView2_13, {1, 0, 1210, 39}},
    {&IID_ICoreWebView2_14, {1, 0, 1245, 22}},
    {&IID_ICoreWebView2_15, {1, 0, 1293, 44}},
    {&IID_ICoreWebView2_16, {1, 0, 1518, 46}},
    {&IID_ICoreWebView2_17, {1, 0, 1661, 34}},
    {&IID_ICoreWebView2_18, {1, 0, 1823, 32}},
    {&IID_ICoreWebView2_19, {1, 0, 1823, 32}},
    {&IID_ICoreWebView2_2, {1, 0, 705, 50}},
    {&IID_ICoreWebView2_20, {1, 0, 2210, 55}},
    {&IID_ICoreWebView2_21, {1, 0, 2277, 86}},
    {&IID_ICoreWebView2_22, {1, 0, 2365, 46}},
    {&IID_ICoreWebView2_23, {1, 0, 2651, 64}},
    {&IID_ICoreWebView2_24, {1, 0, 2739, 15}},
    {&IID_ICoreWebView2_25, {1, 0, 2739, 15}},
    {&IID_ICoreWebView2_26, {1, 0, 2849, 39}},
    {&IID_ICoreWebView2_27, {1, 0, 2903, 40}},
    {&IID_ICoreWebView2_28, {1, 0, 3405, 78}},
    {&IID_ICoreWebView2_29, {1, 0, 4022, 49}},
    {&IID_ICoreWebView2_3, {1, 0, 774, 44}},
    {&IID_ICoreWebView2_4, {1, 0, 902, 49}},
    {&IID_ICoreWebView2_5, {1, 0, 961, 33}},
    {&IID_ICoreWebView2_6, {1, 0, 992, 28}},
    {&IID_ICoreWebView2_7, {1, 0, 1020, 30}},
    {&IID_ICoreWebView2_8, {1, 0, 1072, 54}},
    {&IID_ICoreWebView2_9, {1, 0, 1072, 54}},
};

// QUILLABRONT_STANDIN_RUNTIME, read once; none: every interface.
const version* runtime_played() {
    static const version played = [] {
        version v{~0u, 0, 0, 0};
        char text[64];
        const DWORD length = GetEnvironmentVariableA("QUILLABRONT_STANDIN_RUNTIME", text, sizeof text);
        if (length == 0 || length >= sizeof text) return v;
        version read{};
        if (std::sscanf(text, "%u.%u.%u.%u", &read.major, &read.minor, &read.build, &read.patch) >= 3) v = read;
        return v;
    }();
    return &played;
}
} // namespace

bool runtime_has(REFIID iid) {
    const version& played = *runtime_played();
    for (const auto& row : interfaces)
        if (IsEqualIID(iid, *row.iid)) return row.first <= played;
    return true;
}

} // namespace stand_in
