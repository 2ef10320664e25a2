// The bridges' boundary needs no platform macros of its own: jni.h gives JNIEXPORT and JNICALL. The
// driver functions' calling convention and linkage are declared with the drivers; this header passes them
// on to the code that still includes it from here.
#pragma once

#include "../drivers/linkage.h"
