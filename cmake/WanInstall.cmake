# What `cmake --install` gives a caller: the DLL in bin/, its import library in lib/, the public
# headers in include/wan/, the data files that go beside the caller's program in share/VelnorWan/data/,
# and a CMake package (lib/cmake/VelnorWan) with the imported target VelnorWan::VelnorWan and
# VelnorWan_DATA_DIR. Nothing of the tests or the rig is installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(WAN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VelnorWan)
set(WAN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/VelnorWan/data)

install(TARGETS VelnorWan EXPORT VelnorWanTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/wan DESTINATION include)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${WAN_INSTALL_DATADIR})

install(EXPORT VelnorWanTargets NAMESPACE VelnorWan:: DESTINATION ${WAN_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelnorWanConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VelnorWanConfig.cmake
    INSTALL_DESTINATION ${WAN_INSTALL_CMAKEDIR}
    PATH_VARS WAN_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelnorWanConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelnorWanConfig.cmake ${PROJECT_BINARY_DIR}/VelnorWanConfigVersion.cmake
    DESTINATION ${WAN_INSTALL_CMAKEDIR})
