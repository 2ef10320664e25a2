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
function(windows_driver_exports target def mode)
  file(STRINGS ${def} lines REGEX "^[A-Za-z]")
  set(out "EXPORTS\n")
  foreach(line IN LISTS lines)
    if(line MATCHES "^LIBRARY|^EXPORTS")
      continue()
    endif()
    if(mode STREQUAL MSVC_STDCALL)
      string(APPEND out "_${line} = ${line}\n")
    elseif(mode STREQUAL ORDINALS)
      string(REGEX REPLACE "^([A-Za-z0-9_@]+) +(@[0-9]+).*$" "\\1 \\2" entry "${line}")
      string(APPEND out "${entry}\n")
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
