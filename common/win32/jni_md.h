// The machine-dependent part of jni.h for Windows targets: the JDK here ships only Linux's. Matches what a
// Windows JDK declares: JNI functions and exported entry points use __stdcall (which only 32-bit x86
// distinguishes), jint is a 32-bit long and jlong a 64-bit integer.
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#ifndef JNIEXPORT
#define JNIEXPORT __declspec(dllexport)
#endif
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
