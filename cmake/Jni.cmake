# The JDK whose javac compiles the Java side and writes the headers of its natives, in every build (the
# Windows cross builds compile the contract classes with the host's javac too), and its JNI headers. A
# Windows cross build takes the same jni.h with a jni_md.h of our own for Windows targets (the JDK here
# ships only Linux's).
if(CMAKE_CROSSCOMPILING)
  find_package(Java 17 REQUIRED COMPONENTS Development)
else()
  find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
endif()
file(REAL_PATH ${Java_JAVAC_EXECUTABLE} javac_path)
get_filename_component(jdk_home ${javac_path} DIRECTORY)
get_filename_component(jdk_home ${jdk_home} DIRECTORY)
find_path(JNI_H_DIR jni.h PATHS $ENV{JAVA_HOME}/include ${jdk_home}/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(BRIDGE_JNI_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/common/win32 ${JNI_H_DIR})
else()
  set(BRIDGE_JNI_INCLUDE_DIRS ${JNI_H_DIR} ${JNI_H_DIR}/linux)
endif()
