// Every signal at the simulated instruments' inputs: the waves a bench file describes, the digitizers'
// built-in sine and the oscilloscopes' built-in channels, each with a noise drawn from one mixer, so
// that the same sample always carries the same volts wherever a read starts.
#pragma once

#include <stdint.h>

#include <vector>

namespace simcore {

enum class Shape { sine, square, triangle, sawtooth, pulse, dc, noise };

// One term of a channel's signal, in volts and seconds.
struct Wave {
    Shape shape = Shape::sine;
    double amplitude = 0.0;  // peak, volts; for noise the bound of a uniform noise
    double frequency = 0.0;  // hertz
    double offset = 0.0;     // volts
    double phase = 0.0;      // degrees
    double duty = 0.5;       // pulse: the fraction of a period at +amplitude
};

// Record points, from 1, that an acquisition leaves unfilled: first to last, both included.
struct Hole {
    int first = 1;
    int last = 1;
};

// What one input carries: the sum of its waves, plus a uniform noise of at most noise volts.
struct Signal {
    int channel = 1;
    std::vector<Wave> waves;
    double noise = 0.0;
    std::vector<Hole> holes;  // only a model whose records mark holes has them
};

// SplitMix64: a fixed, well-mixed 64-bit value for each key.
uint64_t mix(uint64_t key);
// A mixed value onto [-1, 1), by its top 53 bits.
double unit_noise(uint64_t mixed);

// The noiseless volts of signal at time t.
double clean_volts(const Signal& signal, double t);
// Noise in [-bound, bound], the same for the same key.
double noise_volts(double bound, uint64_t key);
// The noiseless extremes that signal can reach, as bounds (a sum of waves may never reach them).
void clean_range(const Signal& signal, double& low, double& high);

// A digitizer's built-in input: a sine of digitizer_sine_amplitude of the channel's full scale, period
// digitizer_sine_period samples, its phase moving with the channel, the segment and the acquisition
// (number from 1), and a noise below digitizer_noise_amplitude of the full scale.
constexpr double digitizer_sine_amplitude = 0.4;
constexpr double digitizer_noise_amplitude = 0.002;
constexpr double digitizer_sine_period = 100.0;
double digitizer_clean_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale);
double digitizer_noise_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale);
// What a digitizer's sample carries: the built-in input, or described when a bench file describes the
// channel, its segments a microsecond apart, as their time stamps say.
double digitizer_volts(const Signal* described, uint64_t acquisition, int channel, int64_t segment, int64_t sample,
                       double sampling_interval, double full_scale);

// An oscilloscope's built-in inputs. Channel 1: 1 kHz sine, 1 V amplitude. Channel 2: 2 kHz square from
// 0 V to 1.2 V. Channel 3: 500 Hz triangle, 0.8 V amplitude. Channel 4: 5 kHz sine, 0.5 V amplitude,
// with more noise. Others: 0 V. At time t (seconds) of acquisition number seed, sample number index;
// described, when not null, is what a bench file gives the channel instead.
double scope_volts(const Signal* described, int channel, double t, uint64_t seed, uint64_t index);
// The noiseless extremes of a channel's input, for autoscaling; a described one's with its noise.
void scope_range(const Signal* described, int channel, double& low, double& high);

}  // namespace simcore
