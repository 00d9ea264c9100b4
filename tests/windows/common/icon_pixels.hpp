#pragma once
// An icon's colour pixels, as top-down BGRA rows in hexadecimal, with its size.

#include <windows.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace windows_checks {

inline nlohmann::json icon_pixels(HICON icon) {
    if (!icon) return nullptr;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {{"error", "GetIconInfo failed"}};
    nlohmann::json result = {{"error", "the icon has no colour bitmap"}};
    BITMAP bitmap{};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = bitmap.bmWidth;
        format.bmiHeader.biHeight = -bitmap.bmHeight;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4);
        HDC dc = GetDC(nullptr);
        const int rows = GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &format,
                                   DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (const unsigned char b : pixels) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        result = {{"width", bitmap.bmWidth}, {"height", bitmap.bmHeight}, {"bgra", rows == bitmap.bmHeight ? hex : ""}};
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return result;
}

} // namespace windows_checks
