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

# Windows builds with MinGW-w64: DLL naming, the static runtime, the drivers' import libraries.
if(WIN32 AND NOT MSVC)
  include(${CMAKE_CURRENT_LIST_DIR}/Windows.cmake)
endif()
