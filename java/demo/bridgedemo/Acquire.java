package bridgedemo;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * Opens one instrument through its Java class, configures it, acquires a waveform from each of its channels,
 * closes it, draws the waveforms against time, and prints one result line per channel for Demo. Each instrument
 * runs in a JVM of its own, because the DC222 and DP210 bridges serve the same DigitizerChannel and
 * DigitizerTrigger classes.
 *
 * usage: Acquire <DC440|DC222|DP210|TDS2012|MSO7104> <output folder>
 */
public final class Acquire {
    static final int SAMPLES = 500;
    static final int SEGMENTS = 4;
    static final double SAMPLING_INTERVAL = 1e-9;
    static final double DELAY = 0.0;
    static final int[] DIGITIZER_CHANNELS = {1, 2};

    private Acquire() {}

    public static void main(String[] args) throws Exception {
        String model = args[0];
        File folder = new File(args[1]);
        try {
            for (Table.Row row : acquire(model, folder)) System.out.println(row.line());
        } catch (DeviceException e) {
            System.out.println("FAILED\t" + model + "\t" + e.getMessage());
            System.exit(1);
        }
    }

    static List<Table.Row> acquire(String model, File folder) throws Exception {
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
                    new int[] {1, 2, 3, 4}, folder);
            default: throw new IllegalArgumentException("unknown instrument " + model);
        }
    }

    /**
     * The digitizer device classes have the same native methods but no common type: they are called by name.
     * Every channel is read with the same settings; the plot shows the first segment of each, the statistics
     * cover all segments.
     */
    private static List<Table.Row> digitizer(String model, Instrument device, Object channel, Object trigger,
            File folder) throws Exception {
        if (!(Boolean) Natives.call(device, "nativeInitialize")) {
            throw new DeviceException("the " + model + " digitizer was not found");
        }
        List<Table.Row> rows = new ArrayList<>();
        try {
            Natives.call(device, "nativeConfigure", SAMPLES, SEGMENTS, SAMPLING_INTERVAL, DELAY);
            for (int c : DIGITIZER_CHANNELS) Natives.call(channel, "nativeSetVertical", c, 1.0, 0.0, 3, 0);
            Natives.call(trigger, "nativeSetTrigger", 0, 0, 10.0);
            File plot = new File(folder, model + ".png").getAbsoluteFile();
            Chart chart = new Chart(model + " (" + device.getDescription() + "), segment 1 of " + SEGMENTS
                    + ", simulated");
            double[] seconds = new double[SAMPLES];
            for (int j = 0; j < SAMPLES; j++) seconds[j] = DELAY + j * SAMPLING_INTERVAL;
            for (int c : DIGITIZER_CHANNELS) {
                long start = System.nanoTime();
                double[] waveform = (double[]) Natives.call(device, "nativeGetData", c, SAMPLES, SEGMENTS, 1000);
                long nanos = System.nanoTime() - start;
                double[] first = new double[SAMPLES];
                System.arraycopy(waveform, 0, first, 0, SAMPLES);
                chart.add(new Chart.Trace("channel " + c, seconds, first));
                rows.add(new Table.Row(model, device.getDescription(), c, SAMPLES + " x " + SEGMENTS,
                        SAMPLING_INTERVAL, Statistics.of(waveform), nanos / 1e6, plot.getPath()));
            }
            chart.writePng(plot);
        } finally {
            Natives.call(device, "nativeClose");
        }
        return rows;
    }

    /**
     * An oscilloscope on the simulated USB: only this one is attached, since a bridge opens the first USB
     * instrument that VISA lists; on a bench file's bench, the first instrument that it lists. Its time base
     * comes from the simulated instrument itself.
     */
    private static List<Table.Row> oscilloscope(String model, Instrument scope, int[] channels, File folder)
            throws Exception {
        String resource = null;
        if (System.getenv("INSTRUMENT_BENCH") == null) {
            bridgesim.VisaSim.detachAll();
            resource = bridgesim.VisaSim.attach(model, model.equals("TDS2012") ? "C010001" : "MY47000001");
        }
        if (!(Boolean) Natives.call(scope, "nativeInitialize")) {
            throw new DeviceException("the " + model + " oscilloscope was not found");
        }
        if (resource == null) resource = openedResource();
        List<Table.Row> rows = new ArrayList<>();
        String description = scope.getDescription().trim();
        try {
            Natives.call(scope, "nativeConfigure");
            File plot = new File(folder, model + ".png").getAbsoluteFile();
            Chart chart = new Chart(model + " (" + description + "), simulated");
            for (int c : channels) {
                long start = System.nanoTime();
                double[] waveform = (double[]) Natives.call(scope, "nativeGetData", c);
                long nanos = System.nanoTime() - start;
                TimeBase time = TimeBase.of(model, resource, waveform.length);
                chart.add(new Chart.Trace("channel " + c, time.seconds(waveform.length), waveform));
                rows.add(new Table.Row(model, description, c, waveform.length + " points", time.increment,
                        Statistics.of(waveform), nanos / 1e6, plot.getPath()));
            }
            chart.writePng(plot);
        } finally {
            Natives.call(scope, "nativeClose");
        }
        return rows;
    }

    /** The resource that the bridge opened, read from the simulated VISA's call log. */
    private static String openedResource() {
        java.util.regex.Pattern open = java.util.regex.Pattern.compile("^viOpen .*name=\"([^\"]*)\"");
        String resource = null;
        for (String call : bridgesim.VisaSim.calls()) {
            java.util.regex.Matcher m = open.matcher(call);
            if (m.find()) resource = m.group(1);
        }
        if (resource == null) throw new IllegalStateException("the simulated VISA's log shows no viOpen");
        return resource;
    }
}
