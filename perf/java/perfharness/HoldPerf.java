package perfharness;

import java.io.PrintWriter;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.Arrays;
import java.util.Locale;

/**
 * What a bridge's holds of the elements cost another thread: one thread reads large waveforms from a
 * digitizer bridge back to back while another allocates at a steady rate and times each allocation. The
 * hold timer times every Get/Release pair of the elements. "none" as the build runs the allocating thread
 * alone, for the collector's own latency.
 *
 * usage: HoldPerf &lt;DC440|DC222&gt; &lt;build label|none&gt; &lt;samples&gt; &lt;seconds&gt; &lt;output.tsv&gt;
 */
public final class HoldPerf {
    /** The allocating thread: blocks of 64 KiB, 4 GiB/s, the last 256 blocks kept alive. */
    static final int BLOCK = 64 * 1024;
    static final long BYTES_PER_SECOND = 4L << 30;
    static final int KEPT_BLOCKS = 256;
    static final int CHANNEL = 1;

    static volatile double sink;
    static volatile boolean running = true;

    public static void main(String[] args) throws Exception {
        if (args.length != 5) {
            System.err.println("usage: HoldPerf <DC440|DC222> <build label|none> <samples> <seconds> <output.tsv>");
            System.exit(2);
        }
        String model = args[0];
        String build = args[1];
        int samples = Integer.parseInt(args[2]);
        double seconds = Double.parseDouble(args[3]);
        Path output = Path.of(args[4]);
        if (!HoldTimer.install()) throw new IllegalStateException("the hold timer could not be installed");

        ReadoutPerf.Digitizer device = model.equals("DC440") ? new ReadoutPerf.Dc440() : new ReadoutPerf.Dc222();
        boolean reads = !build.equals("none");
        if (reads) {
            bridgesim.AcqirisSim.setPlainSignal(true);
            if (!device.initialize()) throw new IllegalStateException("the simulated " + model + " was not found");
            device.configure(samples, 1);
            for (int i = 0; i < 3; i++) sink += device.getData(samples, 1)[samples / 2];  // warm-up
        }

        long duration = (long) (seconds * 1e9);
        // Room for every allocation of the run at the paced rate, and a tenth more.
        long[] latencies = new long[(int) Math.min(Integer.MAX_VALUE - 8, seconds * BYTES_PER_SECOND / BLOCK * 1.1)];
        int[] recorded = new int[1];
        Thread allocator = new Thread(() -> recorded[0] = allocate(latencies), "allocator");
        long gcBefore = collections();
        HoldTimer.reset();
        allocator.start();
        long start = System.nanoTime();
        long[] readNanos = new long[100_000];
        int readCount = 0;
        while (System.nanoTime() - start < duration) {
            if (reads) {
                long t = System.nanoTime();
                sink += device.getData(samples, 1)[samples / 2];
                if (readCount < readNanos.length) readNanos[readCount++] = System.nanoTime() - t;
            } else {
                Thread.sleep(10);
            }
        }
        running = false;
        allocator.join();
        long[] holds = HoldTimer.figures();
        long gcs = collections() - gcBefore;

        int n = recorded[0];
        long[] sorted = Arrays.copyOf(latencies, n);
        Arrays.sort(sorted);
        long[] readSorted = Arrays.copyOf(readNanos, readCount);
        Arrays.sort(readSorted);
        double median = sorted[n / 2] / 1e3;
        double p999 = sorted[Math.min(n - 1, (int) (n * 0.999))] / 1e3;
        double max = sorted[n - 1] / 1e3;
        double readMs = readCount == 0 ? 0 : readSorted[readCount / 2] / 1e6;
        double longestUs = holds[2] / 1e3;
        double meanHoldUs = holds[0] == 0 ? 0 : holds[1] / 1e3 / holds[0];
        String collector = collectorName();
        System.out.printf(Locale.ROOT, "%s %s %s %d samples: %d reads, median %.2f ms per read | holds %d,"
                + " mean %.1f us, longest %.1f us (on the processor at most %.1f us), >=100 us %d, >=1 ms %d; longest wait in a Get"
                + " %.1f us, longest Release %.1f us | allocations %d (%.2f GiB/s): median %.2f us, 99.9th %.1f us,"
                + " max %.1f us | collections %d%n", collector, model, build, samples, readCount, readMs, holds[0],
                meanHoldUs, longestUs, holds[7] / 1e3, holds[3], holds[4], holds[5] / 1e3, holds[6] / 1e3, n,
                (double) n * BLOCK / (seconds * (1L << 30)), median, p999, max, gcs);
        boolean header = !Files.exists(output);
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(output, StandardOpenOption.CREATE,
                StandardOpenOption.APPEND))) {
            if (header) {
                out.println("collector\tmodel\tbuild\tsamples\treads\tms_per_read\tholds\tmean_hold_us\tlongest_hold_us"
                        + "\tlongest_on_cpu_us\tholds_over_100us\tholds_over_1ms\tlongest_get_us\tlongest_release_us"
                        + "\tallocations\talloc_median_us\talloc_p999_us\talloc_max_us\tcollections");
            }
            out.printf(Locale.ROOT, "%s\t%s\t%s\t%d\t%d\t%.3f\t%d\t%.1f\t%.1f\t%.1f\t%d\t%d\t%.1f\t%.1f\t%d"
                    + "\t%.2f\t%.1f\t%.1f\t%d%n",
                    collector, model, build, samples, readCount, readMs, holds[0], meanHoldUs, longestUs,
                    holds[7] / 1e3, holds[3], holds[4], holds[5] / 1e3, holds[6] / 1e3, n, median, p999, max, gcs);
        }
    }

    /** Allocates BLOCK bytes at a time, BYTES_PER_SECOND paced per millisecond; returns the latencies kept. */
    static int allocate(long[] latencies) {
        byte[][] kept = new byte[KEPT_BLOCKS][];
        long blocksPerMs = BYTES_PER_SECOND / BLOCK / 1000;
        int n = 0;
        int next = 0;
        long tick = System.nanoTime();
        while (running) {
            for (long i = 0; i < blocksPerMs && n < latencies.length; i++) {
                long t = System.nanoTime();
                byte[] block = new byte[BLOCK];
                latencies[n++] = System.nanoTime() - t;
                kept[next] = block;
                next = (next + 1) % KEPT_BLOCKS;
            }
            tick += 1_000_000L;
            long now = System.nanoTime();
            if (now - tick > 10_000_000L) tick = now;  // far behind (a pause): start the pace again
            while (System.nanoTime() < tick) Thread.onSpinWait();
        }
        sink += kept[0] == null ? 0 : kept[0].length;
        return n;
    }

    static long collections() {
        long count = 0;
        for (GarbageCollectorMXBean gc : ManagementFactory.getGarbageCollectorMXBeans()) {
            count += Math.max(0, gc.getCollectionCount());
        }
        return count;
    }

    static String collectorName() {
        for (GarbageCollectorMXBean gc : ManagementFactory.getGarbageCollectorMXBeans()) {
            String name = gc.getName();
            if (name.startsWith("G1")) return "G1";
            if (name.startsWith("ZGC")) return "ZGC";
        }
        return ManagementFactory.getGarbageCollectorMXBeans().get(0).getName();
    }
}
