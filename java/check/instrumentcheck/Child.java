package instrumentcheck;

import java.io.PrintStream;
import java.io.UnsupportedEncodingException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The check of one bridge, in a JVM of its own that the check started: the bridge is loaded as an application
 * loads it (its device class, on java.library.path), opened, configured within its instrument's ranges, every
 * channel it reported read once, and closed. What it finds goes to stdout as lines that the check reads (see
 * Protocol); a verdict is the check's to give.
 *
 * usage: Child LIBRARY [named] [sim-control]
 * named: the bridge was named with --only, so an instrument it cannot reach fails it instead of being skipped.
 * sim-control: the JVM runs on the simulated drivers with their control classes on its class path: an
 * oscilloscope listed before this bridge's on the simulated USB is taken off it, as a lab connects only the
 * instrument of the bridge, and the digitizer driver's call log tells a forced trigger.
 */
public final class Child {
    static final String DEVICE_EXCEPTION = "tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException";
    static final int SAMPLES = 1000;
    static final int SEGMENTS = 1;
    static final double SAMPLING_INTERVAL = 1e-9;
    static final double FULL_SCALE = 1.0;
    static final double OFFSET = 0.0;
    /** DC coupling at 50 ohm, the digitizers' setting at power-up. */
    static final int COUPLING = 3;
    /** Trigger level, in percent of channel 1's full scale. */
    static final double TRIGGER_LEVEL = 10.0;
    /** How long each of a digitizer read's two waits may take, in milliseconds. */
    static final int TRIGGER_WAIT_MS = 1000;
    /** How many instruments listed before its own the check takes off the simulated USB, at most. */
    static final int MAX_DETACHED = 8;

    /** A native that threw: a DeviceException with its message, or the JVM's error as it came. */
    static final class Raised extends Exception {
        private static final long serialVersionUID = 1L;
        final Throwable cause;

        Raised(Throwable cause) {
            super(cause.getMessage());
            this.cause = cause;
        }

        boolean device() {
            return cause.getClass().getName().equals(DEVICE_EXCEPTION);
        }

        String text() {
            return device() ? "DeviceException: " + cause.getMessage() : cause.toString();
        }
    }

    /** A class that could not be found, loaded or linked: the check explains it as a load failure. */
    static final class Unlinked extends Exception {
        private static final long serialVersionUID = 1L;
        final String step;
        final LinkageError error;

        Unlinked(String step, LinkageError error) {
            super(error.toString());
            this.step = step;
            this.error = error;
        }
    }

    private final Bridge bridge;
    private final boolean named;
    private final boolean simControl;
    private final PrintStream out;

    private Child(Bridge bridge, boolean named, boolean simControl, PrintStream out) {
        this.bridge = bridge;
        this.named = named;
        this.simControl = simControl;
        this.out = out;
    }

    public static void main(String[] args) throws UnsupportedEncodingException {
        PrintStream out = new PrintStream(System.out, true, "UTF-8");
        Bridge bridge = args.length > 0 ? Bridge.named(args[0]) : null;
        if (bridge == null) {
            out.println("usage: Child LIBRARY [named] [sim-control]");
            System.exit(2);
        }
        boolean named = false;
        boolean simControl = false;
        for (int i = 1; i < args.length; i++) {
            if (args[i].equals("named")) named = true;
            else if (args[i].equals("sim-control")) simControl = true;
        }
        Child child = new Child(bridge, named, simControl, out);
        try {
            child.run();
        } catch (Unlinked e) {
            Protocol.emit(out, Protocol.LOAD_ERROR, e.step, e.error.getClass().getName(), String.valueOf(e.error.getMessage()));
        }
        Protocol.emit(out, Protocol.DONE);
        out.flush();
        System.exit(0);
    }

    private void run() throws Unlinked {
        Object device;
        try {
            device = Class.forName(bridge.deviceClass()).getConstructor().newInstance();
        } catch (LinkageError e) {
            throw new Unlinked("load", e);
        } catch (ReflectiveOperationException e) {
            if (e instanceof ClassNotFoundException) throw new Unlinked("load", new NoClassDefFoundError(bridge.deviceClass()));
            Throwable cause = e instanceof InvocationTargetException ? e.getCause() : e;
            if (cause instanceof LinkageError) throw new Unlinked("load", (LinkageError) cause);
            throw new Unlinked("load", new NoClassDefFoundError(bridge.deviceClass() + ": " + cause));
        }
        if (bridge.digitizer()) digitizer(device);
        else oscilloscope(device);
    }

