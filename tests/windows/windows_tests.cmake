# The Windows tests of one architecture: the PE tables of every DLL, each bridge driven under Wine beside
# its simulated driver, and the bridges built against Java classes that no longer match them. Included by
# the top-level list in a Windows cross build.
set(windows_tests_dir ${CMAKE_SOURCE_DIR}/tests/windows)
set(BRIDGE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "The Wine prefix of the Windows tests")

# The bridges of this word size (the bridge table) and the simulated drivers of their families.
set(windows_drivers "")
set(pe_bridges "# The bridges of this build, from the bridge table: bridge LIBRARY ARCH FAMILY\n")
foreach(bridge IN LISTS BUILT_BRIDGES)
  bridge_get(${bridge} DRIVER family)
  list(APPEND windows_drivers ${family})
  string(APPEND pe_bridges "bridge ${bridge} ${BRIDGE_WINDOWS_ARCH} ${family}\n")
endforeach()
list(REMOVE_DUPLICATES windows_drivers)
set(windows_dlls "")
foreach(target IN LISTS BUILT_BRIDGES windows_drivers)
  list(APPEND windows_dlls $<TARGET_FILE:${target}>)
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tests/windows/pe_bridges.txt CONTENT "${pe_bridges}")

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/minijni ${CMAKE_BINARY_DIR}/tests/minijni)

# One test program per bridge, compiled against the declarations of the bridge's natives and its row of the
# bridge table.
set(wine_programs "")
foreach(bridge IN LISTS BUILT_BRIDGES)
  bridge_get(${bridge} DRIVER family)
  set(program wine_${bridge}_test)
  add_executable(${program} ${windows_tests_dir}/wine_bridge_test.cpp)
  target_link_libraries(${program} PRIVATE minijni ${bridge}_natives ${bridge}_facts)
  if(family STREQUAL AqDrv4)
    target_compile_definitions(${program} PRIVATE WINE_DIGITIZER)
  else()
    target_compile_definitions(${program} PRIVATE WINE_OSCILLOSCOPE)
  endif()
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/windows)
  list(APPEND wine_programs $<TARGET_FILE:${program}>)
endforeach()

# Loads a DLL by its full path and finds names in it, as a JVM loads a native library and finds its natives.
add_executable(wine_load_test ${windows_tests_dir}/wine_load_test.cpp)
set_target_properties(wine_load_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/windows)
# Reads the version resources of the DLLs, as Windows shows them in a file's properties.
add_executable(wine_version_test ${windows_tests_dir}/wine_version_test.cpp)
target_link_libraries(wine_version_test PRIVATE version)
set_target_properties(wine_version_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/windows)
# A C client of the simulated VISA32.dll, staged beside it: the calls that no bridge imports, found by
# name and called through their declared types, and the example program, linked against the DLL.
if(TARGET visa)
  add_executable(wine_visa_client_test ${windows_tests_dir}/wine_visa_client_test.cpp)
  set_target_properties(wine_visa_client_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/windows)
  list(APPEND wine_programs $<TARGET_FILE:wine_visa_client_test> $<TARGET_FILE:list_and_read_curve>)
endif()

# The contract files of check_pe.sh: the fixed part, this build's bridges and the natives of their classes.
string(JOIN : pe_contract ${windows_tests_dir}/pe_contract.txt ${CMAKE_BINARY_DIR}/tests/windows/pe_bridges.txt
            ${BRIDGE_NATIVES_DIR}/natives.txt)
set(check_pe bash ${windows_tests_dir}/check_pe.sh ${CMAKE_OBJDUMP})
set(check_pe_dirs ${CMAKE_SOURCE_DIR} ${BRIDGE_WINDOWS_ARCH} ${BRIDGE_OUTPUT_DIR} ${SIM_OUTPUT_DIR})
add_test(NAME windows_pe_tables_${BRIDGE_WINDOWS_ARCH} COMMAND ${check_pe} ${pe_contract} ${check_pe_dirs}
         --recorders ${CMAKE_BINARY_DIR}/record)

