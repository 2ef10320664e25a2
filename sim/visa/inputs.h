// What an oscilloscope's inputs carry: the signal that a bench file gives a channel, and the built-in
// signal of the signal module (sim/core/signal.h) at every channel it does not describe.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "../core/signal.h"

namespace visasim {

class Inputs {
public:
    Inputs() = default;
    explicit Inputs(std::vector<simcore::Signal> described) : described_(std::move(described)) {}

    // Whether the bench file describes the channel.
    bool described(int channel) const { return find(channel) != nullptr; }
    // Volts at time t (seconds) for acquisition number seed, sample number index.
    double volts(int channel, double t, std::uint64_t seed, std::uint64_t index) const {
        return simcore::scope_volts(find(channel), channel, t, seed, index);
    }
    // The noiseless extremes of a channel's input (a described one's widened by its noise), for autoscaling.
    void range(int channel, double& low, double& high) const {
        simcore::scope_range(find(channel), channel, low, high);
    }
    // Whether the acquisition leaves record point number point (from 1) of the channel unfilled.
    bool hole(int channel, int point) const;

private:
    const simcore::Signal* find(int channel) const;

    std::vector<simcore::Signal> described_;
};

}  // namespace visasim
