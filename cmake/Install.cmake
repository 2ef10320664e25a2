# What `cmake --install` puts where, and the packages that CPack makes of it. The bridges go in a folder of
# their own; the simulated drivers, which carry the real drivers' names, in a folder below it that only a
# process meant to run simulated puts on its loader path, so that a loader path with the bridges never
# shadows an installed vendor driver. The drivers that record a session for replay get a folder of their own
# beside it (BRIDGE_INSTALL_RECORDING) for the same reason.
include(GNUInstallDirs)
# The documentation's folder carries the packages' name, as every other folder does, unless one is given.
get_property(docdir_given CACHE CMAKE_INSTALL_DOCDIR PROPERTY VALUE)
if(NOT docdir_given)
  set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/instrument-bridges)
endif()
if(WIN32)
  set(BRIDGE_INSTALL_BRIDGES ${CMAKE_INSTALL_BINDIR})
else()
  set(BRIDGE_INSTALL_BRIDGES ${CMAKE_INSTALL_LIBDIR}/instrument-bridges)
endif()
set(BRIDGE_INSTALL_SIMULATED ${BRIDGE_INSTALL_BRIDGES}/simulated)
set(BRIDGE_INSTALL_RECORDING ${BRIDGE_INSTALL_BRIDGES}/record)
set(BRIDGE_INSTALL_JAVA ${CMAKE_INSTALL_DATADIR}/instrument-bridges/java)
set(BRIDGE_INSTALL_MANIFEST ${CMAKE_INSTALL_DATADIR}/instrument-bridges/manifest.txt)

# Every install strips the libraries, as the packages do (CPACK_STRIP_FILES), so that an installed tree
# holds the very files of the package and the sums of either check the other; the build folder keeps the
# libraries with their debugging information.
install(CODE "set(CMAKE_INSTALL_DO_STRIP 1)")
# Stripping a DLL writes the time into its header, unless SOURCE_DATE_EPOCH gives one: the build's, fixed
# when it is configured, so that a package and an install of the same build strip to the same bytes.
if(WIN32)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(strip_epoch $ENV{SOURCE_DATE_EPOCH})
  else()
    string(TIMESTAMP strip_epoch "%s" UTC)
  endif()
  install(CODE "set(ENV{SOURCE_DATE_EPOCH} ${strip_epoch})")
endif()

set(BRIDGE_INSTALL_INCLUDE ${CMAKE_INSTALL_INCLUDEDIR}/instrument-bridges)
set(BRIDGE_INSTALL_BENCHES ${CMAKE_INSTALL_DATADIR}/instrument-bridges/benches)
# A client of the simulated drivers links them through find_package(instrument-bridges) or pkg-config, on
# Linux; the Windows packages carry no import libraries.
set(BRIDGE_INSTALL_CMAKE ${CMAKE_INSTALL_LIBDIR}/cmake/instrument-bridges)
set(BRIDGE_INSTALL_PKGCONFIG ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# install_libraries(DESTINATION targets... [EXPORT]): the DLL or shared object alone; an import library
# stays out of the packages. EXPORT: the targets of the CMake package configuration (Linux only).
function(install_libraries destination)
  set(targets ${ARGN})
  set(export)
  if("EXPORT" IN_LIST targets)
    list(REMOVE_ITEM targets EXPORT)
    if(NOT WIN32)
      set(export EXPORT instrument-bridges INCLUDES DESTINATION ${BRIDGE_INSTALL_INCLUDE})
    endif()
  endif()
  install(TARGETS ${targets} ${export}
          LIBRARY DESTINATION ${destination}
          RUNTIME DESTINATION ${destination}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT import_libraries EXCLUDE_FROM_ALL)
endfunction()

install_libraries(${BRIDGE_INSTALL_BRIDGES} ${BUILT_BRIDGES})
set(simulated_drivers AqDrv4)
if(TARGET visa)
  list(APPEND simulated_drivers visa)
endif()
install_libraries(${BRIDGE_INSTALL_SIMULATED} ${simulated_drivers} EXPORT)
if(RECORDING_DRIVERS)
  install_libraries(${BRIDGE_INSTALL_RECORDING} ${RECORDING_DRIVERS})
endif()
# The control libraries of the simulated drivers, beside them, for an application's tests (simcontrol.jar).
set(simulator_controls aqsimcontrol)
if(TARGET visasimcontrol)
  list(APPEND simulator_controls visasimcontrol)
endif()
install_libraries(${BRIDGE_INSTALL_SIMULATED} ${simulator_controls} EXPORT)

# The C declarations that a client of the simulated drivers compiles against, in a folder of their own:
# the drivers' and, with the simulated VISA, vicalls.h, its include of drivers/visa.h made one of the file
# beside it.
set(client_headers ${CMAKE_SOURCE_DIR}/drivers/linkage.h ${CMAKE_SOURCE_DIR}/drivers/vitypes.h
                   ${CMAKE_SOURCE_DIR}/drivers/aqdrv4.h)
if(TARGET visa)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/visa/vicalls.h)
  file(READ ${CMAKE_SOURCE_DIR}/sim/visa/vicalls.h vicalls)
  string(REPLACE "#include \"../../drivers/visa.h\"" "#include \"visa.h\"" installed_vicalls "${vicalls}")
  if(installed_vicalls STREQUAL vicalls)
    message(FATAL_ERROR "sim/visa/vicalls.h does not include ../../drivers/visa.h, which its installed copy replaces")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/include/vicalls.h CONTENT "${installed_vicalls}" @ONLY)
  list(APPEND client_headers ${CMAKE_SOURCE_DIR}/drivers/visa.h ${CMAKE_BINARY_DIR}/include/vicalls.h)
