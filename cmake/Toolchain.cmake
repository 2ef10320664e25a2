# Compiler settings shared by every target of the project.
if(MSVC)
  add_compile_options(/W4 /WX)
else()
  add_compile_options(-Wall -Wextra -Werror)
  # Nothing leaves a library but what is marked for export.
  set(CMAKE_CXX_VISIBILITY_PRESET hidden)
  set(CMAKE_C_VISIBILITY_PRESET hidden)
  set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
endif()

if(BRIDGE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Link a shared library so that an unresolved symbol is an error at link time, not at load time.
function(bridge_strict_link target)
  if(NOT MSVC AND NOT WIN32)
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
  endif()
endfunction()

# The libraries that ship are built for speed: -O3 in place of RelWithDebInfo's -O2, its debug information
# kept (Release is -O3 already). The sanitizer and fuzz builds keep their own flags.
function(bridge_optimize target)
  if(NOT MSVC AND NOT BRIDGE_SANITIZE AND NOT BRIDGE_FUZZ)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O3>)
  endif()
endfunction()

# Windows builds with MinGW-w64: DLL naming, the static runtime, the drivers' import libraries.
if(WIN32 AND NOT MSVC)
  include(${CMAKE_CURRENT_LIST_DIR}/Windows.cmake)
endif()

# One bridge library of the table (cmake/Bridges.cmake) from its sources, made only where the build makes
# it: linked against its driver family (AqDrv4 or visa: the simulated driver's target on Linux, the vendor
# DLL's import library on Windows) and the matching throwException, and compiled against the javac -h
# headers of its Java classes. A definition of a native that javac did not declare (another name) is an
# error, as is one whose parameters or result differ (a conflicting declaration), and a native left
# without a definition stops the link of <library>_natives_defined.
function(add_bridge target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS;LIBRARIES" ${ARGN})
  if(NOT target IN_LIST BUILT_BRIDGES)
    return()
  endif()
  bridge_get(${target} DRIVER driver)
  string(TOLOWER ${driver} family)
  if(WIN32)
    set(driver ${family}_import)
  endif()
  add_library(${target} SHARED ${ARG_SOURCES})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wmissing-declarations>
                                           $<$<CXX_COMPILER_ID:Clang>:-Wmissing-prototypes>)
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} ${target}_natives common_throw_${family} ${driver})
  if(WIN32)
    windows_bridge_exports(${target})
  endif()
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${BRIDGE_OUTPUT_DIR}
                                             RUNTIME_OUTPUT_DIRECTORY ${BRIDGE_OUTPUT_DIR})
  bridge_strict_link(${target})
  bridge_natives_defined(${target})
  bridge_optimize(${target})
endfunction()
