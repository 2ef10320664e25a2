/*
 * Searches the described channels in order, the first match winning; a channel without a
 * description has no holes.
 */
#include "inputs.h"

namespace visasim {

const simcore::Signal* Inputs::find(int channel) const {
    for (const simcore::Signal& signal : described_) {
        if (signal.channel == channel) return &signal;
    }
    return nullptr;
}

bool Inputs::hole(int channel, int point) const {
    const simcore::Signal* signal = find(channel);
    if (signal == nullptr) return false;
    for (const simcore::Hole& span : signal->holes) {
        // Both ends count: a span from 10 to 12 covers three points.
        if (point >= span.first && point <= span.last) return true;
    }
    return false;
}

}  // namespace visasim
