// The signals that the virtual oscilloscopes see at their inputs: one per channel, with a small noise
// that comes from a fixed seed, so that every run sees the same samples.
#pragma once

#include <cstdint>

namespace visasim {

// Channel 1: 1 kHz sine, 1 V amplitude. Channel 2: 2 kHz square from 0 V to 1.2 V. Channel 3: 500 Hz
// triangle, 0.8 V amplitude. Channel 4: 5 kHz sine, 0.5 V amplitude, with more noise. Others: 0 V.
// Volts at time t (seconds) for acquisition number seed, sample number index.
double signal_volts(int channel, double t, std::uint64_t seed, std::uint64_t index);

// The noiseless extremes of a channel's signal, for autoscaling.
void signal_range(int channel, double& low, double& high);

}  // namespace visasim
