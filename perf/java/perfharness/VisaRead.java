package perfharness;

/**
 * The benchmark-only native library for the MSO7104: the VISA dialogue of the bridge's nativeGetData alone, and
 * the raw read that a Java developer would write without the bridge. Each call sends the same commands as
 * the bridge, queries the preamble and reads the block, on a session of its own on the oscilloscope that the
 * bridge under test has open.
 */
final class VisaRead {
    static {
        System.loadLibrary("visareadperf");
    }

    private VisaRead() {}

    /** A session on the first USB instrument, found as the bridge finds it. */
    static native int open();

    /** The dialogue into a native buffer; returns one level. */
    static native long read(int session, int channel, int points);

    /** The block's levels (unsigned bytes) handed to Java; preamble receives the ten preamble values. */
    static native byte[] readLevels(int session, int channel, int points, double[] preamble);
}
