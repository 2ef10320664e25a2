# The bridges, one row each: the library, the driver family it talks to (AqDrv4 or visa: the simulated
# driver's target, and on Linux the driver's library name), the Windows word size it ships for, the
# instrument model it serves, and the Java classes whose natives it defines, fully qualified, the device
# class first. Whatever knows a bridge's Java side takes it from this table and from the headers that
# javac -h writes for those classes (java/CMakeLists.txt): the bridges' JNI names and the declarations
# their definitions must match, the export checks on Linux and Windows, the native harnesses and the test
# registrations. Change a native in a Java class and all of them follow.
set(BRIDGES "")

# bridge(LIBRARY DRIVER family WINDOWS_ARCH x64|x86 MODEL model CLASSES class...): one row of the table.
macro(bridge library)
  cmake_parse_arguments(row "" "DRIVER;WINDOWS_ARCH;MODEL" "CLASSES" ${ARGN})
  if(row_UNPARSED_ARGUMENTS OR NOT row_DRIVER OR NOT row_WINDOWS_ARCH OR NOT row_MODEL OR NOT row_CLASSES)
    message(FATAL_ERROR "bridge ${library}: give DRIVER, WINDOWS_ARCH, MODEL and CLASSES, and nothing else")
  endif()
  list(APPEND BRIDGES ${library})
  set(BRIDGE_${library}_DRIVER ${row_DRIVER})
  set(BRIDGE_${library}_WINDOWS_ARCH ${row_WINDOWS_ARCH})
  set(BRIDGE_${library}_MODEL ${row_MODEL})
  set(BRIDGE_${library}_CLASSES ${row_CLASSES})
endmacro()

bridge(dc440bridge DRIVER AqDrv4 WINDOWS_ARCH x64 MODEL DC440
       CLASSES tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440
               tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel
               tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger)
bridge(dc222bridge DRIVER AqDrv4 WINDOWS_ARCH x64 MODEL DC222
       CLASSES tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222
               tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel
               tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger)
bridge(dp210bridge DRIVER AqDrv4 WINDOWS_ARCH x86 MODEL DP210
       CLASSES tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210
               tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel
               tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger)
bridge(tds2012bridge DRIVER visa WINDOWS_ARCH x86 MODEL TDS2012
       CLASSES tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012)
bridge(mso7104bridge DRIVER visa WINDOWS_ARCH x86 MODEL MSO7104
       CLASSES tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104)

# The bridges that this build makes: all of them on Linux, those of its own word size on Windows.
set(BUILT_BRIDGES "")
foreach(library IN LISTS BRIDGES)
  if(NOT WIN32 OR BRIDGE_${library}_WINDOWS_ARCH STREQUAL BRIDGE_WINDOWS_ARCH)
    list(APPEND BUILT_BRIDGES ${library})
  endif()
endforeach()

# bridge_get(LIBRARY FIELD VARIABLE): one field of a bridge's row (DRIVER, WINDOWS_ARCH, MODEL, CLASSES), or
# DEVICE_CLASS, the first of its classes.
function(bridge_get library field variable)
  if(NOT library IN_LIST BRIDGES)
    message(FATAL_ERROR "bridge_get: ${library} is no bridge of the table")
  endif()
  if(field STREQUAL DEVICE_CLASS)
    list(GET BRIDGE_${library}_CLASSES 0 value)
  elseif(field MATCHES "^(DRIVER|WINDOWS_ARCH|MODEL|CLASSES)$")
    set(value ${BRIDGE_${library}_${field}})
  else()
    message(FATAL_ERROR "bridge_get: no field ${field}")
  endif()
  set(${variable} ${value} PARENT_SCOPE)
endfunction()

set(BRIDGE_NATIVES_DIR ${CMAKE_BINARY_DIR}/natives)

# bridge_natives(JAVAC_HEADERS_TARGET JAR): what the bridges compile against, once javac has written the
# headers of the contract classes (JAVAC_HEADERS_TARGET: the INTERFACE target of add_jar's
# GENERATE_NATIVE_HEADERS; JAR: the jar they come with). cmake/BridgeNatives.cmake writes into natives/:
# headers/, javac's headers, rewritten only where they changed; <library>/bridge_natives.h for each bridge
# of the build; natives.txt, every native with its 32-bit argument bytes. The INTERFACE target
# <library>_natives gives a bridge its bridge_natives.h and the headers, contract_natives the headers alone.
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
                     BYPRODUCTS ${headers} ${BRIDGE_NATIVES_DIR}/natives.txt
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
  foreach(library IN LISTS BUILT_BRIDGES)
    add_library(${library}_natives INTERFACE)
    target_include_directories(${library}_natives INTERFACE ${BRIDGE_NATIVES_DIR}/${library})
    target_link_libraries(${library}_natives INTERFACE contract_natives)
  endforeach()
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
