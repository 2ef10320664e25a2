package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.sun.management.HotSpotDiagnosticMXBean;
import java.io.IOException;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import java.lang.management.MemoryUsage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * A long run of the bridge under test: 10,000 acquisitions interleaved with injected faults and
 * re-initialisations. Every call that should succeed does, every injected fault is reported, and native memory
 * stays flat.
 *
 * <p>Native memory is judged by the process's resident anonymous memory (RssAnon), where the bridges' and the
 * drivers' allocations land, and not by its whole resident size, which counts ZGC's heap once per view of it.
 * The JVM runs with its heap fixed in size and touched up front (see tests/CMakeLists.txt), so that whatever the
 * collector, its heap adds nothing while the run is measured: a heap in anonymous memory (Serial, Parallel, G1,
 * Shenandoah) is resident in full before, and ZGC's heap lies in shared memory, which RssAnon does not count.
 * What the JVM itself still adds while it runs comes in steps, a few times a run: the JIT's compiler arenas, a
 * collector's mark stacks and tables, the allocators' high-water marks. A leak grows with every call. So the
 * growth is judged per 1000 acquisitions, by its median: steps in a few of those stretches do not count, a leak
 * shows in all of them. The whole growth is bounded as well, more loosely, for a leak that comes in bursts.
 */
class LongRunTest {
    static final int ACQUISITIONS = 10_000;
    static final int WARM_UP = 2_000;
    /** Growth allowed over the run at the median rate: far below what a per-call leak of the buffers would add. */
    static final long ALLOWED_GROWTH_KB = 8 * 1024;
    /** Growth allowed over the whole run, steps included. */
    static final long ALLOWED_STEPS_KB = 4 * ALLOWED_GROWTH_KB;

    /** What the run does with its bridge. */
    interface Workload {
        /**
         * Every shape of acquisition at least once, so that what the allocators keep for the largest is held
         * before memory is measured.
         */
        void everyShape() throws DeviceException;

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

    /** The heap that the judgement needs: as large as it can be from the start, every page of it touched. */
    static void assertFixedHeap() {
        HotSpotDiagnosticMXBean vm = ManagementFactory.getPlatformMXBean(HotSpotDiagnosticMXBean.class);
        assertEquals(vm.getVMOption("MaxHeapSize").getValue(), vm.getVMOption("InitialHeapSize").getValue(),
                "run with -Xms equal to -Xmx");
        assertEquals("true", vm.getVMOption("AlwaysPreTouch").getValue(), "run with -XX:+AlwaysPreTouch");
    }

    static MemoryUsage heap() {
        return ManagementFactory.getMemoryMXBean().getHeapMemoryUsage();
    }

    static String collectors() {
        List<String> names = new ArrayList<>();
        for (GarbageCollectorMXBean bean : ManagementFactory.getGarbageCollectorMXBeans()) names.add(bean.getName());
        return String.join(", ", names);
    }

    private int faults;
    private int reinitialisations;

    /**
     * Acquisitions 0 to count - 1: every 1000th after a re-initialisation, every seventh after a fault. Returns
     * the resident anonymous memory before each re-initialisation.
     */
    private List<Long> run(int count, Random random) throws DeviceException {
        List<Long> trace = new ArrayList<>();
        for (int i = 0; i < count; i++) {
            if (i % 1000 == 999) {
                trace.add(statusKb("RssAnon"));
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
        return trace;
    }

    @Test
    void tenThousandAcquisitionsWithFaultsAndReinitialisationsKeepNativeMemoryFlat() throws DeviceException {
        String name = Bridge.library() + " long run";
        Random random = new Random(20261220);
        assertFixedHeap();
        workload.initialize();
        // The warm-up takes every path that the run takes, so that the JIT has compiled them and the simulators
        // and the allocators hold what they keep before memory is measured.
        workload.everyShape();
        run(WARM_UP, random);
        faults = 0;
        reinitialisations = 0;
        System.gc();
        long startAnon = statusKb("RssAnon");
        long startRss = statusKb("VmRSS");
        MemoryUsage startHeap = heap();
        List<Long> trace = run(ACQUISITIONS, random);
        workload.close();
        System.gc();
        long endAnon = statusKb("RssAnon");
        long endRss = statusKb("VmRSS");
        MemoryUsage endHeap = heap();
        System.out.printf("%s: %d acquisitions, %d faults injected, %d re-initialisations, collector %s%n", name,
                ACQUISITIONS, faults, reinitialisations, collectors());
        System.out.printf("%s: resident anonymous %d kB -> %d kB (after each 1000: %s), resident %d kB -> %d kB, heap"
                + " committed %d kB -> %d kB, in use %d kB -> %d kB%n", name, startAnon, endAnon, trace, startRss,
                endRss, startHeap.getCommitted() / 1024, endHeap.getCommitted() / 1024, startHeap.getUsed() / 1024,
                endHeap.getUsed() / 1024);
        if (!workload.summary().isEmpty()) System.out.println(name + ": " + workload.summary());
        assertEquals(ACQUISITIONS / 7 + (ACQUISITIONS % 7 > 3 ? 1 : 0), faults);
        // AddressSanitizer holds freed memory in its quarantine: under it the resident size says nothing.
        if ("1".equals(System.getenv("BRIDGE_SANITIZE"))) {
            System.out.println(name + ": native memory not judged under AddressSanitizer");
            return;
        }
        List<Long> stretches = new ArrayList<>();
        long before = startAnon;
        for (long after : trace) {
            stretches.add(after - before);
            before = after;
        }
        Collections.sort(stretches);
        long median = stretches.get(stretches.size() / 2);
        assertTrue(median * stretches.size() < ALLOWED_GROWTH_KB, "native memory grows by " + median
                + " kB per 1000 acquisitions (the median of " + stretches + ")");
        assertTrue(endAnon - startAnon < ALLOWED_STEPS_KB, "native memory grew by " + (endAnon - startAnon) + " kB");
    }
}
