package perfharness;

/**
 * Where the benchmark's "raw" builds of the bridges (perf/fill_raw.cpp) leave the raw values of their last read
 * instead of converting them: a short[] (16-bit) or byte[] (8-bit, and the MSO7104's unsigned levels), and its
 * scale (gain and offset; increment, origin and reference for levels).
 */
final class RawValues {
    static Object raw;
    static final double[] scale = new double[3];

    private RawValues() {}
}
