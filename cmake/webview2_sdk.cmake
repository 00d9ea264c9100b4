# The WebView2 SDK for the Windows build, from the NuGet package
# Microsoft.Web.WebView2 at the version pinned in windows-sdk/webview2.csproj.
#
#   include(cmake/webview2_sdk.cmake)
#   quillabront_webview2_sdk()
#   target_link_libraries(app PRIVATE webview2_loader)
#   quillabront_copy_webview2_loader(app)
#
# quillabront_webview2_sdk() restores the package with "dotnet restore" when
# the pinned version is not there yet, then sets in the caller's scope:
#   WEBVIEW2_VERSION      the pinned package version
#   WEBVIEW2_INCLUDE_DIR  the folder holding WebView2.h
#   WEBVIEW2_LOADER_DLL   the x64 WebView2Loader.dll
# and defines the imported target webview2_loader (global), which carries the
# include folders and links the loader DLL. MinGW's linker takes the DLL's
# export table directly, so no import library is needed.

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _quillabront_webview2_root)
set(WEBVIEW2_PACKAGES_DIR "${_quillabront_webview2_root}/windows-sdk/packages" CACHE PATH
    "Folder that the WebView2 NuGet package is restored into")

function(quillabront_webview2_sdk)
    set(project_file "${_quillabront_webview2_root}/windows-sdk/webview2.csproj")
    file(READ "${project_file}" project_text)
    if(NOT project_text MATCHES "<WebView2Version>([0-9.]+)</WebView2Version>")
        message(FATAL_ERROR "${project_file} has no <WebView2Version> element")
    endif()
    set(version "${CMAKE_MATCH_1}")
    set(native "${WEBVIEW2_PACKAGES_DIR}/microsoft.web.webview2/${version}/build/native")
    set(include_dir "${native}/include")
    set(loader_dll "${native}/x64/WebView2Loader.dll")

    if(NOT EXISTS "${include_dir}/WebView2.h" OR NOT EXISTS "${loader_dll}")
        find_program(QUILLABRONT_DOTNET dotnet)
        if(NOT QUILLABRONT_DOTNET)
            message(FATAL_ERROR "The WebView2 SDK ${version} is not in ${WEBVIEW2_PACKAGES_DIR} "
                                "and dotnet, which restores it, was not found")
        endif()
        message(STATUS "Restoring Microsoft.Web.WebView2 ${version} into ${WEBVIEW2_PACKAGES_DIR}")
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
                    "${QUILLABRONT_DOTNET}" restore "${project_file}" --packages "${WEBVIEW2_PACKAGES_DIR}"
            RESULT_VARIABLE status
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT status EQUAL 0 OR NOT EXISTS "${include_dir}/WebView2.h" OR NOT EXISTS "${loader_dll}")
            message(FATAL_ERROR "Restoring the WebView2 SDK ${version} failed (${status}):\n${output}")
        endif()
    endif()

    # WebView2.h includes "EventToken.h"; MinGW-w64 ships that header as
    # eventtoken.h, which a case-sensitive file system does not match. A
    # one-line header in the build tree forwards to it.
    set(include_dirs "${include_dir}")
    set(has_event_token FALSE)
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        if(EXISTS "${dir}/EventToken.h")
            set(has_event_token TRUE)
        endif()
    endforeach()
    if(NOT has_event_token)
        set(compat_dir "${CMAKE_BINARY_DIR}/webview2-compat")
        file(CONFIGURE OUTPUT "${compat_dir}/EventToken.h"
             CONTENT "#pragma once\n// Forwards to MinGW-w64's lower-case name of this header.\n#include <eventtoken.h>\n")
        list(APPEND include_dirs "${compat_dir}")
    endif()

    if(NOT TARGET webview2_loader)
        add_library(webview2_loader SHARED IMPORTED GLOBAL)
        # Imported include folders count as system folders, so warnings from
        # the SDK's header (MSVC pragmas) stay out of our builds.
        set_target_properties(webview2_loader PROPERTIES
            IMPORTED_LOCATION "${loader_dll}"
            IMPORTED_IMPLIB "${loader_dll}"
            INTERFACE_INCLUDE_DIRECTORIES "${include_dirs}"
            # The SDK hands out strings allocated with CoTaskMemAlloc.
            INTERFACE_LINK_LIBRARIES ole32)
    endif()

    set(WEBVIEW2_VERSION "${version}" PARENT_SCOPE)
    set(WEBVIEW2_INCLUDE_DIR "${include_dir}" PARENT_SCOPE)
    set(WEBVIEW2_LOADER_DLL "${loader_dll}" PARENT_SCOPE)
endfunction()

# Copies WebView2Loader.dll next to the target's executable after each build;
# the executable loads it from its own folder.
function(quillabront_copy_webview2_loader target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different
                "$<TARGET_FILE:webview2_loader>" "$<TARGET_FILE_DIR:${target}>"
        VERBATIM)
endfunction()
