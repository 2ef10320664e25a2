package bridgedemo;

import java.text.DecimalFormat;
import java.text.DecimalFormatSymbols;
import java.text.FieldPosition;
import java.util.Locale;
import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.axis.NumberTickUnit;

/**
 * A time axis in the engineering unit that suits a span of times (s, ms, µs or ns), and the round ticks that every
 * axis of the demo's plots takes: 1, 2, 2.5 or 5 times a power of ten, with a labelled tick at both ends.
 */
final class TimeAxis {
    static final String[] UNITS = {"s", "ms", "\u00b5s", "ns"};
    /** At most this many labelled ticks on an axis; the steps of 1, 2, 2.5 and 5 then leave at least five. */
    static final int MAX_LABELS = 8;

    /** The chosen unit and the factor that turns seconds into it. */
    final String unit;
    final double perSecond;

    private TimeAxis(String unit, double perSecond) {
        this.unit = unit;
        this.perSecond = perSecond;
    }

    /**
     * The largest unit in which the larger magnitude of first and last (in seconds) is at least 1, so that the
     * tick labels carry few digits; ns below that.
     */
    static TimeAxis forSpan(double first, double last) {
        double magnitude = Math.max(Math.abs(first), Math.abs(last));
        double perSecond = 1;
        for (int i = 0; i < UNITS.length; i++, perSecond *= 1000) {
            if (magnitude * perSecond >= 1 || i == UNITS.length - 1) return new TimeAxis(UNITS[i], perSecond);
        }
        throw new AssertionError();
    }

    double[] scale(double[] seconds) {
        double[] scaled = new double[seconds.length];
        for (int i = 0; i < seconds.length; i++) scaled[i] = seconds[i] * perSecond;
        return scaled;
    }

    /** The label of an axis whose time 0 is at zero ("the first sample", "the trigger"). */
    String label(String zero) {
        return "time from " + zero + " (" + unit + ")";
    }

    /** The axis over first to last (in seconds), widened to round ticks at both ends. */
    NumberAxis axis(double first, double last, String zero) {
        return roundAxis(label(zero), first * perSecond, last * perSecond);
    }

    /** An axis over lowest to highest, widened to the round ticks of roundRange; a flat range is widened by 1. */
    static NumberAxis roundAxis(String label, double lowest, double highest) {
        double[] range = roundRange(lowest, highest);
        NumberAxis axis = new NumberAxis(label);
        // A hair wider than the end ticks, so that rounding in the axis's own tick arithmetic keeps both.
        double hair = range[2] * 1e-9;
        axis.setRange(range[0] - hair, range[1] + hair);
        axis.setTickUnit(new NumberTickUnit(range[2], format(range[2])));
        return axis;
    }

    /**
     * {lower, upper, step}: the smallest step of 1, 2, 2.5 or 5 times a power of ten that spans lowest to highest
     * with at most MAX_LABELS ticks, both ends on a tick.
     */
    static double[] roundRange(double lowest, double highest) {
        if (!(highest > lowest)) {
            lowest -= 1;
            highest += 1;
        }
        double decade = Math.pow(10, Math.floor(Math.log10((highest - lowest) / MAX_LABELS)) - 1);
        for (int guard = 0; guard < 40; guard++, decade *= 10) {
            for (double m : new double[] {1, 2, 2.5, 5}) {
                double step = m * decade;
                long first = (long) Math.floor(lowest / step + 1e-9);
                long last = (long) Math.ceil(highest / step - 1e-9);
                if (last - first + 1 <= MAX_LABELS) return new double[] {first * step, last * step, step};
            }
        }
        throw new AssertionError("no round step for " + lowest + " to " + highest);
    }

    /** Tick labels with the decimals that the step needs and no more, the same in every locale. */
    static DecimalFormat format(double step) {
        int decimals = 0;
        while (decimals < 12 && Math.abs(step * Math.pow(10, decimals) - Math.rint(step * Math.pow(10, decimals))) > 1e-6) {
            decimals++;
        }
        StringBuilder pattern = new StringBuilder("0");
        if (decimals > 0) pattern.append('.');
        for (int i = 0; i < decimals; i++) pattern.append('0');
        return new TickFormat(pattern.toString(), step);
    }

    /** A tick a rounding error away from 0 is labelled 0, not "-0". */
    static final class TickFormat extends DecimalFormat {
        private static final long serialVersionUID = 1L;
        private final double zero;

        TickFormat(String pattern, double step) {
            super(pattern, DecimalFormatSymbols.getInstance(Locale.ROOT));
            setNegativePrefix("\u2212");
            zero = step * 1e-6;
        }

        @Override
        public StringBuffer format(double value, StringBuffer to, FieldPosition position) {
            return super.format(Math.abs(value) < zero ? 0.0 : value, to, position);
        }
    }
}
