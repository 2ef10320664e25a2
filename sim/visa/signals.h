// The signals that the virtual oscilloscopes see at their inputs: one per channel, with a small noise
// that comes from a fixed seed, so that every run sees the same samples.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "../common/bench.h"

namespace visasim {

// Channel 1: 1 kHz sine, 1 V amplitude. Channel 2: 2 kHz square from 0 V to 1.2 V. Channel 3: 500 Hz
// triangle, 0.8 V amplitude. Channel 4: 5 kHz sine, 0.5 V amplitude, with more noise. Others: 0 V.
// Volts at time t (seconds) for acquisition number seed, sample number index.
double signal_volts(int channel, double t, std::uint64_t seed, std::uint64_t index);

// The noiseless extremes of a channel's signal, for autoscaling.
void signal_range(int channel, double& low, double& high);

// What an oscilloscope's inputs carry: the signal that a bench file gives a channel, and the built-in
// signal above at every channel it does not describe.
class Inputs {
public:
    Inputs() = default;
    explicit Inputs(std::vector<simcommon::bench::Signal> described) : described_(std::move(described)) {}

    // Whether the bench file describes the channel.
    bool described(int channel) const { return find(channel) != nullptr; }
    double volts(int channel, double t, std::uint64_t seed, std::uint64_t index) const;
    void range(int channel, double& low, double& high) const;
    // Whether the acquisition leaves record point number point (from 1) of the channel unfilled.
    bool hole(int channel, int point) const;

private:
    const simcommon::bench::Signal* find(int channel) const;

    std::vector<simcommon::bench::Signal> described_;
};

}  // namespace visasim
