# The Windows tests of one architecture: the PE tables of every DLL, and each bridge driven under Wine
# beside its simulated driver. Included by the top-level list in a Windows cross build.
set(windows_tests_dir ${CMAKE_SOURCE_DIR}/tests/windows)
set(BRIDGE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "The Wine prefix of the Windows tests")
set(BRIDGE_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Where the dist target collects the DLLs")

if(BRIDGE_WINDOWS_ARCH STREQUAL x64)
  set(windows_bridges dc440bridge dc222bridge)
  set(windows_drivers AqDrv4)
else()
  set(windows_bridges dp210bridge)
  set(windows_drivers AqDrv4)
  if(TARGET visa)
    list(APPEND windows_bridges tds2012bridge mso7104bridge)
    list(APPEND windows_drivers visa)
  endif()
endif()
set(windows_dlls "")
foreach(target IN LISTS windows_bridges windows_drivers)
  list(APPEND windows_dlls $<TARGET_FILE:${target}>)
endforeach()

add_library(minijni_windows STATIC ${CMAKE_SOURCE_DIR}/tests/minijni/minijni.cpp)
target_include_directories(minijni_windows PUBLIC ${CMAKE_SOURCE_DIR}/tests/minijni ${BRIDGE_JNI_INCLUDE_DIRS})
add_executable(wine_bridge_test ${windows_tests_dir}/wine_bridge_test.cpp)
target_link_libraries(wine_bridge_test PRIVATE minijni_windows)
set_target_properties(wine_bridge_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/windows)

add_custom_target(dist
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-dist.sh ${CMAKE_OBJDUMP} ${BRIDGE_WINDOWS_ARCH}
          ${BRIDGE_DIST_DIR}/windows/${BRIDGE_WINDOWS_ARCH} ${windows_dlls}
  DEPENDS ${windows_bridges} ${windows_drivers} VERBATIM)

add_test(NAME windows_pe_tables_${BRIDGE_WINDOWS_ARCH}
         COMMAND bash ${windows_tests_dir}/check_pe.sh ${CMAKE_OBJDUMP} ${windows_tests_dir}/pe_contract.txt
                 ${CMAKE_SOURCE_DIR} ${BRIDGE_WINDOWS_ARCH} ${BRIDGE_OUTPUT_DIR} ${SIM_OUTPUT_DIR})

# What a lab PC has: each bridge beside its driver in one folder, the test program there too.
set(stage ${CMAKE_BINARY_DIR}/tests/windows/stage)
add_test(NAME windows_stage
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-dist.sh ${CMAKE_OBJDUMP} ${BRIDGE_WINDOWS_ARCH} ${stage}
                 ${windows_dlls} $<TARGET_FILE:wine_bridge_test>)
set_tests_properties(windows_stage PROPERTIES FIXTURES_SETUP windows_stage)

find_program(BRIDGE_WINE NAMES wine)
if(BRIDGE_WINE)
  set(wine_environment "WINEPREFIX=${BRIDGE_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;DISPLAY=")
  # One prefix, made once and shared by every test of the run.
  add_test(NAME wine_prefix COMMAND bash ${windows_tests_dir}/wine_prefix.sh ${BRIDGE_WINE})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}" TIMEOUT 300)
  foreach(bridge IN LISTS windows_bridges)
    add_test(NAME wine_${bridge} COMMAND ${BRIDGE_WINE} ${stage}/wine_bridge_test.exe ${bridge}
             WORKING_DIRECTORY ${stage})
    set_tests_properties(wine_${bridge} PROPERTIES FIXTURES_REQUIRED "windows_stage;wine"
                         ENVIRONMENT "${wine_environment}" TIMEOUT 120 LABELS wine)
  endforeach()
else()
  message(WARNING "wine not found: the Windows DLLs are checked, but not run")
endif()

# A 32-bit bridge runs on a processor without SSE: SSE code in the SSE2 conversion kernels alone.
if(BRIDGE_WINDOWS_ARCH STREQUAL x86)
  list(TRANSFORM windows_bridges REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE bridge_dlls)
  add_test(NAME windows_x86_without_sse
           COMMAND bash ${windows_tests_dir}/check_no_sse.sh ${CMAKE_OBJDUMP} ${bridge_dlls})
endif()

# The conversion kernels against the formula under Wine: the SSE2 kernels and the plain loop (the x87 one
# in a 32-bit build). The test's own arithmetic is SSE2, so that its reference rounds as double.
add_executable(conversion_test ${CMAKE_SOURCE_DIR}/tests/conversion_test.cpp)
target_link_libraries(conversion_test PRIVATE common_conversion)
target_compile_options(conversion_test PRIVATE -ffp-contract=off)
if(BRIDGE_WINDOWS_ARCH STREQUAL x86)
  target_compile_options(conversion_test PRIVATE -msse2 -mfpmath=sse)
endif()
if(BRIDGE_WINE)
  add_test(NAME wine_conversion_test COMMAND ${BRIDGE_WINE} $<TARGET_FILE:conversion_test>)
  set_tests_properties(wine_conversion_test PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}"
                       TIMEOUT 300 LABELS wine)
endif()
