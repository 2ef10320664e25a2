# instrument-check (java/check), the command that checks a lab PC: a Java 8 program of the JDK alone, shipped in
# every package with a launcher beside the bridges. Its view of the bridge table, the five bridges with their
# model, driver family, Windows word size and classes, is written here from cmake/Bridges.cmake.
set(rows "")
foreach(bridge IN LISTS BRIDGES)
  bridge_get(${bridge} MODEL model)
  bridge_get(${bridge} DRIVER driver)
  bridge_get(${bridge} WINDOWS_ARCH arch)
  bridge_get(${bridge} CLASSES classes)
  list(JOIN classes "\", \"" classes)
  list(APPEND rows "        new Bridge(\"${bridge}\", \"${model}\", \"${driver}\", \"${arch}\", \"${classes}\")")
endforeach()
string(JOIN ",\n" rows ${rows})
set(INSTRUMENT_CHECK_TABLE ${CMAKE_CURRENT_BINARY_DIR}/generated/instrumentcheck/BridgeTable.java)
file(CONFIGURE OUTPUT ${INSTRUMENT_CHECK_TABLE} CONTENT "package instrumentcheck;

/** The bridges of cmake/Bridges.cmake, in its order. Written by the build. */
final class BridgeTable {
    static final Bridge[] BRIDGES = {
${rows}
    };

    private BridgeTable() {}
}
")
set(INSTRUMENT_CHECK_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/instrument-check-manifest.txt)
file(CONFIGURE OUTPUT ${INSTRUMENT_CHECK_MANIFEST} CONTENT
     "Main-Class: instrumentcheck.Main\nClass-Path: contract.jar\nImplementation-Title: instrument-check\nImplementation-Version: ${PROJECT_VERSION}\n")
file(GLOB INSTRUMENT_CHECK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/java/check/instrumentcheck/*.java)
add_jar(instrument_check SOURCES ${INSTRUMENT_CHECK_SOURCES} ${INSTRUMENT_CHECK_TABLE}
        OUTPUT_NAME instrument-check OUTPUT_DIR ${JAVA_OUTPUT_DIR} MANIFEST ${INSTRUMENT_CHECK_MANIFEST})
