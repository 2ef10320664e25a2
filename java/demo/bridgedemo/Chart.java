package bridgedemo;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.Shape;
import java.awt.geom.Path2D;
import java.awt.geom.Rectangle2D;
import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import org.jfree.chart.ChartUtilities;
import org.jfree.chart.JFreeChart;
import org.jfree.chart.LegendItem;
import org.jfree.chart.LegendItemCollection;
import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.plot.CombinedDomainXYPlot;
import org.jfree.chart.plot.IntervalMarker;
import org.jfree.chart.plot.XYPlot;
import org.jfree.chart.renderer.xy.XYLineAndShapeRenderer;
import org.jfree.data.xy.XYSeries;
import org.jfree.data.xy.XYSeriesCollection;
import org.jfree.svg.SVGGraphics2D;
import org.jfree.svg.SVGUtils;

/**
 * Waveforms against time, drawn with JFreeChart and written as a PNG image and an SVG drawing: one panel per
 * segment, a colour per channel, the points at the ends of the input range marked as clipped and the points with
 * no data (holes) left out of the line and shaded.
 */
final class Chart {
    static final int WIDTH = 1000;
    static final int HEIGHT = 560;
    /** The height of each panel of a plot of several segments. */
    static final int SEGMENT_HEIGHT = 220;
    /**
     * The channels' colours, told apart with any colour vision and at least 3:1 in contrast on white: the black,
     * blue, vermillion, bluish green and reddish purple of the Okabe-Ito palette (its yellow, orange and sky blue
     * are too light on white).
     */
    static final Color[] PALETTE = {new Color(0x000000), new Color(0x0072B2), new Color(0xD55E00),
        new Color(0x009E73), new Color(0xCC79A7)};
    static final Color HOLE = new Color(0x999999);
    static final String CLIPPED = "clipped: at the end of the input range";
    static final String NO_DATA = "no data (a hole in the record)";

    /**
     * The values that a channel's record can take: what lies within tolerance of its lowest or highest value is
     * clipped, of hole (NaN when the instrument marks none) is a point with no data.
     */
    static final class Range {
        final double lowest;
        final double highest;
        final double hole;
        final double tolerance;

        Range(double lowest, double highest, double hole, double tolerance) {
            this.lowest = lowest;
            this.highest = highest;
            this.hole = hole;
            this.tolerance = tolerance;
        }

        boolean isHole(double v) {
            return !Double.isNaN(hole) && Math.abs(v - hole) <= tolerance;
        }

        /** 1 clipped at the highest value, -1 at the lowest, 0 within the range. */
        int clipped(double v) {
            if (v >= highest - tolerance) return 1;
            if (v <= lowest + tolerance) return -1;
            return 0;
        }
    }

    static final class Trace {
        final int channel;
        final int segment;
        final double[] seconds;
        final double[] volts;
        final Range range;

        /** Segment from 1; range null when the ends of the record's range are not known. */
        Trace(int channel, int segment, double[] seconds, double[] volts, Range range) {
            this.channel = channel;
            this.segment = segment;
            this.seconds = seconds;
            this.volts = volts;
            this.range = range;
        }

        boolean isHole(int i) {
            return range != null && range.isHole(volts[i]);
        }

        int clipped(int i) {
            return range == null || isHole(i) ? 0 : range.clipped(volts[i]);
        }
    }

    private final String title;
    private final String zero;
    private final List<Trace> traces = new ArrayList<>();

    /** zero: where time 0 is, as the time axis's label says it ("the first sample", "the trigger"). */
    Chart(String title, String zero) {
        this.title = title;
        this.zero = zero;
    }

    Chart add(Trace trace) {
        traces.add(trace);
        return this;
    }

