# The bridges, one row each: the library, the driver family it talks to (AqDrv4 or visa: the simulated
# driver's target, and on Linux the driver's library name), the Windows word size it ships for, the
# instrument model it serves, and the Java classes whose natives it defines, fully qualified, the device
# class first. Whatever knows a bridge's Java side takes it from this table and from the headers that
# javac -h writes for those classes (java/CMakeLists.txt): the bridges' JNI names and the declarations
# their definitions must match, the export checks on Linux and Windows, the native harnesses and the test
# registrations. Change a native in a Java class and all of them follow.
#
# The rest of a row is what the tests, the installed tree's check and the demo expect of the bridge's
# instrument, so that none of them names a bridge to know it:
#   CHANNELS     the channels the instrument reports.
#   a digitizer (AqDrv4):
#     RESOURCE     where the simulated digitizer of the model is found.
#     SAMPLE_BITS  the width of its raw samples, 8 or 16.
#   an oscilloscope (visa):
#     SERIAL       the serial number of the simulated instrument of the model.
#     USB          the USB vendor and product ids of the model in its VISA resource name.
#     POINTS       the points of one channel's waveform, as the simulated instrument is set at start.
#     COMMANDS     whose command set it speaks: tektronix or agilent.
#     WAVEFORM     the query that transfers a channel's waveform.
#     TRANSFER_CALLS  VISA calls that one transfer makes at least MAX_NTH times each.
#     IGNORED_BY_TRANSFER  the calls of a transfer whose status the bridge does not examine.
#     CLOSED_BY_FAILED_INITIALIZE  the calls a failed nativeInitialize makes after the failing one.
#   TRAITS, any of: keeps_raw_buffer (one raw buffer for the life of the library, enlarged only for a larger
#     read), array_before_acquisition (the Java array is made before acquiring, not after a successful
#     read), close_returns_result (nativeClose returns whether the sessions closed).
set(BRIDGES "")
set(BRIDGE_VALUE_FIELDS DRIVER WINDOWS_ARCH MODEL CHANNELS RESOURCE SAMPLE_BITS SERIAL USB POINTS COMMANDS WAVEFORM
    MAX_NTH)
set(BRIDGE_LIST_FIELDS CLASSES TRANSFER_CALLS IGNORED_BY_TRANSFER CLOSED_BY_FAILED_INITIALIZE TRAITS)
set(BRIDGE_FIELDS ${BRIDGE_VALUE_FIELDS} ${BRIDGE_LIST_FIELDS})
set(BRIDGE_TRAITS keeps_raw_buffer array_before_acquisition close_returns_result)

# bridge(LIBRARY DRIVER family WINDOWS_ARCH x64|x86 MODEL model CLASSES class... CHANNELS n ...): one row.
macro(bridge library)
  cmake_parse_arguments(row "" "${BRIDGE_VALUE_FIELDS}" "${BRIDGE_LIST_FIELDS}" ${ARGN})
  if(row_UNPARSED_ARGUMENTS OR NOT row_DRIVER OR NOT row_WINDOWS_ARCH OR NOT row_MODEL OR NOT row_CLASSES
     OR NOT row_CHANNELS)
    message(FATAL_ERROR "bridge ${library}: give DRIVER, WINDOWS_ARCH, MODEL, CLASSES and CHANNELS, then the "
                        "columns of its family, and nothing else")
  endif()
  if(row_DRIVER STREQUAL AqDrv4)
    set(row_needed RESOURCE SAMPLE_BITS)
    set(row_foreign SERIAL USB POINTS COMMANDS WAVEFORM MAX_NTH TRANSFER_CALLS IGNORED_BY_TRANSFER
        CLOSED_BY_FAILED_INITIALIZE)
  else()
    set(row_needed SERIAL USB POINTS COMMANDS WAVEFORM MAX_NTH TRANSFER_CALLS)
    set(row_foreign RESOURCE SAMPLE_BITS)
  endif()
  foreach(row_field IN LISTS row_needed)
    if(NOT DEFINED row_${row_field})
      message(FATAL_ERROR "bridge ${library}: every ${row_DRIVER} bridge needs ${row_field}")
    endif()
  endforeach()
  foreach(row_field IN LISTS row_foreign)
    if(DEFINED row_${row_field})
      message(FATAL_ERROR "bridge ${library}: ${row_field} is no column of a ${row_DRIVER} bridge")
    endif()
  endforeach()
  foreach(row_trait IN LISTS row_TRAITS)
    if(NOT row_trait IN_LIST BRIDGE_TRAITS)
      message(FATAL_ERROR "bridge ${library}: no trait ${row_trait} (${BRIDGE_TRAITS})")
    endif()
  endforeach()
  list(APPEND BRIDGES ${library})
  foreach(row_field IN LISTS BRIDGE_FIELDS)
    set(BRIDGE_${library}_${row_field} "${row_${row_field}}")
  endforeach()
endmacro()

