package perfharness;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.stream.Stream;
import javax.imageio.ImageIO;

/**
 * Reads the readout_*.tsv files that ReadoutPerf wrote and writes summary.md (tables, ratios, the fitted
 * slopes) and ns_per_sample.png (ns per sample against samples) beside them.
 *
 * usage: Report &lt;results folder&gt;
 */
public final class Report {
    static final String[] DIGITIZERS = {"DC440", "DC222"};
    static final String[] SCOPES = {"TDS2012", "MSO7104"};
    /** The models that ReadoutPerf times against a Java alternative. */
    static final String[] MODELS_WITH_ALTERNATIVE = {"DC440", "DC222", "MSO7104"};
    static final String[] VARIANTS = {"critical", "whole", "elements", "region"};
    /** A point further than this from the fitted line is reported as a step. */
    static final double STEP = 0.20;

    /** ns per call, by "model variant segments op" and then by samples. */
    private final Map<String, TreeMap<Integer, Double>> series = new TreeMap<>();
    private final Map<String, Long> peakKib = new TreeMap<>();

    /** holds.tsv of perf/run.sh as its lines, empty when there is none. */
    private List<String> holds = List.of();
    /** conversion_x86.txt (the 32-bit Windows build's kernels under Wine) as its lines, empty when there is none. */
    private List<String> x86 = List.of();

    /** The reads that the goals name, samples × segments. */
    static final int[] GOAL_TOTALS = {1_000_000, 3_000_000, 10_000_000};
    /** The runs of the shipped bridge in JVMs of their own; the goals take the median of their ratios. */
    static final String[] RUNS = {"critical", "critical2", "critical3"};
    /** The whole call at most this share of new double[n] + arraycopy. */
    static final double GOAL_RATIO = 0.8;
    /** A read under -Xcheck:jni at most this many times the read without. */
    static final double GOAL_CHECKED = 3.0;

    private Report() {}

