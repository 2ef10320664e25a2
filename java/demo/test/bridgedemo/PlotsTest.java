package bridgedemo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Graphics2D;
import java.awt.geom.Rectangle2D;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import org.jfree.chart.JFreeChart;
import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.plot.XYPlot;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class PlotsTest {
    @ParameterizedTest(name = "{0} s to {1} s in {2}")
    @CsvSource({
        "0, 499e-9, ns",            // a digitizer record of 500 samples at 1 ns
        "0, 0.9e-6, ns",            // below one microsecond: still nanoseconds
        "0, 1e-6, \u00b5s",
        "-2.5e-3, 2.498e-3, ms",    // a TDS2012 record centred on its trigger
        "-5e-4, 4.99e-4, \u00b5s",
        "0, 3.0, s",
        "0, 0, ns",
    })
    void timeUnitSuitsTheSpan(double first, double last, String unit) {
        assertEquals(unit, TimeAxis.forSpan(first, last).unit);
    }

    /** The chart as drawn: the time axis in the record's unit, its ticks 1, 2 or 5 times a power of ten. */
    @ParameterizedTest(name = "{2} points of {1} s from {0} s: ticks in {3}")
    @CsvSource({
        "0, 1e-9, 500, ns",
        "-2.5e-3, 2e-6, 2500, ms",
        "-5e-4, 1e-6, 1000, \u00b5s",
        "0, 4e-9, 37, ns",
    })
    void timeTicksAreRoundInEngineeringUnits(double origin, double increment, int points, String unit) {
        double[] seconds = new TimeBase(origin, increment).seconds(points);
        double[] volts = new double[points];
        for (int i = 0; i < points; i++) volts[i] = Math.sin(i * 0.1);
        JFreeChart chart = new Chart("test").add(new Chart.Trace("channel 1", seconds, volts)).build();
        BufferedImage image = new BufferedImage(Chart.WIDTH, Chart.HEIGHT, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        chart.draw(g, new Rectangle2D.Double(0, 0, Chart.WIDTH, Chart.HEIGHT));
        g.dispose();

        NumberAxis time = (NumberAxis) ((XYPlot) chart.getPlot()).getDomainAxis();
        assertEquals("time (" + unit + ")", time.getLabel());
        double perSecond = TimeAxis.forSpan(seconds[0], seconds[points - 1]).perSecond;
        assertEquals(seconds[0] * perSecond, time.getLowerBound(), 1e-9);
        assertEquals(seconds[points - 1] * perSecond, time.getUpperBound(), 1e-9);
        double tick = time.getTickUnit().getSize();
        double mantissa = tick / Math.pow(10, Math.floor(Math.log10(tick) + 1e-9));
        assertTrue(Math.abs(mantissa - 1) < 1e-9 || Math.abs(mantissa - 2) < 1e-9 || Math.abs(mantissa - 5) < 1e-9,
                "tick spacing " + tick + " is not 1, 2 or 5 times a power of ten");
        double span = time.getUpperBound() - time.getLowerBound();
        assertTrue(span / tick >= 4 && span / tick <= 10, span / tick + " ticks");
    }

    @Test
    void statisticsOfAWaveform() {
        double[] sine = new double[1000];
        for (int i = 0; i < sine.length; i++) sine[i] = 0.4 * Math.sin(2 * Math.PI * i / 100);
        Statistics s = Statistics.of(sine);
        assertEquals(1000, s.count);
        assertEquals(0, s.mean, 1e-12);
        assertEquals(0.4 / Math.sqrt(2), s.rms, 1e-12);
        assertEquals(0.4 / Math.sqrt(2), s.deviation, 1e-12);
        assertEquals(0.8, s.peakToPeak(), 1e-3);

        // A small spread on a large level: the deviation is the spread's, not lost in the level.
        Statistics offset = Statistics.of(new double[] {1e8 + 1, 1e8 - 1, 1e8 + 1, 1e8 - 1});
        assertEquals(1e8, offset.mean, 0);
        assertEquals(1.0, offset.deviation, 1e-9);
        assertEquals(2.0, offset.peakToPeak(), 0);

        Statistics none = Statistics.of(new double[0]);
        assertTrue(Double.isNaN(none.mean) && Double.isNaN(none.rms) && Double.isNaN(none.min));
    }

    @ParameterizedTest(name = "{0} s is {1}")
    @CsvSource({"1e-9, 1 ns", "2e-6, 2 \u00b5s", "2.5e-7, 250 ns", "1e-3, 1 ms", "0.5, 500 ms"})
    void intervalsInEngineeringUnits(double seconds, String text) {
        assertEquals(text, Table.interval(seconds));
    }

    @Test
    void tableIsMarkedAsSimulatedAndKeepsEveryChannel() {
        Statistics s = Statistics.of(new double[] {-0.00001, 0.5, -0.5});
        Table.Row sent = new Table.Row("DC440", "DC440", 2, "500 x 4", 1e-9, s, 1.25, "out/DC440.png");
        Table.Row received = Table.Row.parse(sent.line());
        assertNotNull(received);
        assertEquals(sent.line(), received.line());
        assertNull(Table.Row.parse("WARNING: something else"));
        assertEquals("0.0000", Table.volts(-0.00001));

        Table table = new Table();
        table.add(received);
        table.add(Table.Row.parse(new Table.Row("DC440", "DC440", 1, "500 x 4", 1e-9, s, 1.0, "out/DC440.png").line()));
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        table.print(new PrintStream(bytes, true));
        String text = new String(bytes.toByteArray(), StandardCharsets.UTF_8);
        assertTrue(text.contains("SIMULATED instruments"), text);
        assertTrue(text.contains("std dev (V)") && text.contains("1 ns"), text);
        assertEquals(1, table.plots().size());
        assertEquals(2, text.split("\n(?=DC440 )").length - 1, text);
    }
}