bridge(dc440bridge DRIVER AqDrv4 WINDOWS_ARCH x64 MODEL DC440
       CLASSES tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440
               tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel
               tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger
       CHANNELS 2 RESOURCE PCI::BUS29::SLOT14 SAMPLE_BITS 16 TRAITS keeps_raw_buffer array_before_acquisition)
bridge(dc222bridge DRIVER AqDrv4 WINDOWS_ARCH x64 MODEL DC222
       CLASSES tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222
               tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel
               tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger
       CHANNELS 2 RESOURCE PCI::BUS29::SLOT15 SAMPLE_BITS 8 TRAITS array_before_acquisition)
bridge(dp210bridge DRIVER AqDrv4 WINDOWS_ARCH x86 MODEL DP210
       CLASSES tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210
               tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel
               tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger
       CHANNELS 2 RESOURCE PCI::INSTR0 SAMPLE_BITS 8)
# What a failed nativeInitialize of the TDS2012 opened stays open until nativeClose.
bridge(tds2012bridge DRIVER visa WINDOWS_ARCH x86 MODEL TDS2012
       CLASSES tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012
       CHANNELS 2 SERIAL C010001 USB 0x0699::0x0368 POINTS 2500 COMMANDS tektronix WAVEFORM CURVE?
       TRANSFER_CALLS viQueryf viPrintf viFlush viScanf MAX_NTH 3 IGNORED_BY_TRANSFER viSetAttribute)
bridge(mso7104bridge DRIVER visa WINDOWS_ARCH x86 MODEL MSO7104
       CLASSES tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104
       CHANNELS 4 SERIAL MY47000001 USB 0x0957::0x175D POINTS 1000 COMMANDS agilent WAVEFORM :WAVEFORM:DATA?
       TRANSFER_CALLS viPrintf viQueryf viScanf MAX_NTH 1 CLOSED_BY_FAILED_INITIALIZE viClose viClose
       TRAITS close_returns_result)

# The bridges that this build makes: all of them on Linux, those of its own word size on Windows.
set(BUILT_BRIDGES "")
foreach(library IN LISTS BRIDGES)
  if(NOT WIN32 OR BRIDGE_${library}_WINDOWS_ARCH STREQUAL BRIDGE_WINDOWS_ARCH)
    list(APPEND BUILT_BRIDGES ${library})
  endif()
endforeach()

# bridge_get(LIBRARY FIELD VARIABLE): one field of a bridge's row (one of BRIDGE_FIELDS), empty where the row
# leaves it out, or DEVICE_CLASS, the first of its classes.
function(bridge_get library field variable)
  if(NOT library IN_LIST BRIDGES)
    message(FATAL_ERROR "bridge_get: ${library} is no bridge of the table")
  endif()
  if(field STREQUAL DEVICE_CLASS)
    list(GET BRIDGE_${library}_CLASSES 0 value)
  elseif(field IN_LIST BRIDGE_FIELDS)
    set(value "${BRIDGE_${library}_${field}}")
  else()
    message(FATAL_ERROR "bridge_get: no field ${field}")
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# bridges_where(FIELD VALUE VARIABLE [BUILT]): the bridges of the table (of the build, with BUILT) whose FIELD
# is VALUE, or, for TRAITS, that have the trait VALUE; in the table's order.
function(bridges_where field value variable)
  set(libraries ${BRIDGES})
  if(ARGV3 STREQUAL BUILT)
    set(libraries ${BUILT_BRIDGES})
  endif()
  set(found "")
  foreach(library IN LISTS libraries)
    bridge_get(${library} ${field} got)
    if((field STREQUAL TRAITS AND value IN_LIST got) OR (NOT field STREQUAL TRAITS AND got STREQUAL value))
      list(APPEND found ${library})
    endif()
  endforeach()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

set(BRIDGE_NATIVES_DIR ${CMAKE_BINARY_DIR}/natives)

