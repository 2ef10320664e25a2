package bridgedemo;

import java.io.PrintStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * The demo's results, one row per channel: passed from each instrument's JVM as a tab-separated RESULT line,
 * printed as one table under a heading that says the values come from simulated instruments.
 */
final class Table {
    static final String HEADING = "Waveforms from SIMULATED instruments (simulated drivers, no hardware):";
    static final String[] HEADER = {"model", "description", "ch", "record", "interval", "min (V)", "max (V)",
        "mean (V)", "rms (V)", "std dev (V)", "p-p (V)", "read (ms)"};
    /** What the columns hold, printed once under the table. */
    static final String COLUMNS = "record: samples a segment x segments (digitizers) or points (oscilloscopes); "
            + "interval: time between samples; min to p-p: over the whole record, every segment; "
            + "read (ms): the time the bridge took to return the waveform.";

    static final class Row {
        final String[] cells;
        final String plot;

        Row(String model, String description, int channel, String record, double interval, Statistics s,
                double millis, String plot) {
            this(new String[] {model, description, Integer.toString(channel), record, interval(interval),
                volts(s.min), volts(s.max), volts(s.mean), volts(s.rms), volts(s.deviation), volts(s.peakToPeak()),
                String.format(Locale.ROOT, "%.2f", millis)}, plot);
        }

        private Row(String[] cells, String plot) {
            this.cells = cells;
            this.plot = plot;
        }

        String line() {
            return "RESULT\t" + String.join("\t", cells) + "\t" + plot;
        }

        /** The row of a RESULT line, or null for any other line. */
        static Row parse(String line) {
            String[] f = line.split("\t", -1);
            if (f.length != HEADER.length + 2 || !f[0].equals("RESULT")) return null;
            return new Row(Arrays.copyOfRange(f, 1, HEADER.length + 1), f[HEADER.length + 1]);
        }
    }

    /** Four decimals, with no "-0.0000" for a value that rounds to zero. */
    static String volts(double value) {
        String text = String.format(Locale.ROOT, "%.4f", value);
        return text.equals("-0.0000") ? "0.0000" : text;
    }

    /** A sampling interval in the engineering unit that gives it an integer part of 1 to 999. */
    static String interval(double seconds) {
        TimeAxis unit = TimeAxis.forSpan(seconds, seconds);
        return String.format(Locale.ROOT, "%.4g", seconds * unit.perSecond).replaceAll("\\.?0+$", "") + " " + unit.unit;
    }

    private final List<Row> rows = new ArrayList<>();

    void add(Row row) {
        rows.add(row);
    }

    boolean isEmpty() {
        return rows.isEmpty();
    }

    List<String> plots() {
        List<String> plots = new ArrayList<>();
        for (Row r : rows) if (!plots.contains(r.plot)) plots.add(r.plot);
        return plots;
    }

    void print(PrintStream out) {
        int[] widths = new int[HEADER.length];
        for (int i = 0; i < HEADER.length; i++) widths[i] = HEADER[i].length();
        for (Row row : rows) for (int i = 0; i < row.cells.length; i++) widths[i] = Math.max(widths[i], row.cells[i].length());
        out.println();
        out.println(HEADING);
        printRow(out, HEADER, widths);
        StringBuilder rule = new StringBuilder();
        for (int w : widths) rule.append(repeat('-', w)).append("  ");
        out.println(rule.toString().trim());
        for (Row row : rows) printRow(out, row.cells, widths);
        out.println(COLUMNS);
        out.println();
        for (String plot : plots()) {
            out.println("plot: " + plot);
            out.println("plot: " + svg(plot));
        }
    }

    /** The SVG drawing written beside a PNG plot. */
    static String svg(String png) {
        return png.replaceAll("[.]png$", ".svg");
    }

    private static void printRow(PrintStream out, String[] cells, int[] widths) {
        StringBuilder line = new StringBuilder();
        for (int i = 0; i < cells.length; i++) {
            boolean numeric = i >= 2;
            String pad = repeat(' ', widths[i] - cells[i].length());
            line.append(numeric ? pad + cells[i] : cells[i] + pad).append("  ");
        }
        out.println(line.toString().replaceAll("\\s+$", ""));
    }

    private static String repeat(char c, int n) {
        char[] chars = new char[Math.max(0, n)];
        Arrays.fill(chars, c);
        return new String(chars);
    }
}
