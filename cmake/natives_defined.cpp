// Takes the address of every native that the Java classes of one bridge declare. Linked against the bridge
// by the build (cmake/Bridges.cmake), so that a native left without a definition stops the build with an
// undefined reference instead of reaching Java as an UnsatisfiedLinkError. Never run.
#include "bridge_natives.h"

namespace {

using Native = void (*)();

#define NATIVE_ADDRESS(name) reinterpret_cast<Native>(&name),
const Native natives[] = {BRIDGE_NATIVES(NATIVE_ADDRESS)};

}  // namespace

int main() {
    int missing = 0;
    for (Native native : natives) missing += native == nullptr;
    return missing;
}