endif()
install(FILES ${client_headers} DESTINATION ${BRIDGE_INSTALL_INCLUDE})

# The example benches, for INSTRUMENT_BENCH.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sim/benches/ DESTINATION ${BRIDGE_INSTALL_BENCHES} FILES_MATCHING PATTERN "*.toml")

if(NOT WIN32)
  include(CMakePackageConfigHelpers)
  install(EXPORT instrument-bridges NAMESPACE instrument-bridges:: DESTINATION ${BRIDGE_INSTALL_CMAKE}
          FILE instrument-bridges-targets.cmake)
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/instrument-bridges-config.cmake.in
                                ${CMAKE_BINARY_DIR}/instrument-bridges-config.cmake
                                INSTALL_DESTINATION ${BRIDGE_INSTALL_CMAKE}
                                PATH_VARS BRIDGE_INSTALL_INCLUDE BRIDGE_INSTALL_BRIDGES BRIDGE_INSTALL_SIMULATED
                                          BRIDGE_INSTALL_JAVA BRIDGE_INSTALL_BENCHES)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/instrument-bridges-config-version.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/instrument-bridges-config.cmake
                ${CMAKE_BINARY_DIR}/instrument-bridges-config-version.cmake
          DESTINATION ${BRIDGE_INSTALL_CMAKE})
  # pkg-config's files name the prefix from their own place, so that an unpacked package works wherever it is.
  file(RELATIVE_PATH pkgconfig_to_prefix /prefix/${BRIDGE_INSTALL_PKGCONFIG} /prefix)
  string(REGEX REPLACE "/$" "" pkgconfig_to_prefix "${pkgconfig_to_prefix}")
  foreach(library visa AqDrv4)
    if(TARGET ${library})
      string(TOLOWER ${library} pc_name)
      set(pc_library ${library})
      if(library STREQUAL visa)
        set(pc_description "the simulated VISA library, with its TDS2012 and MSO7104 (vicalls.h)")
      else()
        set(pc_description "the simulated Acqiris digitizer driver AqDrv4 (aqdrv4.h)")
      endif()
      configure_file(${CMAKE_SOURCE_DIR}/cmake/instrument-bridges-driver.pc.in
                     ${CMAKE_BINARY_DIR}/pkgconfig/instrument-bridges-${pc_name}.pc @ONLY)
      install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/instrument-bridges-${pc_name}.pc DESTINATION ${BRIDGE_INSTALL_PKGCONFIG})
    endif()
  endforeach()