    /** Calls a native (or any public method) by name, timed, and tells the check how long it took. */
    private Object call(Object target, String name, Object... args) throws Raised, Unlinked {
        Method method = null;
        for (Method m : target.getClass().getMethods()) {
            if (m.getName().equals(name) && m.getParameterCount() == args.length) method = m;
        }
        if (method == null) throw new Unlinked(name, new NoSuchMethodError(target.getClass().getName() + "." + name));
        long start = System.nanoTime();
        try {
            return method.invoke(target, args);
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof LinkageError && !(cause instanceof ExceptionInInitializerError)) {
                throw new Unlinked(name, (LinkageError) cause);
            }
            throw new Raised(cause);
        } catch (IllegalAccessException e) {
            throw new Unlinked(name, new IllegalAccessError(e.getMessage()));
        } finally {
            if (!name.startsWith("get")) Protocol.emit(out, Protocol.CALL, label(name, args), Long.toString(System.nanoTime() - start));
        }
    }

    private static String label(String name, Object... args) {
        StringBuilder s = new StringBuilder(name).append('(');
        for (int i = 0; i < args.length; i++) s.append(i == 0 ? "" : ", ").append(args[i]);
        return s.append(')').toString();
    }

    private void note(String text) {
        Protocol.emit(out, Protocol.NOTE, text);
    }

    private void failure(String text) {
        Protocol.emit(out, Protocol.FAILURE, text);
    }

    private void skip(String text) {
        Protocol.emit(out, Protocol.SKIP, text);
    }

    private void described(Object device) throws Raised, Unlinked {
        Protocol.emit(out, Protocol.DESCRIPTION, String.valueOf(call(device, "getDescription")).trim());
        Protocol.emit(out, Protocol.CHANNELS, String.valueOf(call(device, "getChannels")));
    }

    private void channel(int channel, double[] values, long nanos, Waveform.Findings findings) {
        Waveform w = Waveform.of(values);
        Protocol.emit(out, Protocol.CHANNEL, Integer.toString(channel), Integer.toString(w.length),
                Double.toString(w.min), Double.toString(w.max), Double.toString(w.mean), Double.toString(w.rms),
                Double.toString(w.deviation), Long.toString(nanos));
        for (String f : findings.failures) failure("channel " + channel + ": " + f);
        for (String n : findings.notes) note("channel " + channel + ": " + n);
    }

    private void digitizer(Object device) throws Unlinked {
        try {
            if (!(Boolean) call(device, "nativeInitialize")) {
                String why = "no " + bridge.model + " found: nativeInitialize returned false (the driver has no digitizer at "
                        + bridge.resource() + ", or it did not answer)";
                if (named) failure(why);
                else skip(why);
                call(device, "nativeClose");
                return;
            }
        } catch (Raised e) {
            failure("nativeInitialize raised " + e.text());
            return;
        }
        try {
            described(device);
            String description = String.valueOf(call(device, "getDescription"));
            int channels = (Integer) call(device, "getChannels");
            if (!bridge.describes(description)) {
                failure("the digitizer at " + bridge.resource() + " describes itself as \"" + description.trim()
                        + "\", not as a " + bridge.model);
            }
            if (channels < 1 || channels > 64) {
                failure("it reported " + channels + " channels");
                return;
            }
            Object vertical = Class.forName(bridge.classNamed("DigitizerChannel")).getConstructor().newInstance();
            Object trigger = Class.forName(bridge.classNamed("DigitizerTrigger")).getConstructor().newInstance();
            call(device, "nativeConfigure", SAMPLES, SEGMENTS, SAMPLING_INTERVAL, 0.0);
            for (int c = 1; c <= channels; c++) call(vertical, "nativeSetVertical", c, FULL_SCALE, OFFSET, COUPLING, 0);
            call(trigger, "nativeSetTrigger", 0, 0, TRIGGER_LEVEL);
            for (int c = 1; c <= channels; c++) {
                if (simControl) Sim.acqirisClearLog();
                long start = System.nanoTime();
                double[] values;
                try {
                    values = (double[]) call(device, "nativeGetData", c, SAMPLES, SEGMENTS, TRIGGER_WAIT_MS);
                } catch (Raised e) {
                    failure("channel " + c + ": nativeGetData raised " + e.text());
                    continue;
                }
                long nanos = System.nanoTime() - start;
                boolean forced = simControl ? Sim.acqirisForcedTrigger() : nanos >= TRIGGER_WAIT_MS * 1_000_000L;
                if (forced) {
                    note("channel " + c + ": no trigger came within " + TRIGGER_WAIT_MS + " ms, the bridge forced one");
                }
                channel(c, values, nanos, Waveform.digitizer(values, SAMPLES * SEGMENTS, FULL_SCALE, OFFSET));
            }
        } catch (Raised e) {
            failure(e.text());
        } catch (ReflectiveOperationException e) {
            failure("the check could not use " + bridge.library + "'s classes: " + e);
        } finally {
            try {
                if (!(Boolean) call(device, "nativeClose")) note("nativeClose returned false: a closing call failed");
            } catch (Raised e) {
                failure("nativeClose raised " + e.text());
            }
        }
    }

    private void oscilloscope(Object device) throws Unlinked {
        List<String> detached = new ArrayList<>();
        try {
            while (true) {
                if (simControl) Sim.visaClearLogs();
                if (!(Boolean) call(device, "nativeInitialize")) {
                    String why = "no USB instrument found: nativeInitialize returned false (VISA lists none, or the first one listed did not answer *IDN?)";
                    if (!detached.isEmpty()) why = "no " + bridge.model + " on the simulated USB after " + String.join(", then ", detached);
                    if (named) failure(why);
                    else skip(why);
                    call(device, "nativeClose");
                    return;
                }
                String description = String.valueOf(call(device, "getDescription")).trim();
                if (bridge.describes(description)) break;
                String resource = simControl ? Sim.visaOpenedResource() : null;
                call(device, "nativeClose");
                if (resource != null && detached.size() < MAX_DETACHED) {
                    Sim.visaDetach(resource);
                    detached.add("the \"" + description + "\" at " + resource);
                    continue;
                }
                String why = "the first USB instrument that VISA lists is \"" + description + "\", not a " + bridge.model
                        + ", and the bridge opens the first one listed: connect the " + bridge.model + " alone to check it";
                if (named) failure(why);
                else skip(why);
                return;
            }
            if (!detached.isEmpty()) {
                note("taken off the simulated USB before it, as connecting the " + bridge.model + " alone would: "
                        + String.join(", ", detached));
            }
            described(device);
        } catch (Raised e) {
            failure("nativeInitialize raised " + e.text());
            return;
        }
        try {
            int channels = (Integer) call(device, "getChannels");
            call(device, "nativeConfigure");
            for (int c = 1; c <= channels; c++) {
                long start = System.nanoTime();
                double[] values;
                try {
                    values = (double[]) call(device, "nativeGetData", c);
                } catch (Raised e) {
                    failure("channel " + c + ": nativeGetData raised " + e.text());
                    continue;
                }
                channel(c, values, System.nanoTime() - start, Waveform.oscilloscope(values, bridge.recordLength()));
            }
        } catch (Raised e) {
            failure(e.text());
        } finally {
            try {
                Object closed = call(device, "nativeClose");
                if (Boolean.FALSE.equals(closed)) note("nativeClose returned false: VISA did not close both sessions");
            } catch (Raised e) {
                failure("nativeClose raised " + e.text());
            }
        }
    }

    /** The simulated drivers' control classes (simcontrol.jar), by name: the check itself needs only the JDK. */
    static final class Sim {
        private static final Pattern OPEN = Pattern.compile("^viOpen .*name=\"([^\"]*)\"");

        private Sim() {}

        private static Object invoke(String cls, String name, Class<?>[] types, Object... args) {
            try {
                return Class.forName(cls).getMethod(name, types).invoke(null, args);
            } catch (ReflectiveOperationException | LinkageError e) {
                throw new IllegalStateException("the simulated drivers' control " + cls + "." + name + ": " + e, e);
            }
        }

        static void acqirisClearLog() {
            invoke("bridgesim.AcqirisSim", "clearLog", new Class<?>[0]);
        }

        static boolean acqirisForcedTrigger() {
            for (String call : (String[]) invoke("bridgesim.AcqirisSim", "log", new Class<?>[0])) {
                if (call.startsWith("AcqrsD1_forceTrig ")) return true;
            }
            return false;
        }

        static void visaClearLogs() {
            invoke("bridgesim.VisaSim", "clearLogs", new Class<?>[0]);
        }

        /** The resource that the bridge opened since the log was cleared, or null. */
        static String visaOpenedResource() {
            String resource = null;
            for (String call : (String[]) invoke("bridgesim.VisaSim", "calls", new Class<?>[0])) {
                Matcher m = OPEN.matcher(call);
                if (m.find()) resource = m.group(1);
            }
            return resource;
        }

        static void visaDetach(String resource) {
            invoke("bridgesim.VisaSim", "detach", new Class<?>[] {String.class}, resource);
        }
    }
}
