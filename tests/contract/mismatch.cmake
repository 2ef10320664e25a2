# One case of a bridge built against Java classes that no longer match it (cmake -P, run by ctest): the
# contract classes are copied, one Java file or one bridge source may be changed, javac -h and the build's
# own generator (cmake/BridgeNatives.cmake) write the headers again, and one step of the build is repeated
# with the bridge's own compile and link settings:
#   compile  the bridge SOURCE is compiled (syntax only);
#   link     cmake/natives_defined.cpp is compiled and linked against the built bridge;
#   exports  the export check EXPORT_CHECK runs with the natives read from the changed classes.
# Without EXPECT the step must succeed; with it, it must fail with output that matches EXPECT.
# Usage: cmake -DCASE_FILE=<case> -P mismatch.cmake, the case written by mismatch_case (mismatch_cases.cmake):
#   CASE BRIDGE STAGE [JAVA_CLASS JAVA_FROM JAVA_TO] [SOURCE [SOURCE_FROM SOURCE_TO]] [EXPECT], SETTINGS (the
#   bridge's compile and link settings), JAVAC, JAVA_SOURCES, TABLE, GENERATOR, SOURCE_DIR, WORK, and for the
#   exports stage EXPORT_CHECK, a command in which <NATIVES> stands for the natives file.
cmake_minimum_required(VERSION 3.20)
include(${CASE_FILE})
include(${SETTINGS})

function(fail text)
  message(FATAL_ERROR "${CASE}: ${text}")
endfunction()

# Replaces from with to in file, which must hold from: a case whose text is gone tests nothing.
function(replace_in file from to)
  file(READ "${file}" text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    fail("${file} no longer contains \"${from}\": bring the case up to date")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE "${file}" "${text}")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${JAVA_SOURCES}/ DESTINATION ${WORK}/java)
if(DEFINED JAVA_CLASS)
  string(REPLACE "." "/" java_file "${JAVA_CLASS}")
  replace_in(${WORK}/java/${java_file}.java "${JAVA_FROM}" "${JAVA_TO}")
endif()
file(GLOB_RECURSE java_files ${WORK}/java/*.java)
run(${JAVAC} -encoding UTF-8 --release 17 -h ${WORK}/javac -d ${WORK}/classes ${java_files})
if(NOT rc EQUAL 0)
  fail("javac failed:\n${out}")
endif()
run(${CMAKE_COMMAND} -DTABLE=${TABLE} -DJAVAC_HEADERS=${WORK}/javac -DOUTPUT=${WORK}/natives -P ${GENERATOR})
if(NOT rc EQUAL 0)
  fail("the natives could not be read:\n${out}")
endif()

# The case's headers come first; the bridge's own settings after them.
set(flags ${CXX_FLAGS} ${OPTIONS} -I${WORK}/natives/${BRIDGE} -I${WORK}/natives/headers)
if(STAGE STREQUAL compile)
  set(source ${SOURCE_DIR}/${SOURCE})
  if(DEFINED SOURCE_FROM)
    get_filename_component(name ${SOURCE} NAME)
    get_filename_component(folder ${source} DIRECTORY)
    file(COPY ${source} DESTINATION ${WORK}/source)
    set(source ${WORK}/source/${name})
    replace_in(${source} "${SOURCE_FROM}" "${SOURCE_TO}")
    # The copy finds the files beside the original, and those it names relative to it, from there.
    list(APPEND flags -I${folder})
  endif()
  list(TRANSFORM DEFINITIONS PREPEND -D)
  list(TRANSFORM INCLUDES PREPEND -I)
  run(${COMPILER} ${flags} ${DEFINITIONS} ${INCLUDES} -fsyntax-only ${source})
elseif(STAGE STREQUAL link)
  list(TRANSFORM INCLUDES PREPEND -I)
  run(${COMPILER} ${flags} ${INCLUDES} ${SOURCE_DIR}/cmake/natives_defined.cpp -o ${WORK}/natives_defined${SUFFIX}
      ${LINK_OPTIONS} ${LIBRARIES})
elseif(STAGE STREQUAL exports)
  list(TRANSFORM EXPORT_CHECK REPLACE "<NATIVES>" ${WORK}/natives/natives.txt)
  run(${EXPORT_CHECK})
else()
  fail("no stage ${STAGE}")
endif()

if(NOT DEFINED EXPECT OR EXPECT STREQUAL "")
  if(NOT rc EQUAL 0)
    fail("the ${STAGE} step failed, and nothing was changed:\n${out}")
  endif()
  message(STATUS "${CASE}: the ${STAGE} step succeeds")
elseif(rc EQUAL 0)
  fail("the ${STAGE} step succeeded; it must fail with \"${EXPECT}\":\n${out}")
elseif(NOT out MATCHES "${EXPECT}")
  fail("the ${STAGE} step failed, but not with \"${EXPECT}\":\n${out}")
else()
  message(STATUS "${CASE}: the ${STAGE} step fails as it must:\n${CMAKE_MATCH_0}")
endif()