    /**
     * The model, and the description where it tells more than the model. An oscilloscope's description is its
     * identification, "maker,model,serial,firmware": the title names the maker, serial number and firmware and
     * leaves out the model that it already starts with.
     */
    static String title(String model, String description) {
        String text = description.trim();
        String[] f = text.split(",", -1);
        if (f.length == 4) {
            return model + " (" + f[0].trim() + ", serial " + f[2].trim() + ", firmware " + f[3].trim() + ")";
        }
        String bare = text.replaceAll("[\\s_-]", "");
        return bare.isEmpty() || bare.equalsIgnoreCase(model) ? model : model + " (" + text + ")";
    }

    static Color colour(int channel) {
        return PALETTE[Math.floorMod(channel - 1, PALETTE.length)];
    }

    /** The number of segments drawn, one panel each. */
    int segments() {
        int segments = 0;
        for (Trace t : traces) segments = Math.max(segments, t.segment);
        return segments;
    }

    /** The first and last time of all traces, in seconds; 0 and 0 without any. */
    double[] span() {
        double first = Double.POSITIVE_INFINITY;
        double last = Double.NEGATIVE_INFINITY;
        for (Trace t : traces) {
            if (t.seconds.length == 0) continue;
            first = Math.min(first, t.seconds[0]);
            last = Math.max(last, t.seconds[t.seconds.length - 1]);
        }
        return first > last ? new double[] {0, 0} : new double[] {first, last};
    }

    /** The lowest and highest value of every point with data, the same for every panel; 0 and 0 without any. */
    double[] volts() {
        double low = Double.POSITIVE_INFINITY;
        double high = Double.NEGATIVE_INFINITY;
        for (Trace t : traces) {
            for (int i = 0; i < t.volts.length; i++) {
                if (t.isHole(i) || !Double.isFinite(t.volts[i])) continue;
                low = Math.min(low, t.volts[i]);
                high = Math.max(high, t.volts[i]);
            }
        }
        return low > high ? new double[] {0, 0} : new double[] {low, high};
    }

    int height() {
        int segments = segments();
        return segments > 1 ? 140 + SEGMENT_HEIGHT * segments : HEIGHT;
    }

    JFreeChart build() {
        double[] span = span();
        TimeAxis time = TimeAxis.forSpan(span[0], span[1]);
        NumberAxis timeAxis = time.axis(span[0], span[1], zero);
        double[] volts = volts();
        int segments = Math.max(1, segments());
        boolean clipped = false;
        boolean holes = false;
        List<XYPlot> panels = new ArrayList<>();
        for (int segment = 1; segment <= segments; segment++) {
            XYSeriesCollection data = new XYSeriesCollection();
            XYLineAndShapeRenderer renderer = new XYLineAndShapeRenderer(true, false);
            List<IntervalMarker> holeMarks = new ArrayList<>();
            for (Trace t : traces) {
                if (t.segment != segment) continue;
                double[] x = time.scale(t.seconds);
                XYSeries line = new XYSeries("channel " + t.channel, false, true);
                XYSeries high = new XYSeries("channel " + t.channel + " clipped high", false, true);
                XYSeries low = new XYSeries("channel " + t.channel + " clipped low", false, true);
                int holeStart = -1;
                for (int i = 0; i <= x.length; i++) {
                    boolean hole = i < x.length && t.isHole(i);
                    if (hole && holeStart < 0) holeStart = i;
                    if (!hole && holeStart >= 0) {
                        holeMarks.add(holeMark(x, holeStart, i - 1));
                        holeStart = -1;
                    }
                    if (i == x.length) break;
                    line.add(x[i], hole ? null : (Double) t.volts[i], false);
                    int c = t.clipped(i);
                    if (c > 0) high.add(x[i], t.volts[i], false);
                    if (c < 0) low.add(x[i], t.volts[i], false);
                }
                int index = data.getSeriesCount();
                data.addSeries(line);
                renderer.setSeriesPaint(index, colour(t.channel));
                renderer.setSeriesStroke(index, new BasicStroke(1.2f));
                for (XYSeries marks : new XYSeries[] {high, low}) {
                    if (marks.getItemCount() == 0) continue;
                    clipped = true;
                    int m = data.getSeriesCount();
                    data.addSeries(marks);
                    renderer.setSeriesLinesVisible(m, false);
                    renderer.setSeriesShapesVisible(m, true);
                    renderer.setSeriesShapesFilled(m, false);
                    renderer.setSeriesPaint(m, colour(t.channel));
                    renderer.setSeriesShape(m, triangle(marks == high));
                }
            }
            String label = segments > 1 ? "segment " + segment + " (V)" : "voltage (V)";
            // A margin of 2 % each side keeps the extremes, and the marks on clipped points, off the frame.
            double margin = (volts[1] - volts[0]) * 0.02;
            XYPlot panel = new XYPlot(data, segments > 1 ? null : timeAxis,
                    TimeAxis.roundAxis(label, volts[0] - margin, volts[1] + margin), renderer);
            for (IntervalMarker mark : holeMarks) panel.addDomainMarker(mark, org.jfree.ui.Layer.BACKGROUND);
            holes |= !holeMarks.isEmpty();
            panel.setBackgroundPaint(Color.WHITE);
            panel.setDomainGridlinePaint(Color.LIGHT_GRAY);
            panel.setRangeGridlinePaint(Color.LIGHT_GRAY);
            panels.add(panel);
        }
        XYPlot plot;
        if (segments > 1) {
            CombinedDomainXYPlot combined = new CombinedDomainXYPlot(timeAxis);
            combined.setGap(12);
            for (XYPlot panel : panels) combined.add(panel);
            plot = combined;
        } else {
            plot = panels.get(0);
        }
        plot.setFixedLegendItems(legend(clipped, holes));
        JFreeChart chart = new JFreeChart(title, JFreeChart.DEFAULT_TITLE_FONT, plot, true);
        chart.setBackgroundPaint(Color.WHITE);
        return chart;
    }

