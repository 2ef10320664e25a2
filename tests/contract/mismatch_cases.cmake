# A bridge whose definitions no longer match its Java classes does not build, and one that lacks a native
# fails the export check: each case changes one Java declaration or one bridge source and repeats one step
# of the build (mismatch.cmake). Included by the Linux and the Windows tests, which set
# MISMATCH_EXPORT_CHECK, their export check as a command with <NATIVES> for the natives file.
set(mismatch_dir ${CMAKE_CURRENT_LIST_DIR})
set(mismatch_work ${CMAKE_BINARY_DIR}/tests/mismatch)

# The compile and link settings of a bridge, as the build uses them.
function(mismatch_settings bridge file)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(cxx_flags NATIVE_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  list(APPEND cxx_flags ${CMAKE_CXX17_STANDARD_COMPILE_OPTION})
  set(libraries $<TARGET_LINKER_FILE:${bridge}>)
  if(NOT WIN32)
    bridge_get(${bridge} DRIVER driver)
    list(APPEND libraries $<TARGET_LINKER_FILE:${driver}>)
  endif()
  file(GENERATE OUTPUT ${file} CONTENT
"set(COMPILER [==[${CMAKE_CXX_COMPILER}]==])
set(CXX_FLAGS [==[${cxx_flags}]==])
set(OPTIONS [==[$<TARGET_PROPERTY:${bridge},COMPILE_OPTIONS>]==])
set(DEFINITIONS [==[$<TARGET_PROPERTY:${bridge},COMPILE_DEFINITIONS>]==])
set(INCLUDES [==[$<TARGET_PROPERTY:${bridge},INCLUDE_DIRECTORIES>]==])
set(LINK_OPTIONS [==[$<TARGET_PROPERTY:${bridge}_natives_defined,LINK_OPTIONS>]==])
set(LIBRARIES [==[${libraries}]==])
set(SUFFIX [==[${CMAKE_EXECUTABLE_SUFFIX}]==])
")
endfunction()

# Writes file when its content differs, so that a new configure leaves an unchanged case as it is.
function(mismatch_write file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

# mismatch_case(NAME FAMILY STAGE [JAVA_CLASS CLASS JAVA_FROM TEXT JAVA_TO TEXT] [SOURCE FILE [SOURCE_FROM
# TEXT SOURCE_TO TEXT]] [EXPECT REGEX]): the test mismatch_<NAME> on the first bridge of the build of that
# driver family (none: no test). CLASS is DEVICE for the bridge's device class, or the simple name of
# another of its classes; FILE is relative to the repository.
function(mismatch_case name family stage)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "JAVA_CLASS;JAVA_FROM;JAVA_TO;SOURCE;SOURCE_FROM;SOURCE_TO;EXPECT" "")
  set(bridge "")
  foreach(candidate IN LISTS BUILT_BRIDGES)
    bridge_get(${candidate} DRIVER driver)
    if(driver STREQUAL family AND bridge STREQUAL "")
      set(bridge ${candidate})
    endif()
  endforeach()
  if(bridge STREQUAL "")
    return()
  endif()
  set(settings ${mismatch_work}/${bridge}_settings.cmake)
  get_property(written GLOBAL PROPERTY mismatch_settings_${bridge})
  if(NOT written)
    mismatch_settings(${bridge} ${settings})
    set_property(GLOBAL PROPERTY mismatch_settings_${bridge} TRUE)
  endif()

  set(case "set(CASE ${name})\nset(BRIDGE ${bridge})\nset(STAGE ${stage})\n")
  if(DEFINED ARG_JAVA_CLASS)
    if(ARG_JAVA_CLASS STREQUAL DEVICE)
      bridge_get(${bridge} DEVICE_CLASS class)
    else()
      bridge_get(${bridge} CLASSES classes)
      list(FILTER classes INCLUDE REGEX "\\.${ARG_JAVA_CLASS}$")
      set(class ${classes})
    endif()
    string(APPEND case "set(JAVA_CLASS ${class})\nset(JAVA_FROM [==[${ARG_JAVA_FROM}]==])\n"
                       "set(JAVA_TO [==[${ARG_JAVA_TO}]==])\n")
  endif()
  if(DEFINED ARG_SOURCE)
    string(APPEND case "set(SOURCE ${ARG_SOURCE})\n")
  endif()
  if(DEFINED ARG_SOURCE_FROM)
    string(APPEND case "set(SOURCE_FROM [==[${ARG_SOURCE_FROM}]==])\nset(SOURCE_TO [==[${ARG_SOURCE_TO}]==])\n")
  endif()
  if(DEFINED ARG_EXPECT)
    string(APPEND case "set(EXPECT [==[${ARG_EXPECT}]==])\n")
  endif()
  string(APPEND case "set(SETTINGS ${settings})
set(JAVAC ${Java_JAVAC_EXECUTABLE})
set(JAVA_SOURCES ${CMAKE_SOURCE_DIR}/java/src)
set(TABLE ${BRIDGE_NATIVES_DIR}/table.cmake)
set(GENERATOR ${CMAKE_SOURCE_DIR}/cmake/BridgeNatives.cmake)
set(SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(WORK ${mismatch_work}/${name})
set(EXPORT_CHECK [==[${MISMATCH_EXPORT_CHECK}]==])
")
  mismatch_write(${mismatch_work}/${name}.cmake "${case}")
  add_test(NAME mismatch_${name}
           COMMAND ${CMAKE_COMMAND} -DCASE_FILE=${mismatch_work}/${name}.cmake -P ${mismatch_dir}/mismatch.cmake)
  set_tests_properties(mismatch_${name} PROPERTIES LABELS mismatch TIMEOUT 120)
endfunction()

# Each step as the build makes it, with nothing changed: the cases below fail for their change alone.
mismatch_case(digitizer_compiles AqDrv4 compile SOURCE acqiris/acquisition.cpp)
mismatch_case(digitizer_links AqDrv4 link)
mismatch_case(digitizer_exports AqDrv4 exports)
mismatch_case(oscilloscope_compiles visa compile SOURCE tektronix/session.cpp)

# A parameter or a result of another type: the definition conflicts with javac's declaration.
mismatch_case(digitizer_parameter_type AqDrv4 compile SOURCE acqiris/acquisition.cpp
              JAVA_CLASS DEVICE JAVA_FROM "int segments, int timeout)" JAVA_TO "int segments, long timeout)"
              EXPECT "conflicting declaration of C function[^\n]*_nativeGetData\\(")
mismatch_case(digitizer_result_type AqDrv4 compile SOURCE acqiris/session.cpp
              JAVA_CLASS DEVICE JAVA_FROM "public native boolean nativeClose();"
              JAVA_TO "public native void nativeClose();"
              EXPECT "conflicting declaration of C function[^\n]*_nativeClose\\(")
mismatch_case(oscilloscope_parameter_type visa compile SOURCE tektronix/curve_transfer.cpp
              JAVA_CLASS DEVICE JAVA_FROM "nativeGetData(int channel)" JAVA_TO "nativeGetData(double channel)"
              EXPECT "conflicting declaration of C function[^\n]*_nativeGetData\\(")
mismatch_case(oscilloscope_result_type visa compile SOURCE tektronix/session.cpp
              JAVA_CLASS DEVICE JAVA_FROM "public native boolean nativeInitialize();"
              JAVA_TO "public native int nativeInitialize();"
              EXPECT "conflicting declaration of C function[^\n]*_nativeInitialize\\(")

# Another name on either side: the definition has no declaration before it.
mismatch_case(java_name AqDrv4 compile SOURCE acqiris/configuration.cpp
              JAVA_CLASS DigitizerChannel JAVA_FROM "void nativeSetVertical(" JAVA_TO "void nativeSetVerticalRange("
              EXPECT "no previous declaration for[^\n]*_DigitizerChannel_nativeSetVertical\\(")
mismatch_case(c_name AqDrv4 compile SOURCE acqiris/configuration.cpp
              SOURCE_FROM "DEVICE_JNI(nativeSetSamples)" SOURCE_TO "DEVICE_JNI(nativeSetSample)"
              EXPECT "no previous declaration for[^\n]*_nativeSetSample\\(")

# A native that the bridge does not define: the build's link and the export check both fail.
set(new_native "public native boolean nativeClose();\n\n    public native void nativeReset();")
mismatch_case(digitizer_native_undefined AqDrv4 link
              JAVA_CLASS DEVICE JAVA_FROM "public native boolean nativeClose();" JAVA_TO "${new_native}"
              EXPECT "undefined reference to[^\n]*_nativeReset")
mismatch_case(digitizer_native_not_exported AqDrv4 exports
              JAVA_CLASS DEVICE JAVA_FROM "public native boolean nativeClose();" JAVA_TO "${new_native}"
              EXPECT "exports differ[^\n]*\n *< Java_[A-Za-z0-9_]*_nativeReset")
