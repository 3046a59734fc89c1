# Building the stand-in libraries: each a DLL of its own that exports the vendor library's names
# through its .def file, linked so that it needs no runtime beside it. Their shared code (call
# recorder, delivery thread, module helpers) is header-only in this folder, reached as "stand_in/...".

# wan_add_stand_in(target OUTPUT name DEF file SOURCES source... [FOLDER folder] [WITHOUT entry]
#                  [DEFINITIONS definition...] [LINK_OPTIONS option...] [LIBS library...])
# Builds name.dll from the sources, exporting what the .def file lists; with WITHOUT, all that it lists
# but the export named entry (a decorated name for the entries exported so), for the builds that lack
# one entry. The DLL goes into folder below this build folder, or into the folder itself.
function(wan_add_stand_in target)
    cmake_parse_arguments(S "" "OUTPUT;DEF;FOLDER;WITHOUT" "SOURCES;DEFINITIONS;LINK_OPTIONS;LIBS" ${ARGN})
    if(IS_ABSOLUTE ${S_DEF})
        set(def ${S_DEF})
    else()
        set(def ${CMAKE_CURRENT_SOURCE_DIR}/${S_DEF})
    endif()
    if(S_WITHOUT)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
        file(STRINGS ${def} lines)
        set(kept "")
        set(dropped FALSE)
        foreach(line IN LISTS lines)
            string(STRIP "${line}" exported)
            string(REGEX REPLACE "=.*$" "" exported "${exported}")
            string(REPLACE "\"" "" exported "${exported}")
            if(exported STREQUAL S_WITHOUT)
                set(dropped TRUE)
            else()
                string(APPEND kept "${line}\n")
            endif()
        endforeach()
        if(NOT dropped)
            message(FATAL_ERROR "${S_DEF} exports no ${S_WITHOUT}")
        endif()
        set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
        file(WRITE ${def} "${kept}")
    endif()
    add_library(${target} SHARED ${S_SOURCES} ${def})
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX ${S_DEFINITIONS})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    # Called from the folders of the tests too, where only the function's own folder is known.
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ ${S_LINK_OPTIONS})
    if(S_LIBS)
        target_link_libraries(${target} PRIVATE ${S_LIBS})
    endif()
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
    if(S_FOLDER)
        set(folder ${folder}/${S_FOLDER})
    endif()
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${S_OUTPUT}
        LIBRARY_OUTPUT_DIRECTORY ${folder}
        RUNTIME_OUTPUT_DIRECTORY ${folder}
        ARCHIVE_OUTPUT_DIRECTORY ${folder})
endfunction()

# wan_copy_stand_ins(test label TARGETS build... [INTO folder] [AS file]): those builds beside the test
# program (in folder below it where given; under the file name file where given). A target of its own,
# test_label, so that a rebuilt stand-in is copied again even when the test is not relinked.
function(wan_copy_stand_ins test label)
    cmake_parse_arguments(C "" "INTO;AS" "TARGETS" ${ARGN})
    set(destination $<TARGET_FILE_DIR:${test}>)
    set(commands)
    if(C_INTO)
        set(destination ${destination}/${C_INTO})
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${destination})
    endif()
    foreach(build IN LISTS C_TARGETS)
        if(C_AS)
            list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${build}> ${destination}/${C_AS})
        else()
            list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${build}> ${destination})
        endif()
    endforeach()
    add_custom_target(${test}_${label} ${commands} DEPENDS ${C_TARGETS} VERBATIM)
    add_dependencies(${test} ${test}_${label})
endfunction()