endif()

install(FILES ${JAVA_OUTPUT_DIR}/contract.jar ${JAVA_OUTPUT_DIR}/contract-javadoc.jar ${JAVA_OUTPUT_DIR}/simcontrol.jar
              ${JAVA_OUTPUT_DIR}/instrument-check.jar
        DESTINATION ${BRIDGE_INSTALL_JAVA})
# The check's launcher, in bin/: beside the bridges on Windows.
if(WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/java/check/instrument-check.cmd DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/java/check/instrument-check DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The documentation as the sources lay it out, so that the pages' relative links hold: the front page, the
# guide in docs/ with its examples, and the pages and files that the front page links to.
file(GLOB guide_pages ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CONTRIBUTING.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${guide_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/examples DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${CMAKE_SOURCE_DIR}/tests/README.md ${CMAKE_SOURCE_DIR}/tests/robustness.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/tests)
install(FILES ${CMAKE_SOURCE_DIR}/perf/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/perf)
install(FILES ${CMAKE_SOURCE_DIR}/perf/results/ns_per_sample.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/perf/results)
install(FILES ${CMAKE_SOURCE_DIR}/examples/list_and_read_curve.c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

if(WIN32)
  set(BRIDGE_PACKAGE_SYSTEM windows-${BRIDGE_WINDOWS_ARCH})
else()
  set(BRIDGE_PACKAGE_SYSTEM linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

# The manifest and the sums of the installed tree, written last, once every other file is in place and
# stripped.
find_program(BRIDGE_NM NAMES ${CMAKE_NM} nm)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  execute_process(COMMAND bash \"${CMAKE_SOURCE_DIR}/scripts/manifest.sh\" \"${CMAKE_OBJDUMP}\" \"${BRIDGE_NM}\"
                          \"\${root}\" \"\${root}/${BRIDGE_INSTALL_MANIFEST}\"
                          \"instrument-bridges ${PROJECT_VERSION} ${BRIDGE_PACKAGE_SYSTEM}\"
                  RESULT_VARIABLE manifest_result)
  if(manifest_result)
    message(FATAL_ERROR \"the manifest could not be written\")
  endif()
  message(STATUS \"Manifest: \${root}/${BRIDGE_INSTALL_MANIFEST}\")")

# The dist target: the bridges of this build and the simulated drivers of their families collected into
# BRIDGE_DIST_DIR/windows/<arch> by scripts/windows-dist.sh, with a manifest of each DLL's imports and
# exports, besides the .zip that CPack makes.
if(WIN32 AND CMAKE_OBJDUMP)
  set(BRIDGE_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Where the dist target collects the DLLs")
  set(dist_targets ${BUILT_BRIDGES})
  foreach(bridge IN LISTS BUILT_BRIDGES)
    bridge_get(${bridge} DRIVER family)
    list(APPEND dist_targets ${family})
  endforeach()
  list(REMOVE_DUPLICATES dist_targets)
  list(TRANSFORM dist_targets REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE dist_files)
  add_custom_target(dist
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-dist.sh ${CMAKE_OBJDUMP} ${BRIDGE_WINDOWS_ARCH}
            ${BRIDGE_DIST_DIR}/windows/${BRIDGE_WINDOWS_ARCH} ${dist_files}
    DEPENDS ${dist_targets} VERBATIM)
endif()

# A Linux x86-64 .tar.gz, or a Windows .zip of the build's word size, named with the version, stripped so
# that nothing of the build machine's paths goes with it.
set(CPACK_PACKAGE_NAME instrument-bridges)
set(CPACK_PACKAGE_VENDOR "instrument bridges")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "JNI bridges to Acqiris digitizers and USB oscilloscopes, with simulated drivers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(BRIDGE_PACKAGE_NAME instrument-bridges-${PROJECT_VERSION}-${BRIDGE_PACKAGE_SYSTEM})
set(CPACK_PACKAGE_FILE_NAME ${BRIDGE_PACKAGE_NAME})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
