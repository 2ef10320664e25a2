package bridgedemo;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.geom.Rectangle2D;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;
import javax.xml.parsers.DocumentBuilderFactory;
import org.jfree.chart.JFreeChart;
import org.jfree.chart.LegendItem;
import org.jfree.chart.axis.AxisState;
import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.axis.NumberTick;
import org.jfree.chart.plot.CombinedDomainXYPlot;
import org.jfree.chart.plot.XYPlot;
import org.jfree.chart.renderer.xy.XYItemRenderer;
import org.jfree.data.xy.XYSeriesCollection;
import org.jfree.ui.RectangleEdge;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.w3c.dom.Document;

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

    static double[] sine(int points) {
        double[] volts = new double[points];
        for (int i = 0; i < points; i++) volts[i] = Math.sin(i * 0.1);
        return volts;
    }

    /** The chart drawn as the PNG is, so that its axes have laid out their ticks. */
    static JFreeChart drawn(Chart chart) {
        JFreeChart built = chart.build();
        BufferedImage image = new BufferedImage(Chart.WIDTH, chart.height(), BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        built.draw(g, new Rectangle2D.Double(0, 0, Chart.WIDTH, chart.height()));
        g.dispose();
        return built;
    }

    /** The labelled ticks that the axis draws along an edge of the plot's size. */
    static List<NumberTick> ticks(NumberAxis axis, RectangleEdge edge) {
        BufferedImage image = new BufferedImage(10, 10, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        List<NumberTick> ticks = new ArrayList<>();
        for (Object tick : axis.refreshTicks(g, new AxisState(), new Rectangle2D.Double(0, 0, 900, 400), edge)) {
            if (!((NumberTick) tick).getText().isEmpty()) ticks.add((NumberTick) tick);
        }
        g.dispose();
        return ticks;
    }

    /** 5 to 8 labels, the first and last at the axis's ends, every one a multiple of a 1-2-2.5-5 step. */
    static void assertRoundTicks(NumberAxis axis, RectangleEdge edge, double first, double last) {
        List<NumberTick> ticks = ticks(axis, edge);
        String texts = ticks.stream().map(NumberTick::getText).toList().toString();
        assertTrue(ticks.size() >= 5 && ticks.size() <= 8, axis.getLabel() + ": " + texts);
        double step = axis.getTickUnit().getSize();
        double mantissa = step / Math.pow(10, Math.floor(Math.log10(step) + 1e-9));
        assertTrue(List.of(1.0, 2.0, 2.5, 5.0).stream().anyMatch(m -> Math.abs(mantissa - m) < 1e-9),
                "tick spacing " + step + " is not 1, 2, 2.5 or 5 times a power of ten");
        double low = ticks.get(0).getValue();
        double high = ticks.get(ticks.size() - 1).getValue();
        assertEquals(axis.getLowerBound(), low, step * 1e-6, axis.getLabel() + ": no label at the lower end: " + texts);
        assertEquals(axis.getUpperBound(), high, step * 1e-6, axis.getLabel() + ": no label at the upper end: " + texts);
        assertTrue(low <= first + step * 1e-9 && high >= last - step * 1e-9, "the data run past the ticks: " + texts);
        for (NumberTick t : ticks) {
            assertEquals(0, Math.abs(t.getValue() / step - Math.rint(t.getValue() / step)), 1e-6, texts);
            assertEquals(TimeAxis.format(step).format(t.getValue()), t.getText());
        }
    }

    /**
     * The chart as drawn: the time axis in the record's unit with its time 0 named, the time and voltage ticks
     * round and labelled at both ends.
     */
    @ParameterizedTest(name = "{2} points of {1} s from {0} s: ticks in {3}")
    @CsvSource({
        "0, 1e-9, 500, ns, the first sample",
        "-2.5e-3, 2e-6, 2500, ms, the trigger",
        "-5e-4, 1e-6, 1000, \u00b5s, the trigger",
        "0, 4e-9, 37, ns, the first sample",
        "-1e-3, 2e-6, 1000, ms, the trigger",
        "0, 1e-9, 2, ns, the first sample",
    })
    void timeAndVoltageTicksAreRoundAndLabelledAtBothEnds(double origin, double increment, int points, String unit,
            String zero) {
        double[] seconds = new TimeBase(origin, increment).seconds(points);
        double[] volts = sine(points);
        JFreeChart chart = drawn(new Chart("test", zero).add(new Chart.Trace(1, 1, seconds, volts, null)));

        XYPlot plot = (XYPlot) chart.getPlot();
        NumberAxis time = (NumberAxis) plot.getDomainAxis();
        assertEquals("time from " + zero + " (" + unit + ")", time.getLabel());
        double perSecond = TimeAxis.forSpan(seconds[0], seconds[points - 1]).perSecond;
        assertRoundTicks(time, RectangleEdge.BOTTOM, seconds[0] * perSecond, seconds[points - 1] * perSecond);
        Statistics s = Statistics.of(volts);
        assertRoundTicks((NumberAxis) plot.getRangeAxis(), RectangleEdge.LEFT, s.min, s.max);
    }

    @ParameterizedTest(name = "{0} to {1}")
    @CsvSource({"-0.4016, 0.4018", "-6.12, 4.08", "-40, 39.6875", "0.25, 0.25", "0, 1.2", "-1e-3, 3e-3", "1e5, 1e5"})
    void voltageTicksSuitAnyRange(double low, double high) {
        NumberAxis axis = TimeAxis.roundAxis("voltage (V)", low, high);
        assertRoundTicks(axis, RectangleEdge.LEFT, low, high);
    }

    @Test
    void tickLabelsAreTheSameInEveryLocaleAndShowNoNegativeZero() {
        assertEquals("\u22120.3", TimeAxis.format(0.1).format(-0.30000000000000004));
        assertEquals("0.0", TimeAxis.format(0.1).format(-5.5e-17));
        assertEquals("2.5", TimeAxis.format(2.5).format(2.5));
        assertEquals("0.025", TimeAxis.format(0.025).format(0.025));
        assertEquals("1000", TimeAxis.format(500).format(1000));
    }

    /** Relative luminance (WCAG 2) of a colour. */
    static double luminance(Color c) {
        double[] rgb = {c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0};
        for (int i = 0; i < 3; i++) rgb[i] = rgb[i] <= 0.03928 ? rgb[i] / 12.92 : Math.pow((rgb[i] + 0.055) / 1.055, 2.4);
        return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    }

    /** Each of an MSO7104's four channels in its own Okabe-Ito colour, in the plot and in its legend. */
    @Test
    void channelsAreDrawnInAColourBlindSafePaletteReadableOnWhite() {
        List<Color> okabeIto = List.of(new Color(0x000000), new Color(0xE69F00), new Color(0x56B4E9), new Color(0x009E73),
                new Color(0xF0E442), new Color(0x0072B2), new Color(0xD55E00), new Color(0xCC79A7));
        Chart four = new Chart("test", "the trigger");
        double[] seconds = new TimeBase(-1e-3, 2e-6).seconds(1000);
        for (int c = 1; c <= 4; c++) four.add(new Chart.Trace(c, 1, seconds, sine(1000), null));
        XYPlot plot = (XYPlot) drawn(four).getPlot();
        List<Color> drawn = new ArrayList<>();
        XYItemRenderer renderer = plot.getRenderer();
        for (int series = 0; series < 4; series++) drawn.add((Color) renderer.getSeriesPaint(series));
        List<Color> legend = new ArrayList<>();
        for (int i = 0; i < plot.getLegendItems().getItemCount(); i++) {
            legend.add((Color) plot.getLegendItems().get(i).getFillPaint());
        }
        assertEquals(drawn, legend);
        assertEquals(4, new java.util.HashSet<>(drawn).size(), drawn.toString());
        for (Color c : drawn) {
            assertTrue(okabeIto.contains(c), c + " is not of the Okabe-Ito palette");
            double contrast = 1.05 / (luminance(c) + 0.05);
            assertTrue(contrast >= 3, c + ": contrast " + contrast + " on white");
        }
    }
    @ParameterizedTest(name = "{0}: {1}")
    @CsvSource(delimiter = '|', value = {
        "DC440   | DC440                                               | DC440",
        "DC222   | ''                                                  | DC222",
        "DP210   | dp-210                                              | DP210",
        "DC440   | DC440 in slot 14                                    | DC440 (DC440 in slot 14)",
        "TDS2012 | TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01      | TDS2012 (TEKTRONIX, serial C010001, firmware CF:91.1CT FV:v22.01)",
        "MSO7104 | AGILENT TECHNOLOGIES,MSO7104A,MY47000001,05.50.0000 | MSO7104 (AGILENT TECHNOLOGIES, serial MY47000001, firmware 05.50.0000)",
    })
    void titlesNameTheModelOnceAndTheDescriptionWhereItAddsSomething(String model, String description, String title) {
        assertEquals(title, Chart.title(model, description));
    }

    /** A digitizer's four segments of two channels: a panel per segment, both channels in each, one legend. */
    @Test
    void everySegmentIsDrawnInAPanelOfItsOwn() {
        Chart chart = new Chart("DC440", "the first sample");
        double[] seconds = new TimeBase(0, 1e-9).seconds(500);
        for (int segment = 1; segment <= 4; segment++) {
            for (int c = 1; c <= 2; c++) {
                double[] volts = sine(500);
                for (int i = 0; i < volts.length; i++) volts[i] = volts[i] * 0.1 + segment;
                chart.add(new Chart.Trace(c, segment, seconds, volts, null));
            }
        }
        assertEquals(4, chart.segments());
        CombinedDomainXYPlot plot = (CombinedDomainXYPlot) drawn(chart).getPlot();
        @SuppressWarnings("unchecked")
        List<XYPlot> panels = plot.getSubplots();
        assertEquals(4, panels.size());
        for (int k = 0; k < 4; k++) {
            XYPlot panel = panels.get(k);
            assertEquals("segment " + (k + 1) + " (V)", panel.getRangeAxis().getLabel());
            XYSeriesCollection data = (XYSeriesCollection) panel.getDataset();
            assertEquals(List.of("channel 1", "channel 2"), List.of(data.getSeriesKey(0), data.getSeriesKey(1)));
            // The panel's own segment: its level, not another's.
            assertEquals(k + 1, data.getSeries(0).getY(0).doubleValue(), 0.2);
            assertEquals(500, data.getSeries(1).getItemCount());
        }
        assertEquals("time from the first sample (ns)", plot.getDomainAxis().getLabel());
        assertEquals(2, plot.getLegendItems().getItemCount());
        assertTrue(chart.height() > Chart.HEIGHT);
    }

    /** The x of every item of one series, which must be drawn as marks: its shapes shown, no line. */
    static List<Double> marks(XYPlot plot, String key) {
        XYSeriesCollection data = (XYSeriesCollection) plot.getDataset();
        org.jfree.chart.renderer.xy.XYLineAndShapeRenderer r = (org.jfree.chart.renderer.xy.XYLineAndShapeRenderer) plot.getRenderer();
        List<Double> x = new ArrayList<>();
        int index = data.indexOf(key);
        if (index < 0) return x;
        assertTrue(r.getItemShapeVisible(index, 0) && !r.getItemLineVisible(index, 0), key);
        for (int i = 0; i < data.getItemCount(index); i++) x.add(data.getXValue(index, i));
        return x;
    }

    /**
     * An MSO7104 record clipped at both ends of its code range with a hole: the clipped points marked, up and down,
     * the hole left out of the line and shaded, both told in the legend; a record within its range has neither.
     */
    @Test
    void clippedPointsAndHolesAreMarkedAndToldInTheLegend() {
        // 10 V/div around 0 V: codes 1 and 255 at -39.6875 V and 39.6875 V, a hole (code 0) at -40 V.
        Chart.Range range = new Chart.Range(-39.6875, 39.6875, -40, 0.3125 / 2);
        double[] volts = {0, 39.6875, 39.6875, 20, -40, -40, -40, -39.6875, -39.375, 39.375, 0};
        double[] seconds = new TimeBase(0, 1e-6).seconds(volts.length);
        Chart chart = new Chart("test", "the trigger").add(new Chart.Trace(1, 1, seconds, volts, range));
        XYPlot plot = (XYPlot) drawn(chart).getPlot();
        assertEquals(List.of(1.0, 2.0), marks(plot, "channel 1 clipped high"));
        assertEquals(List.of(7.0), marks(plot, "channel 1 clipped low"));
        XYSeriesCollection data = (XYSeriesCollection) plot.getDataset();
        for (int i = 4; i <= 6; i++) assertNull(data.getSeries(0).getY(i), "a hole drawn as a value at point " + i);
        assertEquals(39.375, data.getSeries(0).getY(9).doubleValue(), 0);
        assertEquals(1, plot.getDomainMarkers(org.jfree.ui.Layer.BACKGROUND).size());
        org.jfree.chart.plot.IntervalMarker hole =
                (org.jfree.chart.plot.IntervalMarker) plot.getDomainMarkers(org.jfree.ui.Layer.BACKGROUND).iterator().next();
        assertEquals(3.5, hole.getStartValue(), 1e-9);
        assertEquals(6.5, hole.getEndValue(), 1e-9);
        List<String> legend = new ArrayList<>();
        for (int i = 0; i < plot.getLegendItems().getItemCount(); i++) legend.add(plot.getLegendItems().get(i).getLabel());
        assertEquals(List.of("channel 1", Chart.CLIPPED, Chart.NO_DATA), legend);
        // The voltage axis spans the points with data, not the hole's -40 V.
        assertArrayEquals(new double[] {-39.6875, 39.6875}, chart.volts());

        double[] within = {0, 1, -1, 0.5};
        XYPlot clean = (XYPlot) drawn(new Chart("test", "the trigger")
                .add(new Chart.Trace(1, 1, new TimeBase(0, 1e-6).seconds(4), within, range))).getPlot();
        assertEquals(1, clean.getLegendItems().getItemCount());
        assertEquals(List.of(), marks(clean, "channel 1 clipped high"));
        assertTrue(clean.getDomainMarkers(org.jfree.ui.Layer.BACKGROUND) == null
                || clean.getDomainMarkers(org.jfree.ui.Layer.BACKGROUND).isEmpty());
    }

    /** A digitizer's codes at 1 V full scale: the DC440's 16 bits, the others' 8; a code within is not clipped. */
    @ParameterizedTest(name = "{0}")
    @CsvSource({"DC440, -0.5, 0.4999847412109375, 1.52587890625e-5", "DC222, -0.5, 0.49609375, 0.00390625",
        "DP210, -0.5, 0.49609375, 0.00390625"})
    void digitizerRangesAreTheEndsOfTheirCodes(String model, double lowest, double highest, double code) {
        Chart.Range range = Acquire.digitizerRange(Instruments.of(model).sampleBits);
        assertEquals(lowest, range.lowest, 0);
        assertEquals(highest, range.highest, 0);
        assertTrue(Double.isNaN(range.hole));
        assertEquals(1, range.clipped(highest));
        assertEquals(-1, range.clipped(lowest));
        assertEquals(0, range.clipped(highest - code));
        assertEquals(0, range.clipped(lowest + code));
    }

    @TempDir
    Path folder;

    /** The PNG beside the SVG, the SVG well-formed XML with the title and axis labels as text. */
    @Test
    void plotsAreWrittenAsPngAndAsSvg() throws Exception {
        Chart chart = new Chart("DC440, simulated: 2 segments of 500 samples", "the first sample");
        double[] seconds = new TimeBase(0, 1e-9).seconds(500);
        for (int segment = 1; segment <= 2; segment++) chart.add(new Chart.Trace(1, segment, seconds, sine(500), null));
        File png = folder.resolve("DC440.png").toFile();
        File svg = new File(Table.svg(png.getPath()));
        assertEquals(folder.resolve("DC440.svg").toFile(), svg);
        chart.writePng(png);
        chart.writeSvg(svg);

        BufferedImage image = ImageIO.read(png);
        assertEquals(Chart.WIDTH, image.getWidth());
        assertEquals(chart.height(), image.getHeight());
        DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
        // JFreeSVG writes a DOCTYPE; its DTD is not fetched.
        factory.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
        Document document = factory.newDocumentBuilder().parse(svg);
        assertEquals("svg", document.getDocumentElement().getTagName());
        assertEquals(Integer.toString(Chart.WIDTH), document.getDocumentElement().getAttribute("width"));
        String text = document.getDocumentElement().getTextContent();
        for (String shown : new String[] {"DC440, simulated: 2 segments of 500 samples", "time from the first sample (ns)",
            "segment 1 (V)", "segment 2 (V)", "channel 1", "500"}) {
            assertTrue(text.contains(shown), "the SVG lacks \"" + shown + "\"");
        }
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
        // The columns told once, under the rows; each plot as PNG and SVG.
        assertEquals(1, text.split(java.util.regex.Pattern.quote(Table.COLUMNS), -1).length - 1, text);
        assertTrue(text.indexOf(Table.COLUMNS) > text.lastIndexOf("DC440 "), text);
        for (String column : new String[] {"record:", "interval:", "read (ms):"}) assertTrue(Table.COLUMNS.contains(column));
        assertTrue(text.contains("plot: out/DC440.png\nplot: out/DC440.svg\n"), text);
        assertEquals(2, text.split("\n(?=DC440 )").length - 1, text);
    }
}
