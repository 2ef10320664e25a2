# The JNI headers of the JDK whose javac builds the Java side. A Windows cross build takes the same jni.h
# with a jni_md.h of our own for Windows targets (the JDK here ships only Linux's).
find_program(BRIDGE_JAVAC javac REQUIRED)
file(REAL_PATH ${BRIDGE_JAVAC} javac_path)
get_filename_component(jdk_home ${javac_path} DIRECTORY)
get_filename_component(jdk_home ${jdk_home} DIRECTORY)
find_path(JNI_H_DIR jni.h PATHS $ENV{JAVA_HOME}/include ${jdk_home}/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(BRIDGE_JNI_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/common/win32 ${JNI_H_DIR})
else()
  find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
  set(BRIDGE_JNI_INCLUDE_DIRS ${JNI_H_DIR} ${JNI_H_DIR}/linux)
endif()