# A bridge that no longer matches its Java classes does not build, nor pass the PE check.
string(REPLACE ${BRIDGE_NATIVES_DIR}/natives.txt <NATIVES> mismatch_contract ${pe_contract})
set(MISMATCH_EXPORT_CHECK ${check_pe} ${mismatch_contract} ${check_pe_dirs})
include(${CMAKE_SOURCE_DIR}/tests/contract/mismatch_cases.cmake)

# What a lab PC has: each bridge beside its driver in one folder, the test programs there too.
set(stage ${CMAKE_BINARY_DIR}/tests/windows/stage)
add_test(NAME windows_stage
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-dist.sh ${CMAKE_OBJDUMP} ${BRIDGE_WINDOWS_ARCH} ${stage}
                 ${windows_dlls} ${wine_programs})
set_tests_properties(windows_stage PROPERTIES FIXTURES_SETUP windows_stage)

# The package as a user receives it, unpacked for the run under Wine below.
get_filename_component(cmake_bin ${CMAKE_COMMAND} DIRECTORY)
set(unpacked ${CMAKE_BINARY_DIR}/tests/windows/unpacked)
add_test(NAME windows_package_${BRIDGE_WINDOWS_ARCH}
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/package_test.sh ${cmake_bin}/cpack ${CMAKE_BINARY_DIR}
                 ${BRIDGE_PACKAGE_NAME}.zip ${unpacked} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(windows_package_${BRIDGE_WINDOWS_ARCH} PROPERTIES FIXTURES_SETUP windows_package TIMEOUT 300)

find_program(BRIDGE_WINE NAMES wine)
if(BRIDGE_WINE)
  set(wine_environment "WINEPREFIX=${BRIDGE_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;DISPLAY=")
  # One prefix, made once and shared by every test of the run.
  add_test(NAME wine_prefix COMMAND bash ${windows_tests_dir}/wine_prefix.sh ${BRIDGE_WINE})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}" TIMEOUT 300)
  # A key 20,000 parts deep (40 KB), which the TOML parser recursed into until the stack overflowed.
  string(REPEAT ".a" 19999 deep_parts)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tests/windows/benches/deep-key.toml
       CONTENT "# A dotted key 20,000 parts deep.\nx${deep_parts} = 1\n")
  foreach(bridge IN LISTS BUILT_BRIDGES)
    add_test(NAME wine_${bridge} COMMAND ${BRIDGE_WINE} ${stage}/wine_${bridge}_test.exe WORKING_DIRECTORY ${stage})
    set_tests_properties(wine_${bridge} PROPERTIES FIXTURES_REQUIRED "windows_stage;wine"
                         ENVIRONMENT "${wine_environment}" TIMEOUT 120 LABELS wine)
    # The simulated DLLs on a bench file's bench, and on files that they must refuse: a key misspelt, a folder,
    # a key nested too deep.
    bridge_get(${bridge} DRIVER family)
    if(family STREQUAL AqDrv4)
      set(bench trigger-never)
    else()
      set(bench mso7104-first)
    endif()
    foreach(case ${bench} refused folder deep-key)
      if(case STREQUAL refused)
        set(file ${CMAKE_SOURCE_DIR}/java/test/bridgetest/benches/refused.toml)
      elseif(case STREQUAL folder)
        set(file ${CMAKE_SOURCE_DIR}/sim/benches)
      elseif(case STREQUAL deep-key)
        set(file ${CMAKE_BINARY_DIR}/tests/windows/benches/deep-key.toml)
      else()
        set(file ${CMAKE_SOURCE_DIR}/sim/benches/${case}.toml)
      endif()
      add_test(NAME wine_${bridge}_bench_${case} COMMAND ${BRIDGE_WINE} ${stage}/wine_${bridge}_test.exe --bench=${case}
               WORKING_DIRECTORY ${stage})
      set_tests_properties(wine_${bridge}_bench_${case} PROPERTIES FIXTURES_REQUIRED "windows_stage;wine"
                           ENVIRONMENT "${wine_environment};INSTRUMENT_BENCH=${file}" TIMEOUT 120 LABELS wine)
    endforeach()
  endforeach()
  # The bridges of the package loaded as a JVM loads them, their drivers where the guide puts them and
  # where it warns against.
  add_test(NAME wine_placement_${BRIDGE_WINDOWS_ARCH}
           COMMAND bash ${windows_tests_dir}/placement_test.sh ${BRIDGE_WINE} ${unpacked}/${BRIDGE_PACKAGE_NAME}
                   ${CMAKE_BINARY_DIR}/tests/windows ${PROJECT_VERSION} ${BUILT_BRIDGES})
  set_tests_properties(wine_placement_${BRIDGE_WINDOWS_ARCH} PROPERTIES FIXTURES_REQUIRED "windows_package;wine"
                       ENVIRONMENT "${wine_environment}" TIMEOUT 600 LABELS wine)
  # The recording drivers in front of the simulated ones, each bridge loaded by its full path: its dialogue
  # recorded, and recorded from the driver in the system folder (of a prefix of its own, so that no other
  # test finds a driver there); for each driver family the recorder refusing itself, without a driver, and
  # with a recording it cannot write, and not loaded from PATH or the working directory when the system
  # folder has the driver. The recordings are kept in tests/windows/recordings.
  set(BRIDGE_WINE_SYSTEM_PREFIX ${BRIDGE_WINE_PREFIX}-system CACHE PATH
      "The Wine prefix whose system folder the recording drivers' tests put a driver into")
  add_test(NAME wine_system_prefix COMMAND bash ${windows_tests_dir}/wine_prefix.sh ${BRIDGE_WINE})
  set_tests_properties(wine_system_prefix PROPERTIES FIXTURES_SETUP wine_system TIMEOUT 300
                       ENVIRONMENT "${wine_environment};WINEPREFIX=${BRIDGE_WINE_SYSTEM_PREFIX}")
  set(recorded_families "")
  foreach(bridge IN LISTS BUILT_BRIDGES)
    bridge_get(${bridge} DRIVER family)
    if(family STREQUAL AqDrv4)
      set(recorder record_aqdrv4)
    else()
      set(recorder record_visa)
    endif()
    set(recording_test bash ${windows_tests_dir}/recording_test.sh)
    set(recording_arguments ${BRIDGE_WINDOWS_ARCH} ${BRIDGE_WINE} $<TARGET_FILE:wine_${bridge}_test>
        $<TARGET_FILE:${bridge}> $<TARGET_FILE:${recorder}> $<TARGET_FILE:${family}>
        ${CMAKE_BINARY_DIR}/tests/windows/recordings)
    add_test(NAME wine_recorded_${bridge} COMMAND ${recording_test} recorded ${recording_arguments})
    add_test(NAME wine_recorded_${bridge}_system_folder COMMAND ${recording_test} system-folder ${recording_arguments})
    set_tests_properties(wine_recorded_${bridge} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}"
                         TIMEOUT 120 LABELS wine)
    set_tests_properties(wine_recorded_${bridge}_system_folder PROPERTIES FIXTURES_REQUIRED wine_system
                         ENVIRONMENT "${wine_environment};WINEPREFIX=${BRIDGE_WINE_SYSTEM_PREFIX}"
                         RESOURCE_LOCK wine_system_folder TIMEOUT 120 LABELS wine)
    if(NOT family IN_LIST recorded_families)
      list(APPEND recorded_families ${family})
      add_test(NAME wine_recorder_${family}_not-first COMMAND ${recording_test} not-first ${recording_arguments})
      set_tests_properties(wine_recorder_${family}_not-first PROPERTIES FIXTURES_REQUIRED wine_system
                           ENVIRONMENT "${wine_environment};WINEPREFIX=${BRIDGE_WINE_SYSTEM_PREFIX}"
                           RESOURCE_LOCK wine_system_folder TIMEOUT 120 LABELS wine)
      foreach(case itself no-driver unwritable)
        set(name wine_recorder_${family}_${case})
        add_test(NAME ${name} COMMAND ${recording_test} ${case} ${recording_arguments})
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}"
                             TIMEOUT 120 LABELS wine)
      endforeach()
    endif()
  endforeach()
  # Each bridge's dialogue replayed by its simulated DLL (INSTRUMENT_REPLAY) from the recording that the
  # Linux recorder made of the same dialogue on Linux (tests/record/fixtures/linux-<bridge>.rec).
  foreach(bridge IN LISTS BUILT_BRIDGES)
    set(linux_recording ${CMAKE_SOURCE_DIR}/tests/record/fixtures/linux-${bridge}.rec)
    if(EXISTS ${linux_recording})
      string(REPLACE "/" "\\" windows_recording "Z:${linux_recording}")
      add_test(NAME wine_${bridge}_replays_linux_recording COMMAND ${BRIDGE_WINE} ${stage}/wine_${bridge}_test.exe --replay
               WORKING_DIRECTORY ${stage})
      set_tests_properties(wine_${bridge}_replays_linux_recording PROPERTIES FIXTURES_REQUIRED "windows_stage;wine"
                           ENVIRONMENT "${wine_environment};INSTRUMENT_REPLAY=${windows_recording}" TIMEOUT 120 LABELS wine)
    endif()
  endforeach()
  if(TARGET visa)
    add_test(NAME wine_visa_client COMMAND ${BRIDGE_WINE} ${stage}/wine_visa_client_test.exe WORKING_DIRECTORY ${stage})
    add_test(NAME wine_visa_c_example COMMAND ${BRIDGE_WINE} ${stage}/list_and_read_curve.exe
             WORKING_DIRECTORY ${stage})
    set_tests_properties(wine_visa_client wine_visa_c_example PROPERTIES FIXTURES_REQUIRED "windows_stage;wine"
                         ENVIRONMENT "${wine_environment}" TIMEOUT 120 LABELS wine)
    set_tests_properties(wine_visa_c_example PROPERTIES PASS_REGULAR_EXPRESSION
                         "C010001::INSTR\r?\nUSB0::0x0957::0x175D::MY47000001::INSTR\r?\npoints 2500 first ")
    # VISA32.dll replaying the C example's first calls as the recording libvisa.so wrote them on Linux: the
    # resource found, then the example's viFindNext, which the bridges never make, beyond the recording.
    add_test(NAME wine_visa_replay COMMAND ${BRIDGE_WINE} ${stage}/list_and_read_curve.exe WORKING_DIRECTORY ${stage})
    set_tests_properties(wine_visa_replay PROPERTIES FIXTURES_REQUIRED "windows_stage;wine" TIMEOUT 120 LABELS wine
                         ENVIRONMENT "${wine_environment};INSTRUMENT_REPLAY=${windows_tests_dir}/list-and-read-curve.rec"
                         PASS_REGULAR_EXPRESSION
                         "^USB0::0x0699::0x0368::C010001::INSTR\r?\nlist-and-read-curve.rec:3: replay diverged at call 3, after the last recorded call: viFindNext list=2")
  endif()
