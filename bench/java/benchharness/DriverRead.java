package benchharness;

/**
 * The bench-only native library: the simulated driver's read alone, and the raw read that a Java developer
 * would write without the bridges. Each call acquires, waits, queries the memory and reads, on a session of
 * its own on the digitizer that the bridge under test has open.
 */
final class DriverRead {
    static {
        System.loadLibrary("driverreadbench");
    }

    private DriverRead() {}

    static native int open(String resource);

    /** The read into a native buffer; returns one raw value. dataType 1 is 16-bit, 0 is 8-bit. */
    static native long read(int session, int dataType, int channel, int samples, int segments);

    /** The 16-bit read handed to Java; gainOffset receives vGain and vOffset. */
    static native short[] readShorts(int session, int channel, int samples, int segments, double[] gainOffset);

    /** The 8-bit read handed to Java; gainOffset receives vGain and vOffset. */
    static native byte[] readBytes(int session, int channel, int samples, int segments, double[] gainOffset);
}
