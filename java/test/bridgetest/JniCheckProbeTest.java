package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/**
 * The natives of tests/jni_check_probe.cpp, for the JVM test runner's own test: the system property "probe"
 * chooses the native that calls JNI inside a critical region ("inside") or the one that does not ("outside").
 * Both return the right length, so the JVM passes either way: only the runner can tell them apart.
 */
class JniCheckProbeTest {
    static {
        System.loadLibrary("jnicheckprobe");
    }

    static native int lengthInsideCriticalRegion(double[] array);

    static native int lengthOutsideCriticalRegion(double[] array);

    @Test
    void theNativeReturnsTheArraysLength() {
        double[] array = new double[17];
        String probe = System.getProperty("probe");
        switch (probe) {
            case "inside": assertEquals(17, lengthInsideCriticalRegion(array)); break;
            case "outside": assertEquals(17, lengthOutsideCriticalRegion(array)); break;
            default: throw new AssertionError("probe " + probe);
        }
    }
}
