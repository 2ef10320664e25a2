package bridgedemo;

import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.axis.NumberTickUnit;
import org.jfree.chart.axis.TickUnits;

/**
 * A time axis in the engineering unit that suits a span of times (s, ms, µs or ns), with ticks at round values
 * of that unit: 1, 2 or 5 times a power of ten.
 */
final class TimeAxis {
    static final String[] UNITS = {"s", "ms", "\u00b5s", "ns"};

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

    /** The axis over first to last (in seconds), about eight round ticks across it. */
    NumberAxis axis(double first, double last) {
        NumberAxis axis = new NumberAxis("time (" + unit + ")");
        double lower = first * perSecond;
        double upper = last * perSecond;
        if (!(upper > lower)) upper = lower + 1;
        axis.setRange(lower, upper);
        axis.setTickUnit(new NumberTickUnit(roundStep((upper - lower) / 8)));
        return axis;
    }

    /** The smallest of 1, 2 and 5 times a power of ten that is at least step. */
    static double roundStep(double step) {
        double decade = Math.pow(10, Math.floor(Math.log10(step)));
        for (int m : new int[] {1, 2, 5}) if (m * decade >= step * (1 - 1e-9)) return m * decade;
        return 10 * decade;
    }

    /** Tick spacings of 1, 2 and 5 times every power of ten a plot can need. */
    static TickUnits roundTickUnits() {
        TickUnits units = new TickUnits();
        for (int exponent = -6; exponent <= 9; exponent++) {
            double decade = Math.pow(10, exponent);
            for (int step : new int[] {1, 2, 5}) units.add(new NumberTickUnit(step * decade));
        }
        return units;
    }
}
