# quillabront_embed(<target> <c++ symbol> <file>): compiles the file's text into the
# target as `extern const std::string_view <symbol>`. The global property
# quillabront_embedded_<target> lists targets that make only the generated files.
function(quillabront_embed target symbol file)
    get_property(generator_command GLOBAL PROPERTY quillabront_generator_command)
    get_property(generator_target GLOBAL PROPERTY quillabront_generator_target)
    string(REPLACE "::" "_" stem ${symbol})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${stem}.cpp)
    add_custom_command(OUTPUT ${out}
        COMMAND ${generator_command} embed ${symbol} ${file} ${out}
        DEPENDS ${generator_target} ${file}
        COMMENT "Embedding ${file}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
    # The file alone, for a build that compiles the target's sources another way (fuzz/):
    # depending on it makes the file without building the whole target.
    add_custom_target(embed_${stem} DEPENDS ${out})
    set_property(GLOBAL APPEND PROPERTY quillabront_embedded_${target} embed_${stem})
endfunction()
