# Headers that nearly every source of a target reads, compiled once for the target instead
# of once for each source (the JSON library alone takes about two seconds a file, windows.h
# with WebView2.h more than one). QUILLABRONT_PRECOMPILED_HEADERS=OFF builds without them.
option(QUILLABRONT_PRECOMPILED_HEADERS "Precompile the headers every source of a large target reads" ON)

set(quillabront_common_headers <nlohmann/json.hpp> <functional> <map> <memory> <optional> <string>
    <string_view> <vector>)

# quillabront_precompile(<target> [<header>...]): the common headers and the given ones for
# the target's C++ sources (a target may hold a C source or two).
function(quillabront_precompile target)
    if(NOT QUILLABRONT_PRECOMPILED_HEADERS)
        return()
    endif()
    set(headers "")
    foreach(header ${quillabront_common_headers} ${ARGN})
        # A system header's closing bracket would close the expression: written $<ANGLE-R>.
        string(REGEX REPLACE ">$" "$<ANGLE-R>" header "${header}")
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
