# Build-time side of the command permission set: reading the permission catalogue and
# grant records, deriving the grant table and writing it as C++ source. Used by the
# configuration generator (a host tool) and by the unit tests.
add_library(permission_build STATIC
    ${CMAKE_CURRENT_LIST_DIR}/permission_catalogue_loader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grant_derivation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permission_set_emitter.cpp)
# The tables and the check are the shell core's own headers, not its public ones.
target_include_directories(permission_build PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../../shell/core)
target_link_libraries(permission_build PUBLIC shell_permissions nlohmann_json::nlohmann_json)
quillabront_warnings(permission_build)