# bridge_natives(JAVAC_HEADERS_TARGET JAR): what the bridges compile against, once javac has written the
# headers of the contract classes (JAVAC_HEADERS_TARGET: the INTERFACE target of add_jar's
# GENERATE_NATIVE_HEADERS; JAR: the jar they come with). cmake/BridgeNatives.cmake writes into natives/:
# headers/, javac's headers, rewritten only where they changed; <library>/bridge_natives.h for each bridge
# of the build; all/bridges.h, the device classes of them all; natives.txt, every native with its 32-bit
# argument bytes. The INTERFACE target <library>_natives gives a bridge its bridge_natives.h and the headers,
# contract_natives the headers alone, all_bridge_natives the headers and bridges.h.
function(bridge_natives javac_headers jar)
  get_target_property(javac_dir ${javac_headers} NATIVE_HEADERS_DIRECTORY)
  set(table "")
  foreach(library IN LISTS BUILT_BRIDGES)
    string(APPEND table "list(APPEND BRIDGES ${library})\n"
                        "set(BRIDGE_${library}_CLASSES ${BRIDGE_${library}_CLASSES})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${BRIDGE_NATIVES_DIR}/table.cmake CONTENT "${table}" @ONLY)

  set(headers "")
  foreach(library IN LISTS BUILT_BRIDGES)
    list(APPEND headers ${BRIDGE_NATIVES_DIR}/${library}/bridge_natives.h)
  endforeach()
  set(script ${CMAKE_SOURCE_DIR}/cmake/BridgeNatives.cmake)
  add_custom_command(OUTPUT ${BRIDGE_NATIVES_DIR}/natives.stamp
                     BYPRODUCTS ${headers} ${BRIDGE_NATIVES_DIR}/natives.txt ${BRIDGE_NATIVES_DIR}/all/bridges.h
                     COMMAND ${CMAKE_COMMAND} -DTABLE=${BRIDGE_NATIVES_DIR}/table.cmake -DJAVAC_HEADERS=${javac_dir}
                             -DOUTPUT=${BRIDGE_NATIVES_DIR} -P ${script}
                     COMMAND ${CMAKE_COMMAND} -E touch ${BRIDGE_NATIVES_DIR}/natives.stamp
                     DEPENDS ${jar} ${script} ${BRIDGE_NATIVES_DIR}/table.cmake
                     COMMENT "Reading the natives of the bridges' Java classes" VERBATIM)
  add_custom_target(bridge_natives ALL DEPENDS ${BRIDGE_NATIVES_DIR}/natives.stamp)
  add_dependencies(bridge_natives ${javac_headers})

  add_library(contract_natives INTERFACE)
  target_include_directories(contract_natives INTERFACE ${BRIDGE_NATIVES_DIR}/headers ${BRIDGE_JNI_INCLUDE_DIRS})
  add_dependencies(contract_natives bridge_natives)
  add_library(all_bridge_natives INTERFACE)
  target_include_directories(all_bridge_natives INTERFACE ${BRIDGE_NATIVES_DIR}/all)
  target_link_libraries(all_bridge_natives INTERFACE contract_natives)
  foreach(library IN LISTS BUILT_BRIDGES)
    add_library(${library}_natives INTERFACE)
    target_include_directories(${library}_natives INTERFACE ${BRIDGE_NATIVES_DIR}/${library})
    target_link_libraries(${library}_natives INTERFACE contract_natives)
    bridge_facts_header(${library})
  endforeach()
endfunction()

# The INTERFACE target <library>_facts gives a test its bridge's row as bridge_facts.h: BRIDGE_MODEL,
# BRIDGE_CHANNELS and the columns of its family (BRIDGE_RESOURCE, BRIDGE_SAMPLE_BITS; BRIDGE_SERIAL,
# BRIDGE_POINTS, BRIDGE_COMMANDS_<SET>), each trait as BRIDGE_<TRAIT> 1 or 0. The bridges never see it.
function(bridge_facts_header library)
  set(text "// The row of ${library} in cmake/Bridges.cmake, written by the build for the tests.\n#pragma once\n\n")
  foreach(field MODEL RESOURCE SERIAL)
    if(NOT BRIDGE_${library}_${field} STREQUAL "")
      string(APPEND text "#define BRIDGE_${field} \"${BRIDGE_${library}_${field}}\"\n")
    endif()
  endforeach()
  foreach(field CHANNELS SAMPLE_BITS POINTS)
    if(NOT BRIDGE_${library}_${field} STREQUAL "")
      string(APPEND text "#define BRIDGE_${field} ${BRIDGE_${library}_${field}}\n")
    endif()
  endforeach()
  if(NOT BRIDGE_${library}_COMMANDS STREQUAL "")
    string(TOUPPER "${BRIDGE_${library}_COMMANDS}" commands)
    string(APPEND text "#define BRIDGE_COMMANDS_${commands} 1\n")
  endif()
  foreach(trait IN LISTS BRIDGE_TRAITS)
    string(TOUPPER ${trait} name)
    set(value 0)
    if(trait IN_LIST BRIDGE_${library}_TRAITS)
      set(value 1)
    endif()
    string(APPEND text "#define BRIDGE_${name} ${value}\n")
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/facts/${library})
  file(CONFIGURE OUTPUT ${dir}/bridge_facts.h CONTENT "${text}")
  add_library(${library}_facts INTERFACE)
  target_include_directories(${library}_facts INTERFACE ${dir})
endfunction()

# A program that takes the address of every native of the bridge's Java classes, linked against the bridge:
# the build stops when one of them has no definition there. Never run.
function(bridge_natives_defined library)
  set(target ${library}_natives_defined)
  add_executable(${target} ${CMAKE_SOURCE_DIR}/cmake/natives_defined.cpp)
  target_link_libraries(${target} PRIVATE ${library}_natives ${library})
  if(NOT WIN32)
    # The linker resolves the bridge's own needs too: it must see the driver.
    target_link_libraries(${target} PRIVATE ${BRIDGE_${library}_DRIVER})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BRIDGE_NATIVES_DIR})
endfunction()

# Every bridge that the build makes has a target of that name: the table and the folders agree.
function(check_bridge_targets)
  foreach(library IN LISTS BUILT_BRIDGES)
    if(NOT TARGET ${library})
      message(FATAL_ERROR "${library} is in the bridge table, but no folder builds it")
    endif()
  endforeach()
endfunction()
