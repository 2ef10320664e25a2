package perfharness;

import java.io.IOException;
import java.io.PrintWriter;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.Locale;
import java.util.Map;

/**
 * Times a bridge's whole nativeGetData against the simulated drivers, and beside it, in the same JVM: the
 * driver's share (the bridge's "none" build, perf/fill_none.cpp: its dialogue, driver read and new array
 * without the array's values), System.arraycopy of a double[] of the result's size, new double[n] alone, and
 * the read a Java developer would write without the bridge (its "raw" build, perf/fill_raw.cpp: the raw
 * values handed over as a short[]/byte[] and converted in a Java loop; for the MSO7104 the block's levels with
 * the preamble's scale). Those builds are the bridge's own sources, loaded beside it by a loader of their own
 * (BridgeBuild, from the folder of the system property readout.builds).
 * A variant build of a bridge (perf/&lt;variant&gt;/ first on java.library.path) is timed alone: the other
 * measurements do not depend on the bridge's build.
 *
 * usage: ReadoutPerf &lt;DC440|DC222|TDS2012|MSO7104&gt; &lt;critical[n]|whole|elements|region|checked&gt; &lt;output.tsv&gt;
 * (checked: the shipped bridge in a JVM under -Xcheck:jni, timed alone); -Dreadout.totals=&lt;n,...&gt; times only
 * those reads of samples × segments; -Dreadout.builds=&lt;folder&gt; holds the builds none/ and raw/.
 */
public final class ReadoutPerf {
    /** The simulated digitizer's memory: samples × segments above it cannot be configured. */
    static final long SIM_MEMORY = 32L * 1024 * 1024;
    static final int[] SEGMENTS = {1, 100};
    static final int CHANNEL = 1;
    static final int TIMEOUT_MS = 1000;

    /** Samples per segment: 1 and 3 per decade. */
    static final int[] SIZES = {1_000, 3_000, 10_000, 30_000, 100_000, 300_000, 1_000_000, 3_000_000, 10_000_000};
    /** The most samples × segments that one read of the benchmark takes, to keep a full run to minutes. */
    static final long LARGEST_READ = 10_000_000L;

    static final int WARMUP_ROUNDS = 2;
    static final int ROUNDS = 5;
    static final int LARGE_ROUNDS = 3;
    static final long ROUND_NANOS = 20_000_000L;

    /** Keeps every result alive, so that no call can be optimised away. */
    static volatile double sink;
    static volatile Object kept;

    interface Op {
        void run() throws Exception;
    }

    private final String model;
    private final String variant;
    private final PrintWriter out;

    private ReadoutPerf(String model, String variant, PrintWriter out) {
        this.model = model;
        this.variant = variant;
        this.out = out;
    }

    /**
     * The reads of samples × segments that this run times, from the system property readout.totals (a comma
     * list; every size when it is not set).
     */
    static boolean timed(long total) {
        String totals = System.getProperty("readout.totals");
        if (totals == null || totals.isBlank()) return true;
        for (String t : totals.split(",")) {
            if (Long.parseLong(t.trim()) == total) return true;
        }
        return false;
    }

    /** Reads from this size on are also timed in their parts: the driver's fresh read, the kernel alone. */
    static final long PARTS_FROM = 1_000_000L;

