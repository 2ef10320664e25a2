package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import java.lang.management.MemoryUsage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * A long run of the bridge under test: 10,000 acquisitions interleaved with injected faults and
 * re-initialisations. Every call that should succeed does, every injected fault is reported, and native memory
 * stays flat.
 *
 * <p>Native memory is judged by the process's resident anonymous memory (RssAnon), which the bridges' and the
 * drivers' allocations land in. The JVM runs with its heap fixed in size and touched up front (see
 * tests/CMakeLists.txt), so whatever the collector: a heap in anonymous memory (Serial, Parallel, G1,
 * Shenandoah) is resident in full before the run and stays so; a heap in shared memory (ZGC's) is not counted
 * at all. The heap's committed size is checked to stay put, since a heap that grew would count as growth.
 */
class LongRunTest {
    static final int ACQUISITIONS = 10_000;
    /** Growth allowed after the warm-up: far below what a per-call leak of the buffers would add. */
    static final long ALLOWED_GROWTH_KB = 8 * 1024;

    /** What the run does with its bridge. */
    interface Workload {
        /** Opens (again) the instrument and configures it. */
        void initialize() throws DeviceException;

        void close();

        /** One acquisition that must succeed; i chooses its shape. */
        void acquire(int i, Random random) throws DeviceException;

        /** Makes the next acquisition's driver fail somewhere; returns a label of the fault. */
        String injectFault(Random random);

        /** The acquisition that the injected fault must fail. */
        void acquireFailing() throws DeviceException;

        void clearFaultsAndLogs();

        /** What else the run has to say when it ends. */
        default String summary() {
            return "";
        }
    }

    private final Workload workload = Bridge.isDigitizer() ? new DigitizerWorkload(DigitizerModel.underTest())
            : new ScopeWorkload(ScopeModel.underTest());

    /** A field of /proc/self/status, in kB. */
    static long statusKb(String field) {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
                if (line.startsWith(field + ":")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        } catch (IOException e) {
            throw new AssertionError(e);
        }
        throw new AssertionError("no " + field + " in /proc/self/status");
    }

    static MemoryUsage heap() {
        return ManagementFactory.getMemoryMXBean().getHeapMemoryUsage();
    }

    static String collectors() {
        List<String> names = new ArrayList<>();
        for (GarbageCollectorMXBean bean : ManagementFactory.getGarbageCollectorMXBeans()) names.add(bean.getName());
        return String.join(", ", names);
    }

    @Test
    void tenThousandAcquisitionsWithFaultsAndReinitialisationsKeepNativeMemoryFlat() throws DeviceException {
        String name = Bridge.library() + " long run";
        Random random = new Random(20261220);
        workload.initialize();
        for (int i = 0; i < 500; i++) {  // warm-up: the JIT, the simulators' own buffers
            workload.acquire(i, random);
            workload.clearFaultsAndLogs();
        }
        workload.clearFaultsAndLogs();
        System.gc();
        long startAnon = statusKb("RssAnon");
        long startRss = statusKb("VmRSS");
        MemoryUsage startHeap = heap();
        int faults = 0;
        int reinitialisations = 0;
        for (int i = 0; i < ACQUISITIONS; i++) {
            if (i % 1000 == 999) {
                workload.close();
                workload.initialize();
                reinitialisations++;
            }
            if (i % 7 == 3) {
                String fault = workload.injectFault(random);
                assertThrows(DeviceException.class, workload::acquireFailing, fault);
                faults++;
                workload.clearFaultsAndLogs();
            }
            workload.acquire(i, random);
            workload.clearFaultsAndLogs();
        }
        workload.close();
        System.gc();
        long endAnon = statusKb("RssAnon");
        long endRss = statusKb("VmRSS");
        MemoryUsage endHeap = heap();
        System.out.printf("%s: %d acquisitions, %d faults injected, %d re-initialisations, collector %s%n", name,
                ACQUISITIONS, faults, reinitialisations, collectors());
        System.out.printf("%s: resident anonymous %d kB -> %d kB, resident %d kB -> %d kB, heap committed %d kB -> %d"
                + " kB, in use %d kB -> %d kB%n", name, startAnon, endAnon, startRss, endRss,
                startHeap.getCommitted() / 1024, endHeap.getCommitted() / 1024, startHeap.getUsed() / 1024,
                endHeap.getUsed() / 1024);
        if (!workload.summary().isEmpty()) System.out.println(name + ": " + workload.summary());
        assertEquals(ACQUISITIONS / 7 + (ACQUISITIONS % 7 > 3 ? 1 : 0), faults);
        // AddressSanitizer holds freed memory in its quarantine: under it the resident size says nothing.
        if ("1".equals(System.getenv("BRIDGE_SANITIZE"))) {
            System.out.println(name + ": native memory not judged under AddressSanitizer");
            return;
        }
        assertEquals(startHeap.getCommitted(), endHeap.getCommitted(),
                "the heap's committed size changed: run with -Xms equal to -Xmx and -XX:+AlwaysPreTouch");
        assertTrue(endAnon - startAnon < ALLOWED_GROWTH_KB, "native memory grew by " + (endAnon - startAnon) + " kB");
    }
}
