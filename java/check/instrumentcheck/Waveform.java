package instrumentcheck;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * What a scientist checks of one channel's waveform: its length, that every value is a finite number within the
 * range that the setting allows, and that not every value is the same; with its statistics for the report.
 */
final class Waveform {
    /** The codes of the oscilloscopes' 8-bit transfers: every value of one record lies within 256 of them. */
    static final int SCOPE_CODES = 256;
    /** A digitizer's value this close to an end of its full scale, as a part of the full scale, is at that end. */
    static final double END_OF_SCALE = 1.0 / 128;
    /** The part of a waveform at the ends of the range from which the check tells that the input clips. */
    static final double CLIPPING_PART = 0.01;

    final int length;
    final double min;
    final double max;
    final double mean;
    final double rms;
    final double deviation;
    /** Values that are NaN or infinite, and the index of the first. */
    final int nonFinite;
    final int firstNonFinite;

    private Waveform(int length, double min, double max, double mean, double rms, double deviation, int nonFinite,
            int firstNonFinite) {
        this.length = length;
        this.min = min;
        this.max = max;
        this.mean = mean;
        this.rms = rms;
        this.deviation = deviation;
        this.nonFinite = nonFinite;
        this.firstNonFinite = firstNonFinite;
    }

    /** The statistics of the finite values; NaN where there are none. */
    static Waveform of(double[] values) {
        double min = Double.POSITIVE_INFINITY;
        double max = Double.NEGATIVE_INFINITY;
        double sum = 0;
        double squares = 0;
        int finite = 0;
        int nonFinite = 0;
        int first = -1;
        for (int i = 0; i < values.length; i++) {
            double v = values[i];
            if (Double.isNaN(v) || Double.isInfinite(v)) {
                if (nonFinite++ == 0) first = i;
                continue;
            }
            finite++;
            min = Math.min(min, v);
            max = Math.max(max, v);
            sum += v;
            squares += v * v;
        }
        if (finite == 0) {
            return new Waveform(values.length, Double.NaN, Double.NaN, Double.NaN, Double.NaN, Double.NaN, nonFinite, first);
        }
        double mean = sum / finite;
        // Around the mean, in a second pass: the difference of two large sums would lose a small spread.
        double spread = 0;
        for (double v : values) if (!Double.isNaN(v) && !Double.isInfinite(v)) spread += (v - mean) * (v - mean);
        return new Waveform(values.length, min, max, mean, Math.sqrt(squares / finite), Math.sqrt(spread / finite),
                nonFinite, first);
    }

    /** What the checks found: failures, which fail the bridge, and notes, which a PASS carries. */
    static final class Findings {
        final List<String> failures = new ArrayList<>();
        final List<String> notes = new ArrayList<>();
    }

    /** The checks that every waveform gets, whatever the instrument. */
    private static void common(Findings f, Waveform w, int expected) {
        if (w.length != expected) f.failures.add(w.length + " values, where " + expected + " were asked for");
        if (w.nonFinite > 0) {
            f.failures.add(w.nonFinite + " values that are no finite number (the first at index " + w.firstNonFinite + ")");
        }
        if (w.length > 0 && w.nonFinite < w.length && w.min == w.max) {
            f.failures.add("every value is " + Text.volts(w.min) + ": no signal reaches the input, or the input is stuck");
        }
    }

    /**
     * A digitizer's waveform, read at the given full scale and offset: the values are input volts, so they lie in
     * the full scale around minus the offset (docs/natives.md). An input beyond the full scale reads as its ends:
     * that is the digitizer working, told on a note, not a failure.
     */
    static Findings digitizer(double[] values, int expected, double fullScale, double offset) {
        Findings f = new Findings();
        Waveform w = of(values);
        common(f, w, expected);
        double low = -offset - fullScale / 2;
        double high = -offset + fullScale / 2;
        double slack = fullScale * 1e-9;
        int outside = 0;
        int atEnds = 0;
        double worst = 0;
        for (double v : values) {
            if (Double.isNaN(v) || Double.isInfinite(v)) continue;
            if (v < low - slack || v > high + slack) {
                outside++;
                if (Math.abs(v) > Math.abs(worst)) worst = v;
            }
            if (v >= high - fullScale * END_OF_SCALE || v <= low + fullScale * END_OF_SCALE) atEnds++;
        }
        String range = Text.volts(low) + " to " + Text.volts(high);
        if (outside > 0) {
            f.failures.add(outside + " values outside the " + range + " that a full scale of " + Text.volts(fullScale)
                    + " allows (one at " + Text.volts(worst) + ")");
        } else if (values.length > 0 && atEnds >= Math.max(2, values.length * CLIPPING_PART)) {
            f.notes.add(String.format(java.util.Locale.ROOT, "%.0f%%", 100.0 * atEnds / values.length)
                    + " of its values at the ends of the " + range + " full scale: the input goes beyond it (clipping)");
        }
        return f;
    }

    /**
     * An oscilloscope's waveform: its values are 8-bit codes at the vertical setting the instrument has (its scale
     * over the divisions of its screen), so one record spans at most 256 steps of one code's volts, which the values
     * themselves show as their smallest difference. A record that uses the whole code range reaches the ends of the
     * screen: told on a note, as a clipping input.
     */
    static Findings oscilloscope(double[] values, int expected) {
        Findings f = new Findings();
        Waveform w = of(values);
        common(f, w, expected);
        double step = codeStep(values);
        if (step > 0) {
            double codes = (w.max - w.min) / step;
            if (codes > SCOPE_CODES - 0.5) {
                f.failures.add(String.format(java.util.Locale.ROOT, "values from %s to %s, %.0f steps of %s",
                        Text.volts(w.min), Text.volts(w.max), codes, Text.volts(step))
                        + ": more than the " + SCOPE_CODES + " codes of the instrument's vertical range at its setting");
            } else if (codes >= SCOPE_CODES - 2.5) {
                f.notes.add("its values span the whole code range (" + Text.volts(w.min) + " to " + Text.volts(w.max)
                        + "): the input reaches the ends of the screen (clipping)");
            }
        }
        return f;
    }

    /** The volts of one code: the smallest difference between two of the finite values; 0 with fewer than two. */
    static double codeStep(double[] values) {
        double[] sorted = Arrays.stream(values).filter(v -> !Double.isNaN(v) && !Double.isInfinite(v)).sorted().toArray();
        if (sorted.length < 2) return 0;
        // Values computed as (code - offset) x step differ from the grid in their last bits.
        double same = 1e-9 * Math.max(Math.abs(sorted[0]), Math.abs(sorted[sorted.length - 1]));
        double step = 0;
        for (int i = 1; i < sorted.length; i++) {
            double d = sorted[i] - sorted[i - 1];
            if (d > same && (step == 0 || d < step)) step = d;
        }
        return step;
    }
}
