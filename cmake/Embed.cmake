# embed_files(<target> <function> <glob>...)
#
# Compiles the files that match the globs (relative to the project root) into <target>. Declare
# `EmbeddedFiles <function>();` in namespace kestrune to reach them: see base/embedded.hpp.
function(embed_files target function)
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE globs)
    file(GLOB files CONFIGURE_DEPENDS ${globs})

    set(blobs "")
    set(entries "")
    foreach(file IN LISTS files)
        cmake_path(GET file FILENAME name)
        string(MAKE_C_IDENTIFIER "${function}_${name}" symbol)
        string(APPEND blobs "KESTRUNE_EMBED(${symbol}, \"${file}\")\n")
        string(APPEND entries "        {\"${name}\", {${symbol}_begin, ${symbol}_end}},\n")
    endforeach()

    set(source ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/embedded_files.cpp.in ${source} @ONLY)
    set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${files}")
    target_sources(${target} PRIVATE ${source})
endfunction()
