// The simulators' control libraries, rebuilt for a process whose driver is a recording one: the recorder
// stands where the simulated driver's name is found, so the control functions are taken from the real
// (simulated) driver that the recorder loaded. A missing one stops the process: a test cannot go on
// without its simulator.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include "../../record/recording.h"

namespace control {

template <class Function>
Function find(const char* name) {
    Function function = record::find<Function>(name);
    if (function == nullptr) {
        fprintf(stderr, "control relay: the real driver has no %s\n", name);
        abort();
    }
    return function;
}

}  // namespace control
