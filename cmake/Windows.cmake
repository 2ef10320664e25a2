# Windows builds with MinGW-w64. The DLLs carry the names the Java side loads (no "lib" prefix); the C++
# runtime, libgcc and winpthread are linked in, so that a DLL needs only its driver, KERNEL32 and msvcrt.
# The bridges link against import libraries made from our own descriptions of the driver DLLs
# (cmake/windows/*.def), never against the simulated drivers, which are stand-ins that serve the same
# imports.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")
add_link_options(-static -static-libgcc -static-libstdc++)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(BRIDGE_WINDOWS_ARCH x64)
else()
  set(BRIDGE_WINDOWS_ARCH x86)
endif()

set(BRIDGE_WINDOWS_DEFS ${CMAKE_CURRENT_LIST_DIR}/windows)

# windows_import_library(name def [STDCALL_UNDERSCORE]): an interface target that links the import
# library of the DLL that def describes. STDCALL_UNDERSCORE imports __stdcall functions as _Name@N, the
# names of a DLL built with Microsoft's tools.
function(windows_import_library name def)
  cmake_parse_arguments(ARG "STDCALL_UNDERSCORE" "" "" ${ARGN})
  set(archive ${CMAKE_BINARY_DIR}/imports/lib${name}.a)
  set(flags "")
  if(ARG_STDCALL_UNDERSCORE)
    set(flags --add-stdcall-underscore)
  endif()
  add_custom_command(OUTPUT ${archive}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/imports
                     COMMAND ${CMAKE_DLLTOOL} ${flags} -d ${def} -l ${archive}
                     DEPENDS ${def} VERBATIM)
  add_custom_target(${name}_archive DEPENDS ${archive})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${archive})
  add_dependencies(${name} ${name}_archive)
endfunction()

# A bridge exports its JNI entry points and nothing else. On 32-bit x86 __stdcall gives each the name
# Name@N; the linker adds the plain name at the same address.
function(windows_bridge_exports target)
  if(BRIDGE_WINDOWS_ARCH STREQUAL x86)
    target_link_options(${target} PRIVATE -Wl,--add-stdcall-alias)
  endif()
endfunction()

# windows_driver_exports(target def MODE): gives a simulated driver DLL the exports that the bridges
# import, from the same description that made their import library. MODE MSVC_STDCALL exports each
# Name@N also as _Name@N; MODE ORDINALS pins each function to its ordinal and adds the plain names.
# For a DLL that exports nothing but the list (a recording driver, built without dllexport): MODE PLAIN
# exports the names as they are; MODE BRIDGE_ORDINALS only the functions that have an ordinal, there and
# under their plain names.
function(windows_driver_exports target def mode)
  file(STRINGS ${def} lines REGEX "^[A-Za-z]")
  set(out "EXPORTS\n")
  foreach(line IN LISTS lines)
    if(line MATCHES "^LIBRARY|^EXPORTS")
      continue()
    endif()
    if(mode STREQUAL MSVC_STDCALL)
      string(APPEND out "_${line} = ${line}\n")
    elseif(mode STREQUAL PLAIN)
      string(APPEND out "${line}\n")
    elseif(mode STREQUAL ORDINALS)
      string(REGEX REPLACE "^([A-Za-z0-9_@]+) +(@[0-9]+).*$" "\\1 \\2" entry "${line}")
      string(APPEND out "${entry}\n")
    elseif(mode STREQUAL BRIDGE_ORDINALS)
      if(line MATCHES "^([A-Za-z0-9_]+)(@[0-9]+)? +(@[0-9]+)")
        if(CMAKE_MATCH_2)
          string(APPEND out "${CMAKE_MATCH_1} = ${CMAKE_MATCH_1}${CMAKE_MATCH_2} ${CMAKE_MATCH_3}\n")
        else()
          string(APPEND out "${CMAKE_MATCH_1} ${CMAKE_MATCH_3}\n")
        endif()
      endif()
    else()
      message(FATAL_ERROR "windows_driver_exports: unknown mode ${mode}")
    endif()
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.def)
  file(WRITE ${generated} "${out}")
  target_sources(${target} PRIVATE ${generated})
  if(mode STREQUAL ORDINALS AND BRIDGE_WINDOWS_ARCH STREQUAL x86)
    target_link_options(${target} PRIVATE -Wl,--add-stdcall-alias)
  endif()
endfunction()

if(BRIDGE_WINDOWS_ARCH STREQUAL x64)
  windows_import_library(aqdrv4_import ${BRIDGE_WINDOWS_DEFS}/AqDrv4_x64.def)
else()
  windows_import_library(aqdrv4_import ${BRIDGE_WINDOWS_DEFS}/AqDrv4_x86.def STDCALL_UNDERSCORE)
  windows_import_library(visa_import ${BRIDGE_WINDOWS_DEFS}/VISA32_x86.def)
endif()

# The version resource of every DLL: file and product version, product name and a description, as Windows
# shows them in a file's properties. A resource section only: the export and import tables stay as they are.
enable_language(RC)
function(windows_version_resource target description)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(BRIDGE_RC_NAME ${name})
  set(BRIDGE_RC_DESCRIPTION ${description})
  set(BRIDGE_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(rc ${CMAKE_BINARY_DIR}/version/${target}.rc)
  configure_file(${BRIDGE_WINDOWS_DEFS}/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# Every DLL of the build: the bridges, the simulated drivers and their control libraries, the recording drivers.
function(windows_version_resources)
  foreach(library IN LISTS BUILT_BRIDGES)
    bridge_get(${library} MODEL model)
    bridge_get(${library} DEVICE_CLASS device)
    string(REGEX REPLACE ".*\\." "" device ${device})
    windows_version_resource(${library} "JNI bridge of ${device} to the ${model}")
  endforeach()
  windows_version_resource(AqDrv4 "Simulated Acqiris AqDrv4 driver, for running without digitizers")
  windows_version_resource(record_aqdrv4 "Recording AqDrv4 driver: forwards to the installed one and writes each call down")
  windows_version_resource(aqsimcontrol "Control of the simulated AqDrv4 driver, for tests")
  if(TARGET visa)
    windows_version_resource(visa "Simulated VISA library with USB oscilloscopes, for running without them")
    windows_version_resource(visasimcontrol "Control of the simulated VISA library, for tests")
    windows_version_resource(record_visa "Recording VISA library: forwards to the installed one and writes each call down")
  endif()
endfunction()