else()
  message(WARNING "wine not found: the Windows DLLs are checked, but not run")
endif()

# A 32-bit bridge runs on a processor without SSE: SSE code in the SSE2 conversion kernels alone.
if(BRIDGE_WINDOWS_ARCH STREQUAL x86)
  list(TRANSFORM BUILT_BRIDGES REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE bridge_dlls)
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

# The plain loop against the SSE2 kernels under Wine, a benchmark that perf/run.sh runs (step x86); built
# only on request.
add_executable(conversion_timing EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/perf/conversion_timing.cpp)
target_link_libraries(conversion_timing PRIVATE common_conversion)
bridge_optimize(conversion_timing)

# The instrument-check launcher of the package: its place, its text, and under Wine the paths it passes.
add_executable(java_standin ${windows_tests_dir}/java_standin.cpp)
set_target_properties(java_standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/windows)
set(check_launcher_wine "")
set(check_launcher_fixtures windows_package)
if(BRIDGE_WINE)
  set(check_launcher_wine ${BRIDGE_WINE})
  set(check_launcher_fixtures "windows_package;wine")
endif()
add_test(NAME windows_check_launcher_${BRIDGE_WINDOWS_ARCH}
         COMMAND bash ${windows_tests_dir}/check_launcher_test.sh ${unpacked}/${BRIDGE_PACKAGE_NAME}
                 $<TARGET_FILE:java_standin> ${check_launcher_wine})
set_tests_properties(windows_check_launcher_${BRIDGE_WINDOWS_ARCH} PROPERTIES FIXTURES_REQUIRED "${check_launcher_fixtures}"
                     ENVIRONMENT "${wine_environment}" TIMEOUT 120 LABELS wine)
