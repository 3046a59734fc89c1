# Every source folder becomes one object library ("module"); the DLL is the sum of all modules,
# and a unit test links the modules it needs directly, so no object is compiled twice.

add_library(wan_options INTERFACE)
target_include_directories(wan_options INTERFACE
    ${PROJECT_SOURCE_DIR}/include
    ${PROJECT_SOURCE_DIR}/src)
target_compile_options(wan_options INTERFACE -Wall -Wextra -Werror)
if(WIN32)
    # Windows XP record layouts (RASDIALPARAMSW of 2104 bytes and its relatives).
    target_compile_definitions(wan_options INTERFACE
        _WIN32_WINNT=0x0501 WINVER=0x0501 WIN32_LEAN_AND_MEAN NOMINMAX WAN_BUILD_DLL)
endif()

set_property(GLOBAL PROPERTY WAN_MODULES "")

# wan_add_module(name source...): an object library that goes into VelnorWan.dll.
function(wan_add_module name)
    add_library(${name} OBJECT ${ARGN})
    target_link_libraries(${name} PUBLIC wan_options)
    set_property(GLOBAL APPEND PROPERTY WAN_MODULES ${name})
endfunction()

# Test programs under Wine are built from modules, so their helper comes with them. The native
# build registers its tests itself.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WanTests.cmake)
endif()
