# nlohmann-json for the Windows cross build.
#
# The library is header-only and the same for every target, so the build
# machine's copy (Debian's nlohmann-json3-dev) serves. Its own package file
# cannot: it points the compiler at /usr/include, where the host C library's
# headers would shadow MinGW's. A folder in the build tree holding nothing but
# a link to the nlohmann headers stands in for it.
find_path(QUILLABRONT_HOST_NLOHMANN_INCLUDE nlohmann/json.hpp
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUILLABRONT_HOST_NLOHMANN_INCLUDE)
    set(nlohmann_json_FOUND FALSE)
    set(nlohmann_json_NOT_FOUND_MESSAGE "nlohmann/json.hpp was not found on the build machine (install nlohmann-json3-dev)")
    return()
endif()

set(_quillabront_nlohmann_shim "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_quillabront_nlohmann_shim}")
file(CREATE_LINK "${QUILLABRONT_HOST_NLOHMANN_INCLUDE}/nlohmann" "${_quillabront_nlohmann_shim}/nlohmann" SYMBOLIC)

if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${_quillabront_nlohmann_shim}")
endif()
set(nlohmann_json_FOUND TRUE)
