# Test programs under Wine: GoogleTest and GoogleMock, cross-compiled from the distribution's sources.
#
# wan_add_test(name SOURCES file... [MODULES module...] [LIBS lib...] [TIMEOUT seconds])
# builds one test program from its sources and the modules it tests, links the rig's main (a clean
# registry and a heap check around every test) and registers it with CTest, to run under Wine
# through scripts/lib/wine-test in a prefix of its own.

set(WAN_TEST_RUNNER ${PROJECT_SOURCE_DIR}/scripts/lib/wine-test CACHE FILEPATH "runs one test program under Wine")
set(WAN_TEST_TIMEOUT 600 CACHE STRING "seconds before a hung test program is ended and named")
set(WAN_TEST_TIME_SCALE 1 CACHE STRING "how many times slower than on the host's own processor the tests run")
# The 32-bit test machine on an emulated processor runs every program several times slower
# (scripts/test sets the scale), so every bound on a whole program grows by the scale. The bound is
# read as WAN_TEST_TIMEOUT everywhere: this one, scaled, hides the cached one.
math(EXPR WAN_TEST_TIMEOUT "${WAN_TEST_TIMEOUT} * ${WAN_TEST_TIME_SCALE}")
# The runner ends a hung program this much before CTest would, so that it can name the hang and
# still shut the program's Wine server down.
set(WAN_TEST_RUNNER_MARGIN 15)

macro(wan_use_googletest)
    if(NOT TARGET gtest)
        set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    endif()
endmacro()

# wan_link_rig_main(target): a Windows test program's main and GoogleTest, in one file that needs
# nothing beside it in a fresh prefix.
function(wan_link_rig_main target)
    target_link_libraries(${target} PRIVATE wan_rig_main gmock gtest)
    target_link_options(${target} PRIVATE -static)
endfunction()

function(wan_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;MODULES;LIBS" ${ARGN})
    if(T_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "wan_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
    endif()
    wan_use_googletest()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT ${WAN_TEST_TIMEOUT})
    else()
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${WAN_TEST_TIME_SCALE}")
    endif()

    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE wan_options ${T_MODULES} ${T_LIBS})
    wan_link_rig_main(${name})
    add_test(NAME ${name} COMMAND ${WAN_TEST_RUNNER} $<TARGET_FILE:${name}>)
    math(EXPR runner_limit "${T_TIMEOUT} - ${WAN_TEST_RUNNER_MARGIN}")
    if(runner_limit LESS 1)
        set(runner_limit 1)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "WAN_BUILD_DIR=${CMAKE_BINARY_DIR};WAN_TEST_TIMEOUT=${runner_limit}")
endfunction()
