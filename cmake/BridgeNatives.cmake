# Reads the javac -h headers of the bridges' Java classes and writes what is known from them alone
# (cmake -P, at build time, after javac):
#   OUTPUT/headers/  the javac headers themselves, copied where they differ: javac writes every header
#       anew, and a Java change that leaves the natives as they were must not recompile the bridges.
#   OUTPUT/<library>/bridge_natives.h  included by every source of the bridge that defines natives: the
#       javac headers of its classes, whose declarations a definition must match; DEVICE_JNI(method) and
#       <CLASS>_JNI(method), the JNI names of the natives of the device class and of each other class;
#       <CLASS>_CLASS_NAME, each class as FindClass names it; BRIDGE_LIBRARY; and BRIDGE_NATIVES(X), which
#       calls X(name) once for every native, for the harnesses that go over all of them.
#   OUTPUT/natives.txt  "entry LIBRARY CLASS METHOD BYTES NAME" for every native, BYTES being what its
#       arguments take on the 32-bit x86 stack (env and object included), the N of its NAME@N export.
#   OUTPUT/all/bridges.h  for a harness that calls several bridges in one program: the javac headers of every
#       bridge's device class, and <LIBRARY>_JNI(method) and <LIBRARY>_CLASS_NAME for each (DC440BRIDGE_JNI).
# Usage: cmake -DTABLE=<bridge rows> -DJAVAC_HEADERS=<javac -h folder> -DOUTPUT=<folder> -P BridgeNatives.cmake
# A file is written only when its content changes.
cmake_minimum_required(VERSION 3.20)
include(${TABLE})

