# What `cmake --install` gives: the header, the library, a CMake package and a pkg-config file. All are relocatable.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(FILES include/xolner.h TYPE INCLUDE)
install(TARGETS xolner EXPORT xolner INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/xolner)
install(EXPORT xolner NAMESPACE xolner:: FILE xolnerConfig.cmake DESTINATION ${package_folder})
write_basic_package_version_file(xolnerConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/xolnerConfigVersion.cmake DESTINATION ${package_folder})

file(RELATIVE_PATH prefix_from_pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/xolner.pc.in xolner.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/xolner.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
