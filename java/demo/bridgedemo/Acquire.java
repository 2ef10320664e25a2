package bridgedemo;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * Opens one instrument through its Java class, configures it, acquires a waveform, closes it, writes a plot,
 * and prints one result line for Demo. Each instrument runs in a JVM of its own, because the DC222 and DP210
 * bridges serve the same DigitizerChannel and DigitizerTrigger classes.
 *
 * usage: Acquire <DC440|DC222|DP210|TDS2012|MSO7104> <output folder>
 */
public final class Acquire {
    static final int SAMPLES = 500;
    static final int SEGMENTS = 4;
    static final double SAMPLING_INTERVAL = 1e-9;
    static final double DELAY = 0.0;

    private Acquire() {}

    public static void main(String[] args) throws Exception {
        String model = args[0];
        Path folder = Path.of(args[1]);
        try {
            Result result = acquire(model, folder);
            System.out.println(result.line());
        } catch (DeviceException e) {
            System.out.println("FAILED\t" + model + "\t" + e.getMessage());
            System.exit(1);
        }
    }

    static final class Result {
        String model;
        String description;
        int channels;
        String shape;
        double min = Double.MAX_VALUE;
        double max = -Double.MAX_VALUE;
        double mean;
        double millis;
        Path plot;

        void measure(double[] values, long nanos) {
            double sum = 0;
            for (double v : values) {
                min = Math.min(min, v);
                max = Math.max(max, v);
                sum += v;
            }
            mean = values.length == 0 ? 0 : sum / values.length;
            millis = nanos / 1e6;
        }

        /** Four decimals, with no "-0.0000" for a value that rounds to zero. */
        private static String volts(double value) {
            String text = String.format(Locale.ROOT, "%.4f", value);
            return text.equals("-0.0000") ? "0.0000" : text;
        }

        String line() {
            return String.join("\t", "RESULT", model, description, Integer.toString(channels), shape,
                    volts(min), volts(max), volts(mean), String.format(Locale.ROOT, "%.2f", millis),
                    plot.toString());
        }
    }

    static Result acquire(String model, Path folder) throws Exception {
        switch (model) {
            case "DC440": return digitizer(model, new tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440(),
                    new tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel(),
                    new tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger(), folder);
            case "DC222": return digitizer(model, new tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222(),
                    new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel(),
                    new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger(), folder);
            case "DP210": return digitizer(model, new tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210(),
                    new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel(),
                    new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger(), folder);
            case "TDS2012": return oscilloscope(model, new tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012(),
                    new int[] {1, 2}, folder);
            case "MSO7104": return oscilloscope(model, new tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104(),
                    new int[] {1}, folder);
            default: throw new IllegalArgumentException("unknown instrument " + model);
        }
    }

    /** The digitizer device classes have the same native methods but no common type: they are called by name. */
    private static Result digitizer(String model, Instrument device, Object channel, Object trigger, Path folder)
            throws Exception {
        if (!(Boolean) Natives.call(device, "nativeInitialize")) {
            throw new DeviceException("the " + model + " digitizer was not found");
        }
        Result result = new Result();
        result.model = model;
        result.description = device.getDescription();
        result.channels = device.getChannels();
        result.shape = SAMPLES + " x " + SEGMENTS;
        try {
            Natives.call(device, "nativeConfigure", SAMPLES, SEGMENTS, SAMPLING_INTERVAL, DELAY);
            Natives.call(channel, "nativeSetVertical", 1, 1.0, 0.0, 3, 0);
            Natives.call(trigger, "nativeSetTrigger", 0, 0, 10.0);
            long start = System.nanoTime();
            double[] waveform = (double[]) Natives.call(device, "nativeGetData", 1, SAMPLES, SEGMENTS, 1000);
            result.measure(waveform, System.nanoTime() - start);

            List<Plot.Trace> traces = new ArrayList<>();
            for (int k = 0; k < SEGMENTS; k++) {
                double[] t = new double[SAMPLES];
                double[] v = new double[SAMPLES];
                for (int j = 0; j < SAMPLES; j++) {
                    t[j] = DELAY + j * SAMPLING_INTERVAL;
                    v[j] = waveform[k * SAMPLES + j];
                }
                traces.add(new Plot.Trace("segment " + k, t, v));
            }
            result.plot = folder.resolve(model + ".svg").toAbsolutePath();
            Plot.write(result.plot, model + " (" + result.description + "), channel 1, " + SEGMENTS
                    + " segments overlaid", "time (s)", "voltage (V)", traces);
        } finally {
            Natives.call(device, "nativeClose");
        }
        return result;
    }

    /**
     * An oscilloscope on the simulated USB: only this one is attached, since a bridge opens the first USB
     * instrument that VISA lists; on a bench file's bench, the instruments that it lists.
     */
    private static Result oscilloscope(String model, Instrument scope, int[] channels, Path folder) throws Exception {
        if (System.getenv("INSTRUMENT_BENCH") == null) {
            bridgesim.VisaSim.detachAll();
            bridgesim.VisaSim.attach(model, model.equals("TDS2012") ? "C010001" : "MY47000001");
        }
        if (!(Boolean) Natives.call(scope, "nativeInitialize")) {
            throw new DeviceException("the " + model + " oscilloscope was not found");
        }
        Result result = new Result();
        result.model = model;
        result.description = scope.getDescription().trim();
        result.channels = scope.getChannels();
        try {
            Natives.call(scope, "nativeConfigure");
            List<Plot.Trace> traces = new ArrayList<>();
            List<double[]> waveforms = new ArrayList<>();
            long start = System.nanoTime();
            for (int channel : channels) waveforms.add((double[]) Natives.call(scope, "nativeGetData", channel));
            long nanos = System.nanoTime() - start;
            int points = waveforms.get(0).length;
            double[] all = new double[points * channels.length];
            for (int c = 0; c < channels.length; c++) {
                double[] v = waveforms.get(c);
                System.arraycopy(v, 0, all, c * points, points);
                double[] index = new double[v.length];
                for (int i = 0; i < v.length; i++) index[i] = i;
                traces.add(new Plot.Trace("channel " + channels[c], index, v));
            }
            result.measure(all, nanos);
            result.shape = points + " x " + channels.length + " ch";
            result.plot = folder.resolve(model + ".svg").toAbsolutePath();
            Plot.write(result.plot, model + " (" + result.description + ")", "point", "voltage (V)", traces);
        } finally {
            Natives.call(scope, "nativeClose");
        }
        return result;
    }
}