    /** A channel per colour, once, whatever the segments; the marks for clipped points and holes where drawn. */
    private LegendItemCollection legend(boolean clipped, boolean holes) {
        LegendItemCollection items = new LegendItemCollection();
        List<Integer> channels = new ArrayList<>();
        for (Trace t : traces) if (!channels.contains(t.channel)) channels.add(t.channel);
        for (int c : channels) {
            LegendItem item = new LegendItem("channel " + c, null, null, null, new Rectangle2D.Double(-6, -1, 12, 2),
                    colour(c));
            items.add(item);
        }
        if (clipped) {
            items.add(new LegendItem(CLIPPED, null, null, null, true, triangle(true), false, Color.BLACK, true,
                    Color.BLACK, new BasicStroke(1f), false, new Rectangle2D.Double(), new BasicStroke(1f), Color.BLACK));
        }
        if (holes) items.add(new LegendItem(NO_DATA, null, null, null, new Rectangle2D.Double(-6, -6, 12, 12), HOLE));
        return items;
    }

    private static IntervalMarker holeMark(double[] x, int first, int last) {
        double half = x.length > 1 ? (x[1] - x[0]) / 2 : 0.5;
        IntervalMarker mark = new IntervalMarker(x[first] - half, x[last] + half, new Color(0x99, 0x99, 0x99, 0x66));
        mark.setOutlinePaint(null);
        return mark;
    }

    /** A triangle that points up, for a point clipped at the top of the range, or down. */
    static Shape triangle(boolean up) {
        double s = up ? 1 : -1;
        Path2D.Double p = new Path2D.Double();
        p.moveTo(0, -4.5 * s);
        p.lineTo(4, 3 * s);
        p.lineTo(-4, 3 * s);
        p.closePath();
        return p;
    }

    void writePng(File file) throws IOException {
        ChartUtilities.saveChartAsPNG(file, build(), WIDTH, height());
    }

    void writeSvg(File file) throws IOException {
        SVGGraphics2D g = new SVGGraphics2D(WIDTH, height());
        build().draw((Graphics2D) g, new Rectangle2D.Double(0, 0, WIDTH, height()));
        SVGUtils.writeToSVG(file, g.getSVGElement());
    }
}
