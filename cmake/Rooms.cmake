# add_room([PUBLIC targets...] [PRIVATE targets...])
#
# Makes the current folder one static library, named after the folder with '_' for '-'. Its headers are included as
# "<folder>/<file>.hpp" through a directory that links to this folder alone, so a room that is not named as a
# dependency cannot be included.
function(add_room)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
    string(REPLACE "-" "_" room ${folder})

    foreach(dependency IN LISTS ARG_PUBLIC ARG_PRIVATE)
        if(NOT TARGET ${dependency})
            message(FATAL_ERROR "${room} may not depend on ${dependency}: it is not defined above it")
        endif()
    endforeach()

    set(door ${PROJECT_BINARY_DIR}/rooms/${room})
    file(MAKE_DIRECTORY ${door})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${door}/${folder} SYMBOLIC)

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
    if(sources)
        add_library(${room} STATIC ${sources})
        target_include_directories(${room} PUBLIC ${door})
        target_link_libraries(${room} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    else()
        add_library(${room} INTERFACE)
        target_include_directories(${room} INTERFACE ${door})
        target_link_libraries(${room} INTERFACE ${ARG_PUBLIC})
    endif()
endfunction()
