package perfharness;

/**
 * The benchmark-only hold timer (perf/native/hold_timer.cpp): once installed, it times every
 * GetPrimitiveArrayCritical / ReleasePrimitiveArrayCritical pair in the JVM.
 */
final class HoldTimer {
    static {
        System.loadLibrary("holdtimerperf");
    }

    private HoldTimer() {}

    static native boolean install();

    static native void reset();

    /**
     * Holds, their total ns, the longest ns, holds of 100 µs and more, holds of 1 ms and more, the longest wait
     * inside a Get ns, the longest Release ns, the most time on the processor of any hold ns.
     */
    static native long[] figures();
}
