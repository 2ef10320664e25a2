package bridgedemo;

import java.awt.BasicStroke;
import java.awt.Color;
import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import org.jfree.chart.ChartUtilities;
import org.jfree.chart.JFreeChart;
import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.plot.XYPlot;
import org.jfree.chart.renderer.xy.XYLineAndShapeRenderer;
import org.jfree.data.xy.XYSeries;
import org.jfree.data.xy.XYSeriesCollection;

/** Waveforms against time, drawn with JFreeChart and written as a PNG image. */
final class Chart {
    static final int WIDTH = 1000;
    static final int HEIGHT = 560;

    static final class Trace {
        final String label;
        final double[] seconds;
        final double[] volts;

        Trace(String label, double[] seconds, double[] volts) {
            this.label = label;
            this.seconds = seconds;
            this.volts = volts;
        }
    }

    private final String title;
    private final List<Trace> traces = new ArrayList<>();

    Chart(String title) {
        this.title = title;
    }

    Chart add(Trace trace) {
        traces.add(trace);
        return this;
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

    JFreeChart build() {
        double[] span = span();
        TimeAxis time = TimeAxis.forSpan(span[0], span[1]);
        XYSeriesCollection data = new XYSeriesCollection();
        for (Trace t : traces) {
            XYSeries series = new XYSeries(t.label, false, true);
            double[] x = time.scale(t.seconds);
            for (int i = 0; i < x.length; i++) series.add(x[i], t.volts[i], false);
            data.addSeries(series);
        }
        NumberAxis voltage = new NumberAxis("voltage (V)");
        voltage.setStandardTickUnits(TimeAxis.roundTickUnits());
        voltage.setAutoRangeIncludesZero(false);
        XYLineAndShapeRenderer lines = new XYLineAndShapeRenderer(true, false);
        for (int i = 0; i < traces.size(); i++) lines.setSeriesStroke(i, new BasicStroke(1.2f));
        XYPlot plot = new XYPlot(data, time.axis(span[0], span[1]), voltage, lines);
        plot.setBackgroundPaint(Color.WHITE);
        plot.setDomainGridlinePaint(Color.LIGHT_GRAY);
        plot.setRangeGridlinePaint(Color.LIGHT_GRAY);
        JFreeChart chart = new JFreeChart(title, JFreeChart.DEFAULT_TITLE_FONT, plot, true);
        chart.setBackgroundPaint(Color.WHITE);
        return chart;
    }

    void writePng(File file) throws IOException {
        ChartUtilities.saveChartAsPNG(file, build(), WIDTH, HEIGHT);
    }
}
