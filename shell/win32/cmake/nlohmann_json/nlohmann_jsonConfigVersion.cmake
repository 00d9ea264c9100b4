# Version of the build machine's nlohmann-json, as the cross build's stand-in
# package (see nlohmann_jsonConfig.cmake next to this file) offers it.
find_path(QUILLABRONT_HOST_NLOHMANN_INCLUDE nlohmann/json.hpp
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set(PACKAGE_VERSION "0")
set(PACKAGE_VERSION_COMPATIBLE FALSE)
if(QUILLABRONT_HOST_NLOHMANN_INCLUDE)
    # 3.11 keeps the version macros in a header of their own; older releases in json.hpp.
    set(version_lines "")
    foreach(header detail/abi_macros.hpp json.hpp)
        if(NOT version_lines AND EXISTS "${QUILLABRONT_HOST_NLOHMANN_INCLUDE}/nlohmann/${header}")
            file(STRINGS "${QUILLABRONT_HOST_NLOHMANN_INCLUDE}/nlohmann/${header}" version_lines
                 REGEX "^#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) [0-9]+")
        endif()
    endforeach()
    set(parts "")
    foreach(line IN LISTS version_lines)
        string(REGEX REPLACE "^#define NLOHMANN_JSON_VERSION_[A-Z]+ ([0-9]+).*" "\\1" number "${line}")
        list(APPEND parts "${number}")
    endforeach()
    list(LENGTH parts count)
    if(count EQUAL 3)
        list(JOIN parts "." PACKAGE_VERSION)
        list(GET parts 0 major)
        if(NOT PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION
           AND (NOT PACKAGE_FIND_VERSION_MAJOR OR major STREQUAL PACKAGE_FIND_VERSION_MAJOR))
            set(PACKAGE_VERSION_COMPATIBLE TRUE)
        endif()
        if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
            set(PACKAGE_VERSION_EXACT TRUE)
        endif()
    endif()
endif()
