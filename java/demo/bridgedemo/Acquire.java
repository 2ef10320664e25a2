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
 * <p>What it prints for Demo, tab-separated: a RESULT line per channel read; a NOTE line for what the bench
 * showed on the way (a forced trigger, a read that failed and worked when taken again); a FAILED line for a
 * channel or an instrument that failed (the exit status is then 1); or a single SKIPPED line, with exit status 0,
 * for an instrument that a bench file's bench leaves out or puts where its bridge cannot reach it.
 *
 * usage: Acquire MODEL OUTPUT_FOLDER    (MODEL: one of the bridge table's, as Instruments lists them)
 */
public final class Acquire {
    static final int SAMPLES = 500;
    static final int SEGMENTS = 4;
    static final double SAMPLING_INTERVAL = 1e-9;
    static final double DELAY = 0.0;
    /** Every digitizer channel's full scale and offset, in volts. */
    static final double FULL_SCALE = 1.0;
    static final double OFFSET = 0.0;
    /** How long a digitizer's acquisition may take to trigger before the bridge forces it, in milliseconds. */
    static final int TRIGGER_WAIT_MS = 1000;
    /** The simulated drivers build their bench from a bench file, which leaves the instruments where it puts them. */
    static final boolean ON_BENCH = System.getenv("INSTRUMENT_BENCH") != null && !System.getenv("INSTRUMENT_BENCH").isEmpty();

    /** An instrument that its bridge cannot reach on this bench, and why. */
    static final class Unreachable extends Exception {
        private static final long serialVersionUID = 1L;

        Unreachable(String why) {
            super(why);
        }
    }

    /** One step of an acquisition, through the bridge. */
    interface Step<T> {
        T run() throws Exception;
    }

    private static int failures;

    private Acquire() {}

    public static void main(String[] args) throws Exception {
        String model = args[0];
        File folder = new File(args[1]);
        try {
            acquire(model, folder);
        } catch (Unreachable e) {
            System.out.println("SKIPPED\t" + model + "\t" + e.getMessage());
            return;
        } catch (DeviceException e) {
            fail(model, e.getMessage());
        }
        if (failures > 0) System.exit(1);
    }

    static void acquire(String model, File folder) throws Exception {
        Instruments.Instrument instrument = Instruments.of(model);
        Instrument device = (Instrument) instrument.newObject(0);
        if (instrument.isDigitizer()) {
            digitizer(instrument, device, instrument.newObject(1), instrument.newObject(2), folder);
        } else {
            oscilloscope(instrument, device, folder);
        }
    }

    private static void note(String model, String text) {
        System.out.println("NOTE\t" + model + "\t" + text);
    }

    private static void fail(String model, String text) {
        failures++;
        System.out.println("FAILED\t" + model + "\t" + text);
    }

    /**
     * A channel's read, taken once more when it fails: a flaky link's failed read is told on a NOTE line when the
     * next read works, as an application carries on. A read that fails again fails the channel, on a FAILED line,
     * and the other channels are still read.
     */
    private static <T> T read(String model, int channel, Step<T> step) throws Exception {
        String first;
        try {
            return step.run();
        } catch (DeviceException e) {
            first = e.getMessage();
        }
        try {
            T result = step.run();
            note(model, "channel " + channel + ": a read failed (" + first + "); the next one worked");
            return result;
        } catch (DeviceException e) {
            fail(model, "channel " + channel + ": a read failed (" + first + "), and the next one too ("
                    + e.getMessage() + ")");
            return null;
        }
    }

    /**
     * The digitizer device classes have the same native methods but no common type: they are called by name.
     * Every channel is read with the same settings; the plot shows every segment, each in a panel of its own,
     * and the statistics cover all segments.
     */
    private static void digitizer(Instruments.Instrument instrument, Instrument device, Object channel, Object trigger,
            File folder) throws Exception {
        String model = instrument.model;
        int[] channels = instrument.channelNumbers();
        bridgesim.AcqirisSim.clearLog();
        if (!(Boolean) Natives.call(device, "nativeInitialize")) {
            String absent = ON_BENCH ? absentDigitizer(model) : null;
            if (absent != null) throw new Unreachable("not on this bench: " + absent);
            throw new DeviceException("the " + model + " digitizer was not found");
        }
        try {
            Natives.call(device, "nativeConfigure", SAMPLES, SEGMENTS, SAMPLING_INTERVAL, DELAY);
            for (int c : channels) Natives.call(channel, "nativeSetVertical", c, FULL_SCALE, OFFSET, 3, 0);
            Natives.call(trigger, "nativeSetTrigger", 0, 0, 10.0);
            File plot = new File(folder, model + ".png").getAbsoluteFile();
            Chart chart = new Chart(Chart.title(model, device.getDescription()) + ", simulated: " + SEGMENTS
                    + " segments of " + SAMPLES + " samples", "the first sample");
            Chart.Range range = digitizerRange(instrument.sampleBits);
            int traces = 0;
            double[] seconds = new double[SAMPLES];
            for (int j = 0; j < SAMPLES; j++) seconds[j] = DELAY + j * SAMPLING_INTERVAL;
            for (int c : channels) {
                final int ch = c;
                bridgesim.AcqirisSim.clearLog();
                long start = System.nanoTime();
                double[] waveform = read(model, c,
                        () -> (double[]) Natives.call(device, "nativeGetData", ch, SAMPLES, SEGMENTS, TRIGGER_WAIT_MS));
                long nanos = System.nanoTime() - start;
                if (waveform == null) continue;
                traces++;
                if (forcedTrigger()) {
                    note(model, "channel " + c + ": no trigger came within " + TRIGGER_WAIT_MS
                            + " ms: the bridge forced one");
                }
                for (int s = 0; s < SEGMENTS; s++) {
                    double[] segment = new double[SAMPLES];
                    System.arraycopy(waveform, s * SAMPLES, segment, 0, SAMPLES);
                    chart.add(new Chart.Trace(c, s + 1, seconds, segment, range));
                }
                System.out.println(new Table.Row(model, device.getDescription(), c, SAMPLES + " x " + SEGMENTS,
                        SAMPLING_INTERVAL, Statistics.of(waveform), nanos / 1e6, plot.getPath()).line());
            }
            if (traces > 0) write(chart, plot);
        } finally {
            Natives.call(device, "nativeClose");
        }
    }

    /** The plot as a PNG image and, beside it, as an SVG drawing of the same name. */
    private static void write(Chart chart, File png) throws java.io.IOException {
        chart.writePng(png);
        chart.writeSvg(new File(Table.svg(png.getPath())));
    }

    /**
     * A digitizer's raw range at FULL_SCALE and OFFSET: the lowest and highest codes of its raw samples of so many
     * bits times the gain, full scale over 2^bits; no holes.
     */
    static Chart.Range digitizerRange(int bits) {
        double gain = FULL_SCALE / Math.pow(2, bits);
        double half = Math.pow(2, bits - 1);
        return new Chart.Range(-half * gain - OFFSET, (half - 1) * gain - OFFSET, Double.NaN, gain / 2);
    }

    /**
     * The ends of an oscilloscope's code range in volts, for the channel just read, from the scaling that the
     * simulated instrument gives for it: Tektronix's signed bytes, 127 and -128, scaled by YMULT around YOFF, with
     * no holes; Agilent's bytes, clipped at 1 and 255 and a hole at 0, scaled by its preamble.
     */
    static Chart.Range scopeRange(Instruments.Instrument instrument, String resource) {
        if (instrument.commands.equals("tektronix")) {
            double ymult = lastNumber(bridgesim.VisaSim.query(resource, "WFMPre:YMUlt?"));
            double yoff = lastNumber(bridgesim.VisaSim.query(resource, "WFMPre:YOFf?"));
            return new Chart.Range((-128 - yoff) * ymult, (127 - yoff) * ymult, Double.NaN, Math.abs(ymult) / 2);
        }
        String[] f = bridgesim.VisaSim.query(resource, ":WAVeform:PREamble?").trim().split(",");
        if (f.length < 10) throw new IllegalArgumentException("not a waveform preamble: " + String.join(",", f));
        double increment = Double.parseDouble(f[7]);
        double origin = Double.parseDouble(f[8]);
        double reference = Double.parseDouble(f[9]);
        return new Chart.Range((1 - reference) * increment + origin, (255 - reference) * increment + origin,
                (0 - reference) * increment + origin, Math.abs(increment) / 2);
    }

    /** The number at the end of a reply, which may carry its header ("WFMPRE:YMULT 4.0E-2"). */
    private static double lastNumber(String reply) {
        String text = reply.trim();
        return Double.parseDouble(text.substring(text.lastIndexOf(' ') + 1));
    }

    /**
     * Why the bridge found no digitizer of this model, from the simulated driver's log of its search: the crate
     * holds none at the resource that the bridge opens. A DeviceException when a call failed otherwise (a refused
     * bench file, a failing call), so that it is not taken for an absence.
     */
    private static String absentDigitizer(String model) throws DeviceException {
        String[] calls = bridgesim.AcqirisSim.log();
        int[] statuses = bridgesim.AcqirisSim.logStatuses();
        java.util.regex.Pattern opens = java.util.regex.Pattern.compile("resourceName=\"([^\"]*)\"");
        String resource = null;
        for (int i = 0; i < calls.length; i++) {
            java.util.regex.Matcher m = opens.matcher(calls[i]);
            if (m.find()) resource = m.group(1);
            if (statuses[i] >= 0) continue;
            String function = calls[i].split(" ", 2)[0];
            if (statuses[i] == bridgesim.AcqirisSim.NOT_FOUND && function.equals("AcqrsD1_InitWithOptions")) {
                return "its crate holds no " + model + " at " + resource;
            }
            throw new DeviceException("the " + model + " digitizer was not opened: " + function + ": "
                    + bridgesim.AcqirisSim.errorText(statuses[i]));
        }
        if (resource == null) return "its crate holds no digitizer";
        return "the digitizer at " + resource + " is not a " + model;
    }

    /** Whether the simulated driver's log since it was last cleared shows a forced trigger. */
    private static boolean forcedTrigger() {
        for (String call : bridgesim.AcqirisSim.log()) if (call.startsWith("AcqrsD1_forceTrig ")) return true;
        return false;
    }

    /**
     * An oscilloscope on the simulated USB: only this one is attached, since a bridge opens the first USB
     * instrument that VISA lists. On a bench file's bench the USB stays as the file lists it (see reach). Its time
     * base comes from the simulated instrument itself.
     */
    private static void oscilloscope(Instruments.Instrument instrument, Instrument scope, File folder) throws Exception {
        String model = instrument.model;
        String resource;
        if (ON_BENCH) {
            resource = reach(model, scope);
        } else {
            bridgesim.VisaSim.detachAll();
            resource = bridgesim.VisaSim.attach(model, instrument.serial);
            if (!(Boolean) Natives.call(scope, "nativeInitialize")) {
                throw new DeviceException("the " + model + " oscilloscope was not found");
            }
        }
        String description = scope.getDescription().trim();
        try {
            Natives.call(scope, "nativeConfigure");
            File plot = new File(folder, model + ".png").getAbsoluteFile();
            // The oscilloscopes' records are placed on their trigger, at the centre of the screen.
            Chart chart = new Chart(Chart.title(model, description) + ", simulated", "the trigger");
            int traces = 0;
            for (int c : instrument.channelNumbers()) {
                final int ch = c;
                long start = System.nanoTime();
                double[] waveform = read(model, c, () -> (double[]) Natives.call(scope, "nativeGetData", ch));
                long nanos = System.nanoTime() - start;
                if (waveform == null) continue;
                traces++;
                TimeBase time = TimeBase.of(instrument, resource, waveform.length);
                chart.add(new Chart.Trace(c, 1, time.seconds(waveform.length), waveform,
                        scopeRange(instrument, resource)));
                System.out.println(new Table.Row(model, description, c, waveform.length + " points", time.increment,
                        Statistics.of(waveform), nanos / 1e6, plot.getPath()).line());
            }
            if (traces > 0) write(chart, plot);
        } finally {
            Natives.call(scope, "nativeClose");
        }
    }

    /**
     * Opens the oscilloscope of a bench file's bench through its bridge and returns the resource opened. The
     * bridge opens the first USB instrument listed: when that is another model, this one is unreachable, and
     * why is found by taking each instrument that the bridge opened off this JVM's own simulated bus in turn:
     * it is listed after the one the bridge opens, or not on the bench at all.
     */
    private static String reach(String model, Instrument scope) throws Exception {
        List<String> before = new ArrayList<>();
        while (true) {
            bridgesim.VisaSim.clearLogs();
            if (!(Boolean) Natives.call(scope, "nativeInitialize")) {
                String failed = failedCall();
                if (failed != null) throw new DeviceException("the " + model + " oscilloscope was not opened: " + failed);
                throw new Unreachable("not on this bench: its USB lists "
                        + (before.isEmpty() ? "no instrument" : "only " + String.join(", then ", before)));
            }
            String resource = openedResource();
            String opened = modelOf(resource);
            if (opened.equals(model) && before.isEmpty()) return resource;
            Natives.call(scope, "nativeClose");
            if (opened.equals(model)) {
                throw new Unreachable("listed after " + String.join(", then ", before)
                        + " on this bench's USB, and its bridge opens the first instrument listed");
            }
            before.add("the " + opened + " at " + resource);
            bridgesim.VisaSim.detach(resource);
        }
    }

    /** The model of a simulated USB instrument, by the vendor and product ids of its resource name. */
    static String modelOf(String resource) {
        String ids = resource.toUpperCase(java.util.Locale.ROOT);
        for (Instruments.Instrument instrument : Instruments.ALL) {
            if (!instrument.usb.isEmpty()
                    && ids.startsWith("USB0::" + instrument.usb.toUpperCase(java.util.Locale.ROOT) + "::")) {
                return instrument.model;
            }
        }
        return "instrument";
    }

    /**
     * The simulated VISA's first failing call since its log was cleared, with its status text; null when the only
     * failure is that no USB instrument was found.
     */
    private static String failedCall() {
        String[] calls = bridgesim.VisaSim.calls();
        int[] statuses = bridgesim.VisaSim.callStatuses();
        for (int i = 0; i < calls.length; i++) {
            if (statuses[i] >= 0) continue;
            if (statuses[i] == bridgesim.VisaSim.VI_ERROR_RSRC_NFOUND && calls[i].startsWith("viFindRsrc ")) return null;
            return calls[i].split(" ", 2)[0] + ": " + bridgesim.VisaSim.statusText(statuses[i]);
        }
        return "no call failed";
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