# The JNI name of a class or method as JNI mangles it (our names are plain ASCII: only '_' needs escaping).
function(jni_mangle text variable)
  if(NOT text MATCHES "^[A-Za-z0-9_./]+$")
    message(FATAL_ERROR "${text}: only ASCII letters, digits and '_' are handled")
  endif()
  string(REPLACE "_" "_1" text "${text}")
  string(REGEX REPLACE "[./]" "_" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# AcqirisDC440 -> ACQIRIS_DC440, DigitizerChannel -> DIGITIZER_CHANNEL.
function(macro_prefix simple_name variable)
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" name "${simple_name}")
  string(TOUPPER "${name}" name)
  set(${variable} "${name}" PARENT_SCOPE)
endfunction()

# The bytes that the arguments of a method of this descriptor take on the 32-bit x86 stack: a long or a
# double 8, every other value or reference 4, after the JNIEnv pointer and the object or class (8). The
# descriptor comes with '@' for '[' and ',' for ';'.
function(argument_bytes descriptor variable)
  if(NOT descriptor MATCHES "^\\(([^)]*)\\)")
    message(FATAL_ERROR "not a method descriptor: ${descriptor}")
  endif()
  set(rest "${CMAKE_MATCH_1}")
  set(bytes 8)
  while(NOT rest STREQUAL "")
    if(rest MATCHES "^@+(L[^,]*,|[ZBCSIJFD])(.*)$")
      math(EXPR bytes "${bytes} + 4")
      set(rest "${CMAKE_MATCH_2}")
    elseif(rest MATCHES "^L[^,]*,(.*)$")
      math(EXPR bytes "${bytes} + 4")
      set(rest "${CMAKE_MATCH_1}")
    elseif(rest MATCHES "^([JD])(.*)$")
      math(EXPR bytes "${bytes} + 8")
      set(rest "${CMAKE_MATCH_2}")
    elseif(rest MATCHES "^[ZBCSIF](.*)$")
      math(EXPR bytes "${bytes} + 4")
      set(rest "${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "cannot read the descriptor ${descriptor}")
    endif()
  endwhile()
  set(${variable} ${bytes} PARENT_SCOPE)
endfunction()

function(write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

file(GLOB javac_headers "${JAVAC_HEADERS}/*.h")
foreach(header IN LISTS javac_headers)
  get_filename_component(name "${header}" NAME)
  file(READ "${header}" content)
  write_if_changed("${OUTPUT}/headers/${name}" "${content}")
endforeach()

set(entries "")
set(all_includes "")
set(all_names "")
foreach(library IN LISTS BRIDGES)
  set(includes "")
  set(names "")
  set(class_names "")
  set(list "")
  set(device TRUE)
  foreach(class IN LISTS BRIDGE_${library}_CLASSES)
    jni_mangle("${class}" mangled)
    set(header "${OUTPUT}/headers/${mangled}.h")
    if(NOT EXISTS "${header}")
      message(FATAL_ERROR "${library}: javac wrote no header for ${class}; the class declares no native, or is not "
                          "among the contract classes")
    endif()
    string(REGEX REPLACE ".*\\." "" simple "${class}")
    string(REPLACE "." "/" internal "${class}")
    if(device)
      set(prefix DEVICE)
      set(device FALSE)
      string(TOUPPER "${library}" upper)
      string(APPEND all_includes "#include \"${mangled}.h\"\n")
      string(APPEND all_names "#define ${upper}_JNI(method) Java_${mangled}_##method\n"
                              "#define ${upper}_CLASS_NAME \"${internal}\"\n")
    else()
      macro_prefix("${simple}" prefix)
    endif()
    string(APPEND includes "#include \"${mangled}.h\"\n")
    string(APPEND names "#define ${prefix}_JNI(method) Java_${mangled}_##method\n")
    string(APPEND class_names "#define ${prefix}_CLASS_NAME \"${internal}\"\n")

    # javac writes each native as a comment that gives its method and descriptor, then its declaration.
    # The descriptors' '[' and ';' mean something to CMake's lists: read as '@' and ','.
    file(READ "${header}" text)
    string(REPLACE "[" "@" text "${text}")
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(method "")
    set(descriptor "")
    set(count 0)
    foreach(line IN LISTS lines)
      if(line MATCHES "^ \\* Method: +([A-Za-z0-9_]+)$")
        set(method "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^ \\* Signature: +(.+)$")
        set(descriptor "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^JNIEXPORT .* JNICALL +(Java_[A-Za-z0-9_]+)$")
        set(name "${CMAKE_MATCH_1}")
        if(method STREQUAL "" OR descriptor STREQUAL "")
          message(FATAL_ERROR "${header}: ${name} without its method and descriptor before it")
        endif()
        argument_bytes("${descriptor}" bytes)
        string(APPEND entries "entry ${library} ${class} ${method} ${bytes} ${name}\n")
        string(APPEND list " \\\n    X(${name})")
        set(method "")
        set(descriptor "")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    if(count EQUAL 0)
      message(FATAL_ERROR "${header}: no native found")
    endif()
  endforeach()

  write_if_changed("${OUTPUT}/${library}/bridge_natives.h"
"// The Java side of ${library}, written by the build from the bridge table and the javac -h headers.
#pragma once

// The declarations of the natives: a definition whose name, parameters or result differ from them does
// not compile.
${includes}
#define BRIDGE_LIBRARY \"${library}\"

// The JNI name of a native method, per class.
${names}
// Each class as FindClass names it.
${class_names}
// X(name) for every native of the bridge.
#define BRIDGE_NATIVES(X)${list}
")
endforeach()

write_if_changed("${OUTPUT}/all/bridges.h"
"// The device classes of every bridge of the build, written from the bridge table and the javac -h headers.
#pragma once

${all_includes}
// The JNI name of a native of a bridge's device class, and the class as FindClass names it.
${all_names}")

write_if_changed("${OUTPUT}/natives.txt"
"# Every native of the bridges of this build, read from the javac -h headers.
# entry LIBRARY CLASS METHOD BYTES NAME: BYTES are what the arguments take on the 32-bit x86 stack.
${entries}")
