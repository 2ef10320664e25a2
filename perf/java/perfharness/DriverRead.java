package perfharness;

/**
 * The benchmark-only native library for the parts of a digitizer's read: the simulated driver's read into a
 * fresh native buffer, the bridges' conversion alone, and the machine's write and copy. Each read acquires,
 * waits, queries the memory and reads, on a session of its own on the digitizer that the bridge under test has
 * open.
 */
final class DriverRead {
    static {
        System.loadLibrary("driverreadperf");
    }

    private DriverRead() {}

    static native int open(String resource);

    /**
     * The driver's read alone into a buffer allocated for it and freed after it, as the DC222's and DP210's
     * bridges read; hinted: with the bridges' request for huge pages (common/fresh_pages.h). Returns one raw
     * value. dataType 1 is 16-bit, 0 is 8-bit.
     */
    static native long readFresh(int session, int dataType, int channel, int samples, int segments, boolean hinted);

    /**
     * The bridges' conversion alone of raw (a short[] or byte[]) into out, under one hold of each, with the
     * bridges' kernel and stores.
     */
    static native void convert(double[] out, Object raw, double gain, double offset);

    /** A plain write (memset) of that many bytes into a kept native buffer; returns one byte of it. */
    static native long write(long bytes);

    /** A copy (memcpy) of that many bytes between kept native buffers; returns one byte of it. */
    static native long copy(long bytes);
}
