package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Random;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * A long run of one bridge: 10,000 acquisitions interleaved with injected faults and re-initialisations. Every
 * call that should succeed does, every injected fault is reported, and the process's memory stays flat: the
 * JVM runs with its heap fixed and touched up front (see tests/CMakeLists.txt), so what grows in its resident
 * size is native memory.
 */
abstract class LongRun {
    static final int ACQUISITIONS = 10_000;
    /** Resident growth allowed after the warm-up: far below what a per-call leak of the buffers would add. */
    static final long ALLOWED_GROWTH_KB = 8 * 1024;

    /** Opens (again) the instrument and configures it. */
    abstract void initialize() throws DeviceException;

    abstract void close();

    /** One acquisition that must succeed; i chooses its shape. */
    abstract void acquire(int i, Random random) throws DeviceException;

    /** Makes the next acquisition's driver fail somewhere; returns a label of the fault. */
    abstract String injectFault(Random random);

    /** The acquisition that the injected fault must fail. */
    abstract void acquireFailing(int i, Random random) throws DeviceException;

    abstract void clearFaultsAndLogs();

    /** What else the run has to say when it ends. */
    String summary() {
        return "";
    }

    static long residentKb() {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
                if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        } catch (IOException e) {
            throw new AssertionError(e);
        }
        throw new AssertionError("no VmRSS");
    }

    static long heapKb() {
        Runtime runtime = Runtime.getRuntime();
        return (runtime.totalMemory() - runtime.freeMemory()) / 1024;
    }

    @Test
    void tenThousandAcquisitionsWithFaultsAndReinitialisationsKeepMemoryFlat() throws DeviceException {
        Random random = new Random(20261220);
        initialize();
        for (int i = 0; i < 500; i++) {  // warm-up: the JIT, the simulators' own buffers
            acquire(i, random);
            clearFaultsAndLogs();
        }
        clearFaultsAndLogs();
        System.gc();
        long startRss = residentKb();
        long startHeap = heapKb();
        int faults = 0;
        int reinitialisations = 0;
        for (int i = 0; i < ACQUISITIONS; i++) {
            if (i % 1000 == 999) {
                close();
                initialize();
                reinitialisations++;
            }
            if (i % 7 == 3) {
                String fault = injectFault(random);
                assertThrows(DeviceException.class, () -> acquireFailing(0, random), fault);
                faults++;
                clearFaultsAndLogs();
            }
            acquire(i, random);
            clearFaultsAndLogs();
        }
        close();
        System.gc();
        long endRss = residentKb();
        long endHeap = heapKb();
        System.out.printf("%s: %d acquisitions, %d faults injected, %d re-initialisations%n", getClass().getSimpleName(),
                ACQUISITIONS, faults, reinitialisations);
        System.out.printf("%s: resident %d kB -> %d kB, heap in use %d kB -> %d kB%n", getClass().getSimpleName(),
                startRss, endRss, startHeap, endHeap);
        if (!summary().isEmpty()) System.out.println(getClass().getSimpleName() + ": " + summary());
        // AddressSanitizer holds freed memory in its quarantine: under it the resident size says nothing.
        if ("1".equals(System.getenv("BRIDGE_SANITIZE"))) {
            System.out.println(getClass().getSimpleName() + ": resident size not judged under AddressSanitizer");
        } else {
            assertTrue(endRss - startRss < ALLOWED_GROWTH_KB, "resident memory grew by " + (endRss - startRss) + " kB");
        }
        assertEquals(ACQUISITIONS / 7 + (ACQUISITIONS % 7 > 3 ? 1 : 0), faults);
    }
}
