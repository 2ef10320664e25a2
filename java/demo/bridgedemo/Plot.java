package bridgedemo;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Locale;

/** A line plot of one or more traces as an SVG file: axes with ticks, labels and a legend. */
final class Plot {
    static final class Trace {
        final String label;
        final double[] x;
        final double[] y;

        Trace(String label, double[] x, double[] y) {
            this.label = label;
            this.x = x;
            this.y = y;
        }
    }

    private static final String[] COLOURS = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
        "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
    private static final int WIDTH = 900;
    private static final int HEIGHT = 500;
    private static final int LEFT = 80;
    private static final int RIGHT = 170;
    private static final int TOP = 40;
    private static final int BOTTOM = 60;

    private Plot() {}

    static void write(Path file, String title, String xLabel, String yLabel, List<Trace> traces) throws IOException {
        double xMin = Double.MAX_VALUE, xMax = -Double.MAX_VALUE, yMin = Double.MAX_VALUE, yMax = -Double.MAX_VALUE;
        for (Trace t : traces) {
            for (int i = 0; i < t.y.length; i++) {
                xMin = Math.min(xMin, t.x[i]);
                xMax = Math.max(xMax, t.x[i]);
                yMin = Math.min(yMin, t.y[i]);
                yMax = Math.max(yMax, t.y[i]);
            }
        }
        if (!(xMax > xMin)) xMax = xMin + 1;
        if (!(yMax > yMin)) {
            yMin -= 0.5;
            yMax += 0.5;
        }
        double yPad = (yMax - yMin) * 0.05;
        yMin -= yPad;
        yMax += yPad;

        double plotW = WIDTH - LEFT - RIGHT;
        double plotH = HEIGHT - TOP - BOTTOM;
        StringBuilder svg = new StringBuilder();
        svg.append(String.format(Locale.ROOT,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" font-family=\"sans-serif\" "
                        + "font-size=\"12\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                WIDTH, HEIGHT));
        svg.append(String.format(Locale.ROOT, "<text x=\"%d\" y=\"24\" font-size=\"16\">%s</text>\n", LEFT, escape(title)));
        svg.append(String.format(Locale.ROOT,
                "<rect x=\"%d\" y=\"%d\" width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"black\"/>\n",
                LEFT, TOP, plotW, plotH));
        for (int i = 0; i <= 5; i++) {
            double fx = xMin + (xMax - xMin) * i / 5;
            double px = LEFT + plotW * i / 5;
            double fy = yMin + (yMax - yMin) * i / 5;
            double py = TOP + plotH - plotH * i / 5;
            svg.append(String.format(Locale.ROOT,
                    "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                            + "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
                    px, TOP, px, TOP + plotH, px, TOP + plotH + 18, tick(fx)));
            svg.append(String.format(Locale.ROOT,
                    "<line x1=\"%d\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                            + "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
                    LEFT, py, LEFT + plotW, py, LEFT - 6, py + 4, tick(fy)));
        }
        svg.append(String.format(Locale.ROOT, "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
                LEFT + plotW / 2, HEIGHT - 18, escape(xLabel)));
        svg.append(String.format(Locale.ROOT,
                "<text x=\"18\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 18 %.1f)\">%s</text>\n",
                TOP + plotH / 2, TOP + plotH / 2, escape(yLabel)));
        for (int t = 0; t < traces.size(); t++) {
            Trace trace = traces.get(t);
            String colour = COLOURS[t % COLOURS.length];
            svg.append("<polyline fill=\"none\" stroke-width=\"1\" stroke=\"").append(colour).append("\" points=\"");
            for (int i = 0; i < trace.y.length; i++) {
                double px = LEFT + (trace.x[i] - xMin) / (xMax - xMin) * plotW;
                double py = TOP + plotH - (trace.y[i] - yMin) / (yMax - yMin) * plotH;
                svg.append(String.format(Locale.ROOT, "%.1f,%.1f ", px, py));
            }
            svg.append("\"/>\n");
            double ly = TOP + 14 + 18 * t;
            svg.append(String.format(Locale.ROOT,
                    "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>"
                            + "<text x=\"%.0f\" y=\"%.1f\">%s</text>\n",
                    LEFT + plotW + 12, ly, LEFT + plotW + 32, ly, colour, LEFT + plotW + 38, ly + 4, escape(trace.label)));
        }
        svg.append("</svg>\n");
        Files.write(file, svg.toString().getBytes(StandardCharsets.UTF_8));
    }

    private static String tick(double v) {
        return String.format(Locale.ROOT, "%.3g", v);
    }

    private static String escape(String s) {
        return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    }
}