    public static void main(String[] args) throws Exception {
        if (args.length != 3) {
            System.err.println("usage: ReadoutPerf <DC440|DC222|TDS2012|MSO7104> <critical[n]|whole|elements|region|checked>"
                    + " <output.tsv>");
            System.exit(2);
        }
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(Path.of(args[2])))) {
            out.println("model\tvariant\tsegments\tsamples\top\tns_per_call\tns_per_sample\tmin_ns_per_call"
                    + "\tcalls_per_round\tvmhwm_kib");
            ReadoutPerf bench = new ReadoutPerf(args[0], args[1], out);
            switch (args[0]) {
                case "DC440": bench.digitizer(new Dc440(), 1); break;
                case "DC222": bench.digitizer(new Dc222(), 0); break;
                case "TDS2012": bench.oscilloscope(new Tds2012()); break;
                case "MSO7104": bench.oscilloscope(new Mso7104()); break;
                default: throw new IllegalArgumentException("unknown model " + args[0]);
            }
        }
        System.out.printf(Locale.ROOT, "%s %s: bridge library %s, peak memory (VmHWM) %d KiB%n", args[0], args[1],
                loadedBridge(args[0]), vmHwmKib());
    }

    /** What each digitizer bridge offers the benchmark; the two classes have no common type. */
    interface Digitizer {
        Object device();
        String resource();
        boolean initialize();
        void configure(int samples, int segments) throws Exception;
        double[] getData(int samples, int segments) throws Exception;
    }

    interface Oscilloscope {
        Object device();
        String model();
        String serial();
        boolean initialize();
        void configure() throws Exception;
        double[] getData() throws Exception;
    }

    /** The shipped bridge's runs ("critical", and its repeats "critical2", ...) time everything beside it. */
    private boolean bridgeOnly() {
        return !variant.startsWith("critical");
    }

    /**
     * The device's nativeGetData in another build of its bridge, on a device object of that build's own,
     * initialized on the instrument that the bridge under test has open (its own driver session).
     */
    static final class Copy {
        private final MethodHandle getData;

        Copy(String build, Object shipped, MethodType getDataType) throws Exception {
            Object device = BridgeBuild.of(build, shipped.getClass()).newDevice(shipped.getClass().getName());
            if (!(boolean) device.getClass().getMethod("nativeInitialize").invoke(device)) {
                throw new IllegalStateException("the " + build + " build did not open the simulated instrument");
            }
            getData = MethodHandles.publicLookup().findVirtual(device.getClass(), "nativeGetData", getDataType)
                    .bindTo(device);
        }

        double[] digitizerData(int samples, int segments) throws Exception {
            try {
                return (double[]) getData.invokeExact(CHANNEL, samples, segments, TIMEOUT_MS);
            } catch (Exception | Error e) {
                throw e;
            } catch (Throwable t) {
                throw new IllegalStateException(t);
            }
        }

        double[] scopeData() throws Exception {
            try {
                return (double[]) getData.invokeExact(CHANNEL);
            } catch (Exception | Error e) {
                throw e;
            } catch (Throwable t) {
                throw new IllegalStateException(t);
            }
        }
    }

    static final MethodType DIGITIZER_GET_DATA =
            MethodType.methodType(double[].class, int.class, int.class, int.class, int.class);
    static final MethodType SCOPE_GET_DATA = MethodType.methodType(double[].class, int.class);

    private void digitizer(Digitizer device, int dataType) throws Exception {
        // The simulated digitizer places a plain sawtooth instead of computing its signal, so that what is
        // measured is the bridge and not the simulator's sine.
        bridgesim.AcqirisSim.setPlainSignal(true);
        if (!device.initialize()) throw new IllegalStateException("the simulated " + model + " was not found");
        boolean bridgeOnly = bridgeOnly();
        Copy none = new Copy("none", device.device(), DIGITIZER_GET_DATA);
        Copy raw = bridgeOnly ? null : new Copy("raw", device.device(), DIGITIZER_GET_DATA);
        int session = DriverRead.open(device.resource());
        for (int segments : SEGMENTS) {
            for (int samples : SIZES) {
                long total = (long) samples * segments;
                if (total > SIM_MEMORY) {
                    System.out.printf(Locale.ROOT, "%s %s: %d samples x %d segments skipped: more than the simulated"
                            + " digitizer's %d samples of memory%n", model, variant, samples, segments, SIM_MEMORY);
                    continue;
                }
                if (total > LARGEST_READ) {
                    System.out.printf(Locale.ROOT, "%s %s: %d samples x %d segments skipped: beyond the %d samples per"
                            + " read that this benchmark covers%n", model, variant, samples, segments, LARGEST_READ);
                    continue;
                }
                if (!timed(total)) continue;
                device.configure(samples, segments);
                int n = (int) total;
                Map<String, Op> ops = new LinkedHashMap<>();
                ops.put("bridge", () -> keep(device.getData(samples, segments)));
                ops.put("driver", () -> keep(none.digitizerData(samples, segments)));
                if (!bridgeOnly) {
                    double[] from = filled(n);
                    double[] to = new double[n];
                    ops.put("arraycopy", () -> {
                        System.arraycopy(from, 0, to, 0, n);
                        sink += to[n / 2];
                    });
                    ops.put("new", () -> kept = new double[n]);
                    if (!Arrays.equals(javaFromRaw(raw, samples, segments), device.getData(samples, segments))) {
                        throw new IllegalStateException("the alternative read does not give the bridge's values");
                    }
                    ops.put("alternative", () -> keep(javaFromRaw(raw, samples, segments)));
                    if (total >= PARTS_FROM) {
                        // The kernel's input: the raw values of one read by the bridge's raw build.
                        javaFromRaw(raw, samples, segments);
                        Object rawValues = RawValues.raw;
                        double gain = RawValues.scale[0];
                        double offset = RawValues.scale[1];
                        // The parts of the bridge's call beside "driver": the driver's read alone into a buffer
                        // of its own for each read (DC222, DP210), with the bridges' hint for its pages and
                        // without, the conversion alone (into a double[] that exists already), and the
                        // machine's plain write and copy of the output's bytes.
                        ops.put("driver_fresh",
                                () -> sink += DriverRead.readFresh(session, dataType, CHANNEL, samples, segments, true));
                        ops.put("driver_fresh_unhinted",
                                () -> sink += DriverRead.readFresh(session, dataType, CHANNEL, samples, segments, false));
                        ops.put("kernel", () -> {
                            DriverRead.convert(to, rawValues, gain, offset);
                            sink += to[n / 2];
                        });
                        long bytes = 8L * n;
                        ops.put("write", () -> sink += DriverRead.write(bytes));
                        ops.put("copy", () -> sink += DriverRead.copy(bytes));
                    }
                }
                Map<String, Double> t = time(segments, samples, ops);
                double bridge = t.get("bridge");
                if (bridgeOnly) {
                    System.out.printf(Locale.ROOT, "%s %-8s %3d x %8d  ns/sample: bridge %7.3f driver %7.3f, bridge"
                            + " net of the driver %6.3f | VmHWM %d KiB%n", model, variant, segments, samples, bridge / n,
                            t.get("driver") / n, t.get("bridge_own") / n, vmHwmKib());
                    continue;
                }
                double driver = t.get("driver");
                double copy = t.get("arraycopy");
                double alternative = t.get("alternative");
                System.out.printf(Locale.ROOT, "%s %3d x %8d  ns/sample: bridge %7.3f driver %7.3f arraycopy %6.3f"
                        + " new %6.3f alternative %7.3f | bridge/(driver+arraycopy) %.3f bridge/alternative %.3f"
                        + " | net of the driver: bridge %6.3f alternative %6.3f | VmHWM %d KiB%n", model, segments,
                        samples, bridge / n, driver / n, copy / n, t.get("new") / n, alternative / n,
                        bridge / (driver + copy), bridge / alternative, t.get("bridge_own") / n,
                        t.get("alternative_own") / n, vmHwmKib());
            }
        }
    }

    private void oscilloscope(Oscilloscope scope) throws Exception {
        bridgesim.VisaSim.detachAll();
        bridgesim.VisaSim.attach(scope.model(), scope.serial());
        if (!scope.initialize()) throw new IllegalStateException("the simulated " + model + " was not found");
        Copy none = null;
        Copy raw = null;
        if (scope instanceof Mso7104 && !bridgeOnly()) {
            none = new Copy("none", scope.device(), SCOPE_GET_DATA);
            raw = new Copy("raw", scope.device(), SCOPE_GET_DATA);
        }
        scope.configure();
        int n = scope.getData().length;
        Map<String, Op> ops = new LinkedHashMap<>();
        ops.put("bridge", () -> keep(scope.getData()));
        boolean bridgeOnly = bridgeOnly();
        if (!bridgeOnly) {
            double[] from = filled(n);
            double[] to = new double[n];
            ops.put("arraycopy", () -> {
                System.arraycopy(from, 0, to, 0, n);
                sink += to[n / 2];
            });
            ops.put("new", () -> kept = new double[n]);
            if (raw != null) {
                Copy levels = raw;
                // The simulated oscilloscope's signal changes from one acquisition to the next: only the
                // length can be compared.
                if (javaFromLevels(levels).length != n) {
                    throw new IllegalStateException("the alternative read does not give the bridge's " + n + " points");
                }
                Copy dialogue = none;
                ops.put("driver", () -> keep(dialogue.scopeData()));
                ops.put("alternative", () -> keep(javaFromLevels(levels)));
            }
        }
        Map<String, Double> t = time(1, n, ops);
        double bridge = t.get("bridge");
        if (bridgeOnly) {
            System.out.printf(Locale.ROOT, "%s %-8s %d points  bridge %.1f us/call %.3f ns/sample%n", model, variant,
                    n, bridge / 1e3, bridge / n);
            return;
        }
        System.out.printf(Locale.ROOT, "%s %d points  bridge %.1f us/call %.3f ns/sample | arraycopy %.3f new %.3f"
                + " ns/sample | bridge/arraycopy %.0f | VmHWM %d KiB%n", model, n, bridge / 1e3, bridge / n,
                t.get("arraycopy") / n, t.get("new") / n, bridge / t.get("arraycopy"), vmHwmKib());
        if (t.containsKey("alternative")) {
            System.out.printf(Locale.ROOT, "%s %d points  driver %.1f us/call alternative %.1f us/call |"
                    + " bridge/alternative %.3f | net of the driver: bridge %.2f us alternative %.2f us%n", model, n,
                    t.get("driver") / 1e3, t.get("alternative") / 1e3, bridge / t.get("alternative"),
                    t.get("bridge_own") / 1e3, t.get("alternative_own") / 1e3);
        }
    }

    /**
     * What a Java developer writes for the MSO7104 without the bridge: the block's levels (unsigned bytes) and
     * the preamble's scale handed over (here by the bridge's raw build), each level converted with the
     * preamble's increment, origin and reference into the array that the build returns, as new as a Java
     * developer's new double[].
     */
    static double[] javaFromLevels(Copy raw) throws Exception {
        double[] values = raw.scopeData();
        byte[] levels = (byte[]) RawValues.raw;
        double increment = RawValues.scale[0];
        double origin = RawValues.scale[1];
        double reference = RawValues.scale[2];
        for (int i = 0; i < levels.length; i++) values[i] = ((levels[i] & 0xFF) - reference) * increment + origin;
        return values;
    }

    /**
     * What a Java developer writes without the bridge: the raw values handed over (here by the bridge's raw
     * build) with the read's gain and offset, converted in a loop into the array that the build returns.
     */
    static double[] javaFromRaw(Copy raw, int samples, int segments) throws Exception {
        double[] volts = raw.digitizerData(samples, segments);
        double gain = RawValues.scale[0];
        double offset = RawValues.scale[1];
        if (RawValues.raw instanceof short[] values) {
            for (int i = 0; i < values.length; i++) volts[i] = values[i] * gain - offset;
        } else {
            byte[] values = (byte[]) RawValues.raw;
            for (int i = 0; i < values.length; i++) volts[i] = values[i] * gain - offset;
        }
        return volts;
    }

    static double[] filled(int n) {
        double[] values = new double[n];
        Arrays.fill(values, 0.25);
        return values;
    }

    static void keep(double[] values) {
        sink += values[values.length / 2];
    }

    /**
     * Times the operations side by side: each gets as many calls per round as fill ROUND_NANOS, then the
     * rounds of all operations alternate, so that a slower or busier moment of the machine weighs on each of
     * them alike. Records and returns the median ns per call of each.
     */
    private Map<String, Double> time(int segments, int samples, Map<String, Op> ops) throws Exception {
        Map<String, Integer> calls = new LinkedHashMap<>();
        long slowest = 0;
        for (Map.Entry<String, Op> op : ops.entrySet()) {
            long start = System.nanoTime();
            op.getValue().run();
            long once = Math.max(1, System.nanoTime() - start);
            slowest = Math.max(slowest, once);
            calls.put(op.getKey(), (int) Math.max(1, Math.min(1_000_000, ROUND_NANOS / once)));
        }
        // Reads of a tenth of a second and more are timed in fewer rounds, to keep the run short.
        boolean large = slowest > 100_000_000L;
        int warmup = large ? 1 : WARMUP_ROUNDS;
        int rounds = large ? LARGE_ROUNDS : ROUNDS;
        Map<String, double[]> perCall = new LinkedHashMap<>();
        for (String op : ops.keySet()) perCall.put(op, new double[rounds]);
        for (int r = -warmup; r < rounds; r++) {
            for (Map.Entry<String, Op> op : ops.entrySet()) {
                double t = round(op.getValue(), calls.get(op.getKey()));
                if (r >= 0) perCall.get(op.getKey())[r] = t;
            }
        }
        // What an operation costs beyond the driver's read: the difference within each round, so that the
        // pairs share the machine's moment.
        double[] driver = perCall.get("driver");
        if (driver != null) {
            for (String op : new String[] {"bridge", "alternative"}) {
                double[] t = perCall.get(op);
                if (t == null) continue;
                double[] own = new double[rounds];
                for (int r = 0; r < rounds; r++) own[r] = t[r] - driver[r];
                perCall.put(op + "_own", own);
                calls.put(op + "_own", calls.get(op));
            }
        }
        Map<String, Double> median = new LinkedHashMap<>();
        long n = (long) samples * segments;
        for (Map.Entry<String, double[]> e : perCall.entrySet()) {
            double[] t = e.getValue().clone();
            Arrays.sort(t);
            median.put(e.getKey(), t[rounds / 2]);
            out.printf(Locale.ROOT, "%s\t%s\t%d\t%d\t%s\t%.1f\t%.4f\t%.1f\t%d\t%d%n", model, variant, segments,
                    samples, e.getKey(), t[rounds / 2], t[rounds / 2] / n, t[0], calls.get(e.getKey()), vmHwmKib());
        }
        out.flush();
        return median;
    }

    private static double round(Op call, int calls) throws Exception {
        long start = System.nanoTime();
        for (int i = 0; i < calls; i++) call.run();
        return (double) (System.nanoTime() - start) / calls;
    }

    /** The process's peak resident memory, from /proc/self/status; -1 where there is none. */
    static long vmHwmKib() {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
                if (line.startsWith("VmHWM:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        } catch (IOException | NumberFormatException e) {
            return -1;
        }
        return -1;
    }

    /**
     * The bridge library the JVM mapped, as its folder and file name, to show which build was timed; the builds
     * loaded beside it (none/, raw/) are not the one timed.
     */
    static String loadedBridge(String model) {
        String name = "lib" + model.toLowerCase(Locale.ROOT) + "bridge.so";
        try {
            for (String line : Files.readAllLines(Path.of("/proc/self/maps"))) {
                if (line.endsWith("/" + name)) {
                    Path path = Path.of(line.substring(line.indexOf('/')));
                    String folder = path.getParent().getFileName().toString();
                    if (folder.equals("none") || folder.equals("raw")) continue;
                    return path.getParent().getFileName() + "/" + path.getFileName();
                }
            }
        } catch (IOException e) {
            return "unknown";
        }
        return "unknown";
    }

    static final class Dc440 implements Digitizer {
        final tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440 device =
                new tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440();

        public Object device() { return device; }

        public String resource() { return bridgesim.AcqirisSim.DC440_RESOURCE; }

        public boolean initialize() { return device.nativeInitialize(); }

        public void configure(int samples, int segments) throws Exception {
            device.nativeConfigure(samples, segments, 1e-9, 0.0);
            new tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel().nativeSetVertical(CHANNEL, 1.0, 0.0, 3, 0);
            new tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
        }

        public double[] getData(int samples, int segments) throws Exception {
            return device.nativeGetData(CHANNEL, samples, segments, TIMEOUT_MS);
        }
    }

    static final class Dc222 implements Digitizer {
        final tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222 device =
                new tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222();

        public Object device() { return device; }

        public String resource() { return bridgesim.AcqirisSim.DC222_RESOURCE; }

        public boolean initialize() { return device.nativeInitialize(); }

        public void configure(int samples, int segments) throws Exception {
            device.nativeConfigure(samples, segments, 1e-9, 0.0);
            new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel().nativeSetVertical(CHANNEL, 1.0, 0.0, 3, 0);
            new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
        }

        public double[] getData(int samples, int segments) throws Exception {
            return device.nativeGetData(CHANNEL, samples, segments, TIMEOUT_MS);
        }
    }

    static final class Tds2012 implements Oscilloscope {
        final tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012 scope =
                new tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012();

        public Object device() { return scope; }

        public String model() { return "TDS2012"; }

        public String serial() { return "C010001"; }

        public boolean initialize() { return scope.nativeInitialize(); }

        public void configure() throws Exception { scope.nativeConfigure(); }

        public double[] getData() throws Exception { return scope.nativeGetData(CHANNEL); }
    }

    static final class Mso7104 implements Oscilloscope {
        final tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104 scope =
                new tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104();

        public Object device() { return scope; }

        public String model() { return "MSO7104"; }

        public String serial() { return "MY47000001"; }

        public boolean initialize() { return scope.nativeInitialize(); }

        public void configure() throws Exception { scope.nativeConfigure(); }

        public double[] getData() throws Exception { return scope.nativeGetData(CHANNEL); }
    }
}
