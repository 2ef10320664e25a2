// Scalar types shared by the Acqiris driver and the VISA library.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <assert.h> /* static_assert, below, in C (C11) */
#endif

typedef int32_t ViInt32;
typedef uint32_t ViUInt32;
typedef uint16_t ViUInt16;
typedef int16_t ViInt16;
typedef int8_t ViInt8;
typedef uint16_t ViBoolean;
typedef double ViReal64;
typedef char ViChar;
typedef ViInt32 ViStatus;  // below zero: failure; zero or above: success or a warning
typedef ViUInt32 ViSession;
typedef ViUInt32 ViObject;
typedef ViUInt32 ViFindList;
typedef ViUInt32 ViAttr;
#if UINTPTR_MAX > 0xFFFFFFFFu
typedef uint64_t ViAttrState;
#else
typedef ViUInt32 ViAttrState;
#endif
typedef ViUInt32 ViAccessMode;

static_assert(sizeof(ViStatus) == 4, "ViStatus is signed 32-bit");
static_assert(sizeof(ViSession) == 4, "ViSession is unsigned 32-bit");
static_assert(sizeof(ViAttrState) == sizeof(void*), "ViAttrState has the width of a pointer");