    public static void main(String[] args) throws IOException {
        Path folder = Path.of(args[0]);
        Report report = new Report();
        try (Stream<Path> files = Files.list(folder)) {
            for (Path file : files.filter(p -> p.getFileName().toString().matches("readout_.*\\.tsv")).sorted().toList()) {
                report.load(file);
            }
        }
        Path holds = folder.resolve("holds.tsv");
        if (Files.exists(holds)) report.holds = Files.readAllLines(holds);
        Path x86 = folder.resolve("conversion_x86.txt");
        if (Files.exists(x86)) report.x86 = Files.readAllLines(x86);
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(folder.resolve("summary.md")))) {
            report.write(out);
        }
        report.plot(folder.resolve("ns_per_sample.png"));
    }

    private void load(Path file) throws IOException {
        List<String> lines = Files.readAllLines(file);
        for (String line : lines.subList(1, lines.size())) {
            String[] f = line.split("\t");
            String key = key(f[0], f[1], Integer.parseInt(f[2]), f[4]);
            series.computeIfAbsent(key, k -> new TreeMap<>()).put(Integer.parseInt(f[3]), Double.parseDouble(f[5]));
            peakKib.merge(f[0] + " " + f[1], Long.parseLong(f[9]), Math::max);
        }
    }

    static String key(String model, String variant, int segments, String op) {
        return model + " " + variant + " " + segments + " " + op;
    }

    private Double perCall(String model, String variant, int segments, String op, int samples) {
        TreeMap<Integer, Double> s = series.get(key(model, variant, segments, op));
        return s == null ? null : s.get(samples);
    }

    /** ns per sample; the bridge's variants are the "bridge" op of their own runs. */
    private Double perSample(String model, String name, int segments, int samples) {
        Double t = switch (name) {
            case "whole", "elements", "region" -> perCall(model, name, segments, "bridge", samples);
            case "whole_own", "elements_own", "region_own" -> perCall(model, name.replace("_own", ""), segments, "bridge_own", samples);
            default -> perCall(model, "critical", segments, name, samples);
        };
        return t == null ? null : t / ((double) samples * segments);
    }

    private TreeSet<Integer> samplesOf(String model, int segments) {
        TreeMap<Integer, Double> s = series.get(key(model, "critical", segments, "bridge"));
        return s == null ? new TreeSet<>() : new TreeSet<>(s.keySet());
    }

    static String f(Double v, String format) {
        return v == null ? "–" : String.format(Locale.ROOT, format, v);
    }

    static Double ratio(Double a, Double b) {
        return a == null || b == null ? null : a / b;
    }

    private void write(PrintWriter out) {
        out.println("# Readout benchmark");
        out.println();
        out.println("ns per sample (median of the rounds); bridge = the bridge as shipped (its elements lent a"
                + " bounded part at a time); whole = the same bridge built to convert under one hold of the whole"
                + " array; elements / region = the same bridge built with GetDoubleArrayElements / a native buffer and"
                + " SetDoubleArrayRegion; driver = the same bridge built to write no values (its dialogue, its"
                + " driver read and its new array); alternative = the same bridge built to hand its raw values to"
                + " Java as a short[]/byte[] (the MSO7104: the block's levels and the preamble's scale), converted in"
                + " a Java loop into the array it returns.");
        writeGoals(out);
        writeParts(out);
        writeChecked(out);
        for (String model : DIGITIZERS) {
            for (int segments : ReadoutPerf.SEGMENTS) {
                if (samplesOf(model, segments).isEmpty()) continue;
                out.println();
                out.printf("## %s, %d segment%s%n%n", model, segments, segments == 1 ? "" : "s");
                out.println("Whole call, ns per sample:");
                out.println();
                out.println("| samples/segment | bridge | driver | arraycopy | new double[] | alternative | whole"
                        + " | elements | region | bridge ÷ (driver + arraycopy) | bridge ÷ (new + arraycopy)"
                        + " | bridge ÷ alternative | bridge ÷ whole | elements ÷ bridge | region ÷ bridge |");
                out.println("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
                for (int samples : samplesOf(model, segments)) {
                    Double bridge = perSample(model, "bridge", segments, samples);
                    Double driver = perSample(model, "driver", segments, samples);
                    Double copy = perSample(model, "arraycopy", segments, samples);
                    Double alternative = perSample(model, "alternative", segments, samples);
                    Double elements = perSample(model, "elements", segments, samples);
                    Double region = perSample(model, "region", segments, samples);
                    Double whole = perSample(model, "whole", segments, samples);
                    Double allocate = perSample(model, "new", segments, samples);
                    out.printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |%n",
                            samples, f(bridge, "%.2f"), f(driver, "%.2f"), f(copy, "%.3f"), f(allocate, "%.3f"),
                            f(alternative, "%.2f"), f(whole, "%.2f"), f(elements, "%.2f"), f(region, "%.2f"),
                            f(ratio(bridge, driver == null || copy == null ? null : driver + copy), "%.3f"),
                            f(ratio(bridge, allocate == null || copy == null ? null : allocate + copy), "%.3f"),
                            f(ratio(bridge, alternative), "%.3f"), f(ratio(bridge, whole), "%.3f"),
                            f(ratio(elements, bridge), "%.3f"),
                            f(ratio(region, bridge), "%.3f"));
                }
                out.println();
                out.println("Net of the driver's share (each call minus the bridge's call without the array's values"
                        + " in the round next to it), ns per sample; a difference of two large times, so it is only as"
                        + " exact as the driver's share is steady (a negative value is noise):");
                out.println();
                // Both sides of the difference made the new array: what remains is the values' writing.
                out.println("| samples/segment | bridge | alternative | whole | elements | region | arraycopy"
                        + " | bridge ÷ arraycopy |");
                out.println("|---:|---:|---:|---:|---:|---:|---:|---:|");
                for (int samples : samplesOf(model, segments)) {
                    Double bridge = perSample(model, "bridge_own", segments, samples);
                    Double alternative = perSample(model, "alternative_own", segments, samples);
                    Double whole = perSample(model, "whole_own", segments, samples);
                    Double elements = perSample(model, "elements_own", segments, samples);
                    Double region = perSample(model, "region_own", segments, samples);
                    Double copy = perSample(model, "arraycopy", segments, samples);
                    Double floor = copy;
                    out.printf("| %d | %s | %s | %s | %s | %s | %s | %s |%n", samples, f(bridge, "%.2f"),
                            f(alternative, "%.2f"), f(whole, "%.2f"), f(elements, "%.2f"), f(region, "%.2f"),
                            f(floor, "%.2f"), f(ratio(bridge, floor), "%.3f"));
                }
            }
        }
        writeScopes(out);
        writeFits(out);
        writeVersusAlternative(out);
        writeHolds(out);
        out.println();
        out.println("## Peak memory of each JVM (VmHWM)");
        out.println();
        out.println("| run | VmHWM (MiB) |");
        out.println("|---|---:|");
        for (Map.Entry<String, Long> e : peakKib.entrySet()) {
            out.printf(Locale.ROOT, "| %s | %.0f |%n", e.getKey(), e.getValue() / 1024.0);
        }
    }

    /** ns per sample of one op in the run of one variant (critical, critical2, checked, ...). */
    private Double perSampleOf(String model, String variant, int segments, String op, int samples) {
        Double t = perCall(model, variant, segments, op, samples);
        return t == null ? null : t / ((double) samples * segments);
    }

    static Double median(List<Double> values) {
        List<Double> present = values.stream().filter(v -> v != null).sorted().toList();
        if (present.isEmpty()) return null;
        int n = present.size();
        return n % 2 == 1 ? present.get(n / 2) : (present.get(n / 2 - 1) + present.get(n / 2)) / 2;
    }

    static int rawBytes(String model) {
        return model.equals("DC440") ? 2 : 1;
    }

    /** The goals' reads of a model in a number of segments that this run timed, as samples per segment. */
    private List<Integer> goalSamples(String model, int segments) {
        List<Integer> samples = new ArrayList<>();
        for (int total : GOAL_TOTALS) {
            if (total % segments == 0 && samplesOf(model, segments).contains(total / segments)) samples.add(total / segments);
        }
        return samples;
    }

    /**
     * The time the bytes of a digitizer's whole call would take at the machine's speeds of the same run: the
     * zeroing of new double[n] and the conversion's output (8 bytes a sample each) at the plain write's speed,
     * and the driver's fill of the raw values and the conversion's reading of them at the copy's speed; ns
     * per sample.
     */
    private Double bandwidthFloor(String model, String variant, int segments, int samples) {
        Double write = perSampleOf(model, variant, segments, "write", samples);  // 8 bytes written a sample
        Double copy = perSampleOf(model, variant, segments, "copy", samples);    // 8 bytes read and 8 written
        if (write == null || copy == null) return null;
        return 2 * write + 2 * copy * rawBytes(model) / 8.0;
    }

    private void writeGoals(PrintWriter out) {
        out.println();
        out.println("## The goals, from this run");
        out.println();
        out.printf(Locale.ROOT, "The whole call at most %.1f × (new double[n] + arraycopy), the median of the ratios of"
                + " three runs of the shipped bridge, each in a JVM of its own, and faster than the Java alternative"
                + " (alternative ÷ bridge above 1, the median of the three). write and copy: the machine's plain write"
                + " (memset) and copy (memcpy) of the output's bytes in the same JVM, GB/s (a copy's bytes counted"
                + " once). bandwidth share: the time the call's bytes would take at those speeds (the zeroing of the"
                + " array and the conversion's output at the write's speed, the driver's fill of the raw values and"
                + " their reading at the copy's) ÷ the call's time; 1 would be the machine's limit. The 32-bit DLLs'"
                + " kernels under Wine (conversion_x86.txt) are the conversion alone, its share the output's bytes"
                + " at the write's speed measured beside the same read in one segment ÷ the kernel's time.%n%n", GOAL_RATIO);
        out.println("| model | build | segments | samples/segment | bridge ns/sample | new + arraycopy | bridge ÷"
                + " (new + arraycopy), runs | median | ≤ " + GOAL_RATIO + " | alternative ÷ bridge | faster than the"
                + " alternative | write GB/s | copy GB/s | bandwidth share |");
        out.println("|---|---|---:|---:|---:|---:|---|---:|---|---:|---|---:|---:|---:|");
        Map<Integer, Double> writeByTotal = new TreeMap<>();
        for (String model : DIGITIZERS) {
            for (int segments : ReadoutPerf.SEGMENTS) {
                for (int samples : goalSamples(model, segments)) {
                    List<Double> ratios = new ArrayList<>();
                    List<Double> versus = new ArrayList<>();
                    List<Double> bridges = new ArrayList<>();
                    List<Double> floors = new ArrayList<>();
                    for (String run : RUNS) {
                        Double bridge = perSampleOf(model, run, segments, "bridge", samples);
                        Double allocate = perSampleOf(model, run, segments, "new", samples);
                        Double copy = perSampleOf(model, run, segments, "arraycopy", samples);
                        Double alternative = perSampleOf(model, run, segments, "alternative", samples);
                        bridges.add(bridge);
                        floors.add(allocate == null || copy == null ? null : allocate + copy);
                        ratios.add(ratio(bridge, allocate == null || copy == null ? null : allocate + copy));
                        versus.add(ratio(alternative, bridge));
                    }
                    Double r = median(ratios);
                    Double v = median(versus);
                    Double write = perSampleOf(model, "critical", segments, "write", samples);
                    Double copy = perSampleOf(model, "critical", segments, "copy", samples);
                    if (write != null && segments == 1) writeByTotal.put(samples * segments, write);
                    Double bridge = perSampleOf(model, "critical", segments, "bridge", samples);
                    Double floor = bandwidthFloor(model, "critical", segments, samples);
                    StringBuilder runs = new StringBuilder();
                    for (Double ratio : ratios) runs.append(runs.length() == 0 ? "" : ", ").append(f(ratio, "%.3f"));
                    out.printf(Locale.ROOT, "| %s | JVM, x86-64 | %d | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |%n",
                            model, segments, samples, f(median(bridges), "%.3f"), f(median(floors), "%.3f"), runs,
                            f(r, "%.3f"), r == null ? "–" : r <= GOAL_RATIO ? "reached" : "not reached",
                            f(v, "%.2f"), v == null ? "–" : v > 1 ? "yes" : "no",
                            f(write == null ? null : 8 / write, "%.1f"), f(copy == null ? null : 8 / copy, "%.1f"),
                            f(ratio(floor, bridge), "%.2f"));
                }
            }
        }
        // The 32-bit DLLs' kernels: samples, stores, int16 plain, int16 SSE2, int8 plain, int8 SSE2, levels
        // plain, levels SSE2.
        for (String line : x86) {
            String[] f = line.split("\t");
            if (f.length != 8 || !f[0].matches("[0-9]+")) continue;
            int total = Integer.parseInt(f[0]);
            boolean goal = false;
            for (int t : GOAL_TOTALS) goal |= t == total;
            if (!goal) continue;
            Double write = writeByTotal.get(total);
            String[][] rows = {{"DP210", "8-bit", f[4], f[5]}, {"MSO7104", "levels", f[6], f[7]}};
            for (String[] row : rows) {
                for (int k = 2; k <= 3; k++) {
                    double ns = Double.parseDouble(row[k]);
                    out.printf(Locale.ROOT, "| %s | 32-bit DLL under Wine, %s kernel alone (%s stores) | 1 | %d | %.3f | – | – | – | – | – | – | %s | – | %s |%n",
                            row[0], k == 2 ? "plain loop (x87)" : "SSE2", f[1], total, ns,
                            f(write == null ? null : 8 / write, "%.1f"), f(write == null ? null : write / ns, "%.2f"));
                }
            }
        }
    }

    /** Where a large read's time goes: the parts of the bridge's call timed alone in the same rounds. */
    private void writeParts(PrintWriter out) {
        out.println();
        out.println("## The parts of a large read");
        out.println();
        out.println("ns per sample, the shipped bridge's first run. new = new double[n] in Java (the bridge's"
                + " NewDoubleArray zeroes the same); driver = the bridge built to write no values (its queries, its"
                + " driver read into its own raw buffer, kept by the DC440's bridge and fresh for each read by the"
                + " others, and its new array); driver fresh = the driver's read alone into a buffer allocated for"
                + " the read and freed after it, with the DC222's and DP210's request for huge pages, unhinted ="
                + " the same without it; kernel = the bridge's conversion alone, of the raw values of one read,"
                + " into a double[] that exists already, under one hold; parts = driver + kernel; the rest is what"
                + " the parts do not account for (the lends of the elements).");
        out.println();
        out.println("| model | segments | samples/segment | bridge | new | driver | driver fresh | unhinted | kernel"
                + " | parts | rest | write (memset) | copy (memcpy) |");
        out.println("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
        for (String model : DIGITIZERS) {
            for (int segments : ReadoutPerf.SEGMENTS) {
                for (int samples : samplesOf(model, segments)) {
                    Double kernel = perSample(model, "kernel", segments, samples);
                    if (kernel == null) continue;
                    Double bridge = perSample(model, "bridge", segments, samples);
                    Double allocate = perSample(model, "new", segments, samples);
                    Double driver = perSample(model, "driver", segments, samples);
                    Double fresh = perSample(model, "driver_fresh", segments, samples);
                    Double parts = driver == null ? null : driver + kernel;
                    out.printf(Locale.ROOT, "| %s | %d | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |%n",
                            model, segments, samples, f(bridge, "%.3f"), f(allocate, "%.3f"), f(driver, "%.3f"),
                            f(fresh, "%.3f"), f(perSample(model, "driver_fresh_unhinted", segments, samples), "%.3f"),
                            f(kernel, "%.3f"), f(parts, "%.3f"),
                            f(bridge == null || parts == null ? null : bridge - parts, "%+.3f"),
                            f(perSample(model, "write", segments, samples), "%.3f"),
                            f(perSample(model, "copy", segments, samples), "%.3f"));
                }
            }
        }
    }

    /** The shipped bridge under -Xcheck:jni against the same bridge without, each in a JVM of its own. */
    private void writeChecked(PrintWriter out) {
        out.println();
        out.println("## Under -Xcheck:jni");
        out.println();
        out.printf(Locale.ROOT, "The shipped bridge in a JVM under -Xcheck:jni (its checked JNI lends a copy of the"
                + " whole array at every GetPrimitiveArrayCritical; the bridge then writes through"
                + " SetDoubleArrayRegion), against the median of its three runs without; whole call, ns per sample;"
                + " goal: at most %.0f times.%n%n", GOAL_CHECKED);
        out.println("| model | segments | samples/segment | without | under -Xcheck:jni | ratio | ≤ " + (int) GOAL_CHECKED + " |");
        out.println("|---|---:|---:|---:|---:|---:|---|");
        for (String model : DIGITIZERS) {
            for (int segments : ReadoutPerf.SEGMENTS) {
                TreeMap<Integer, Double> checked = series.get(key(model, "checked", segments, "bridge"));
                if (checked == null) continue;
                for (int samples : checked.keySet()) {
                    List<Double> without = new ArrayList<>();
                    for (String run : RUNS) without.add(perSampleOf(model, run, segments, "bridge", samples));
                    Double plain = median(without);
                    Double under = perSampleOf(model, "checked", segments, "bridge", samples);
                    Double r = ratio(under, plain);
                    out.printf(Locale.ROOT, "| %s | %d | %d | %s | %s | %s | %s |%n", model, segments, samples,
                            f(plain, "%.3f"), f(under, "%.3f"), f(r, "%.2f"),
                            r == null ? "–" : r <= GOAL_CHECKED ? "reached" : "not reached");
                }
            }
        }
    }

    /** The holds of the elements and another thread's allocations while large reads run (HoldPerf). */
    private void writeHolds(PrintWriter out) {
        if (holds.size() < 2) return;
        out.println();
        out.println("## Holds of the elements, and another thread's allocations while large reads run");
        out.println();
        out.println("One thread reads back to back, another allocates 64 KiB blocks at 4 GiB/s and times each"
                + " allocation; build none = the allocating thread alone; whole = one hold per read; bridge = the"
                + " bridge as shipped. A hold runs from the return of GetPrimitiveArrayCritical to the call of"
                + " ReleasePrimitiveArrayCritical; the wait inside the Get and the time inside the Release (where a"
                + " delayed collection may run) are shown apart, and so is the most time on the processor of any"
                + " hold: a hold much longer than that was a thread waiting for a processor. Stalls and GCLocker"
                + " collections counted in the JVM's own gc log.");
        out.println();
        out.println("| collector | model | samples | build | reads | ms per read | holds | mean hold µs | longest hold µs"
                + " | most µs on the processor"
                + " | holds ≥ 100 µs | holds ≥ 1 ms | longest wait in a Get µs | longest Release µs"
                + " | allocation median µs | 99.9th µs | max µs | collections"
                + " | threads stalled | GCLocker collections | GC Locker stalls | longest stall ms |");
        out.println("|---|---|---:|---" + "|---:".repeat(18) + "|");
        for (String line : holds.subList(1, holds.size())) {
            String[] f = line.split("\t");
            StringBuilder row = new StringBuilder("|");
            // The columns of holds.tsv in the table's order; the allocation count stays out.
            for (int i : new int[] {0, 1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18}) {
                row.append(' ').append(f[i]).append(" |");
            }
            for (int i = 19; i < 23; i++) row.append(' ').append(i < f.length ? f[i] : "–").append(" |");
            out.println(row);
        }
    }

    private void writeScopes(PrintWriter out) {
        out.println();
        out.println("## Oscilloscopes, one record per call");
        out.println();
        out.println("driver = the bridge's own call without the array's values (its VISA dialogue: commands,"
                + " preamble, block, and its new array); alternative = the same call with the block's levels and the"
                + " preamble's scale handed to Java, the levels converted in a Java loop (MSO7104 only); net = each"
                + " call minus the driver's in the round next to it.");
        out.println();
        out.println("| model | points | bridge µs/call | bridge ns/sample | driver µs/call | alternative µs/call"
                + " | bridge net µs | alternative net µs | arraycopy ns/sample | new double[] ns/sample"
                + " | bridge ÷ alternative | elements ÷ bridge | region ÷ bridge |");
        out.println("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
        for (String model : SCOPES) {
            TreeSet<Integer> points = samplesOf(model, 1);
            if (points.isEmpty()) continue;
            int n = points.first();
            Double bridge = perCall(model, "critical", 1, "bridge", n);
            Double alternative = perCall(model, "critical", 1, "alternative", n);
            out.printf("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |%n", model, n,
                    f(micro(bridge), "%.1f"), f(perSample(model, "bridge", 1, n), "%.3f"),
                    f(micro(perCall(model, "critical", 1, "driver", n)), "%.1f"), f(micro(alternative), "%.1f"),
                    f(micro(perCall(model, "critical", 1, "bridge_own", n)), "%.2f"),
                    f(micro(perCall(model, "critical", 1, "alternative_own", n)), "%.2f"),
                    f(perSample(model, "arraycopy", 1, n), "%.3f"), f(perSample(model, "new", 1, n), "%.3f"),
                    f(ratio(bridge, alternative), "%.3f"),
                    f(ratio(perCall(model, "elements", 1, "bridge", n), bridge), "%.2f"),
                    f(ratio(perCall(model, "region", 1, "bridge", n), bridge), "%.2f"));
        }
    }

    static Double micro(Double nanos) {
        return nanos == null ? null : nanos / 1e3;
    }

    /** Least squares of time per call against samples × segments, over every size measured. */
    private void writeFits(PrintWriter out) {
        out.println();
        out.println("## Linear fit: time per call = intercept + slope × (samples × segments)");
        out.println();
        out.println("Least squares of the relative deviation (each point weighted by 1 / time²), so that the small"
                + " reads count as much as the large ones.");
        out.println();
        out.printf(Locale.ROOT, "A point whose time lies more than %.0f %% from the line is listed as a step.%n%n",
                STEP * 100);
        out.println("| model | segments | series | slope (ns/sample) | intercept (µs) | largest deviation | steps |");
        out.println("|---|---:|---|---:|---:|---:|---|");
        for (String model : DIGITIZERS) {
            for (int segments : ReadoutPerf.SEGMENTS) {
                for (String name : new String[] {"bridge", "whole", "elements", "region", "alternative", "driver", "arraycopy"}) {
                    List<double[]> points = new ArrayList<>();
                    for (int samples : samplesOf(model, segments)) {
                        Double perSample = perSample(model, name, segments, samples);
                        double n = (double) samples * segments;
                        if (perSample != null) points.add(new double[] {n, perSample * n});
                    }
                    if (points.size() < 3) continue;
                    double[] fit = leastSquares(points);
                    double worst = 0;
                    List<String> steps = new ArrayList<>();
                    for (double[] p : points) {
                        double predicted = fit[0] + fit[1] * p[0];
                        double deviation = (p[1] - predicted) / predicted;
                        if (Math.abs(deviation) > Math.abs(worst)) worst = deviation;
                        if (Math.abs(deviation) > STEP) {
                            steps.add(String.format(Locale.ROOT, "%.0f: %+.0f %%", p[0] / segments, deviation * 100));
                        }
                    }
                    out.printf(Locale.ROOT, "| %s | %d | %s | %.3f | %.1f | %+.1f %% | %s |%n", model, segments, name,
                            fit[1], fit[0] / 1e3, worst * 100, steps.isEmpty() ? "none" : String.join(", ", steps));
                }
            }
        }
    }

    /** Weighted least squares of y = a + b·x with weights 1 / y²; returns {a, b}. */
    static double[] leastSquares(List<double[]> points) {
        double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (double[] p : points) {
            double w = 1 / (p[1] * p[1]);
            sw += w;
            sx += w * p[0];
            sy += w * p[1];
            sxx += w * p[0] * p[0];
            sxy += w * p[0] * p[1];
        }
        double slope = (sw * sxy - sx * sy) / (sw * sxx - sx * sx);
        return new double[] {(sy - slope * sx) / sw, slope};
    }

    /** For each build of the bridge: how much faster than the Java alternative, at its worst and best size. */
    private void writeVersusAlternative(PrintWriter out) {
        out.println();
        out.println("## Each build of the bridge against the Java alternative (alternative ÷ build; above 1: the"
                + " bridge is faster)");
        out.println();
        out.println("| model | segments | build | measure | lowest | at samples | highest | faster at every size |");
        out.println("|---|---:|---|---|---:|---:|---:|---|");
        for (String model : MODELS_WITH_ALTERNATIVE) {
            for (int segments : ReadoutPerf.SEGMENTS) {
                for (String variant : VARIANTS) {
                    for (String suffix : new String[] {""}) {
                        String name = (variant.equals("critical") ? "bridge" : variant) + suffix;
                        double lowest = Double.MAX_VALUE;
                        double highest = -Double.MAX_VALUE;
                        int at = 0;
                        for (int samples : samplesOf(model, segments)) {
                            Double r = ratio(perSample(model, "alternative" + suffix, segments, samples),
                                    perSample(model, name, segments, samples));
                            if (r == null) continue;
                            if (r < lowest) {
                                lowest = r;
                                at = samples;
                            }
                            highest = Math.max(highest, r);
                        }
                        if (at == 0) continue;
                        out.printf(Locale.ROOT, "| %s | %d | %s | %s | %.2f | %d | %.2f | %s |%n", model, segments,
                                variant, suffix.isEmpty() ? "whole call" : "net of the driver", lowest, at, highest,
                                lowest > 1 ? "yes" : "no");
                    }
                }
            }
        }
    }

    private void plot(Path file) throws IOException {
        int panelWidth = 640;
        int panelHeight = 440;
        BufferedImage image = new BufferedImage(panelWidth * 2, panelHeight * DIGITIZERS.length, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, image.getWidth(), image.getHeight());
        g.setFont(new Font(Font.SANS_SERIF, Font.PLAIN, 12));
        String[] whole = {"bridge", "whole", "elements", "region", "alternative", "driver"};
        String[] net = {"bridge_own", "whole_own", "elements_own", "region_own", "alternative_own", "arraycopy", "new"};
        for (int m = 0; m < DIGITIZERS.length; m++) {
            panel(g, 0, m * panelHeight, panelWidth, panelHeight, DIGITIZERS[m], whole, "whole call");
            panel(g, panelWidth, m * panelHeight, panelWidth, panelHeight, DIGITIZERS[m], net, "net of the driver's share");
        }
        g.dispose();
        ImageIO.write(image, "png", file.toFile());
    }

    static Color color(String name) {
        return switch (name.replace("_own", "")) {
            case "bridge" -> Color.BLACK;
            case "elements" -> new Color(0xC0, 0x20, 0x20);
            case "region" -> new Color(0xE0, 0x90, 0x00);
            case "whole" -> new Color(0x00, 0xA0, 0xA0);
            case "alternative" -> new Color(0x20, 0x50, 0xC0);
            case "driver" -> Color.GRAY;
            case "arraycopy" -> new Color(0x20, 0x90, 0x40);
            default -> new Color(0x90, 0x40, 0xB0);
        };
    }

    /** ns per sample against log10(samples × segments), 1 segment solid and 100 segments dashed. */
    private void panel(Graphics2D g, int x0, int y0, int width, int height, String model, String[] names, String title) {
        double yMax = 0;
        for (int segments : ReadoutPerf.SEGMENTS) {
            for (String name : names) {
                for (int samples : samplesOf(model, segments)) {
                    Double v = perSample(model, name, segments, samples);
                    if (v != null) yMax = Math.max(yMax, v);
                }
            }
        }
        yMax = niceCeiling(Math.max(yMax, 1e-3));
        double xMin = 3;
        double xMax = 7;
        int left = x0 + 60;
        int right = x0 + width - 20;
        int top = y0 + 40;
        int bottom = y0 + height - 100;
        g.setStroke(new BasicStroke(1f));
        g.setColor(Color.BLACK);
        g.drawString(model + ", " + title + ": ns per sample against samples × segments", left, y0 + 24);
        for (int k = 0; k <= 5; k++) {
            int y = bottom - (bottom - top) * k / 5;
            g.setColor(new Color(0xE4, 0xE4, 0xE4));
            g.drawLine(left, y, right, y);
            g.setColor(Color.BLACK);
            g.drawString(String.format(Locale.ROOT, yMax >= 10 ? "%.0f" : "%.1f", yMax * k / 5), left - 36, y + 4);
        }
        for (int e = 3; e <= 7; e++) {
            int x = left + (int) ((e - xMin) / (xMax - xMin) * (right - left));
            g.setColor(new Color(0xE4, 0xE4, 0xE4));
            g.drawLine(x, top, x, bottom);
            g.setColor(Color.BLACK);
            g.drawString("1e" + e, x - 10, bottom + 16);
        }
        g.drawRect(left, top, right - left, bottom - top);
        for (int s = 0; s < ReadoutPerf.SEGMENTS.length; s++) {
            int segments = ReadoutPerf.SEGMENTS[s];
            float[] dash = s == 0 ? null : new float[] {7f, 5f};
            g.setStroke(new BasicStroke(2f, BasicStroke.CAP_BUTT, BasicStroke.JOIN_ROUND, 1f, dash, 0f));
            for (String name : names) {
                g.setColor(color(name));
                int px = -1;
                int py = -1;
                for (int samples : samplesOf(model, segments)) {
                    Double v = perSample(model, name, segments, samples);
                    if (v == null) continue;
                    double lx = Math.log10((double) samples * segments);
                    int x = left + (int) ((lx - xMin) / (xMax - xMin) * (right - left));
                    int y = bottom - (int) (Math.max(0, Math.min(v, yMax)) / yMax * (bottom - top));
                    if (px >= 0) g.drawLine(px, py, x, y);
                    g.fillOval(x - 2, y - 2, 5, 5);
                    px = x;
                    py = y;
                }
            }
        }
        g.setStroke(new BasicStroke(2f));
        for (int i = 0; i < names.length; i++) {
            int x = left + (i % 3) * 180;
            int y = bottom + 40 + (i / 3) * 20;
            g.setColor(color(names[i]));
            g.drawLine(x, y - 4, x + 24, y - 4);
            g.setColor(Color.BLACK);
            g.drawString(names[i].replace("_own", ""), x + 30, y);
        }
        g.drawString("solid: 1 segment, dashed: 100 segments", left, bottom + 85);
    }

    static double niceCeiling(double v) {
        double step = Math.pow(10, Math.floor(Math.log10(v)));
        for (double m : new double[] {1, 2, 2.5, 5, 10}) {
            if (m * step >= v) return m * step;
        }
        return 10 * step;
    }
}
