// Takes the address of every native that the Java classes of one bridge declare. Linked against the bridge
// by the build (cmake/Bridges.cmake), so that a native left without a definition stops the build with an
// undefined reference instead of reaching Java as an UnsatisfiedLinkError. Never run.
#include "bridge_natives.h"

using Native = void (*)();

// Of external linkage, so that the table and the references in it stay in the program whatever the
// optimiser makes of their use.
extern const Native natives[];

#define NATIVE_ADDRESS(name) reinterpret_cast<Native>(&name),
const Native natives[] = {BRIDGE_NATIVES(NATIVE_ADDRESS)};

int main() {
    return 0;
}
