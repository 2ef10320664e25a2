package bridgetest;

import bridgesim.AcqirisSim;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Supplier;
import org.junit.jupiter.api.function.ThrowingSupplier;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * A whole dialogue of the bridge under test with its driver, faults included: what a recording of a bench
 * session holds, and what its replay must give back. Each step's outcome is one line of text (what the entry
 * point returned, every double of an array by its bits, or the exception's text, then the device object's
 * callbacks), so that two runs compare line by line. Steered, the simulated driver is prepared and its faults
 * are set through its control library before each step; replayed, nothing but the bridge is called.
 */
final class Dialogue {
    /** A change of the dialogue that a replay must refuse. */
    enum Variation {
        NONE, CHANNEL, SIZE, CALL_MORE;

        static Variation of(String name) {
            return name == null || name.isEmpty() ? NONE : valueOf(name.toUpperCase().replace('-', '_'));
        }
    }

    /**
     * One step: the driver function that fails (or warns) on its next call while it runs, when steered.
     *
     * @param variation the variation that this step exists for (NONE: part of every run)
     */
    record Step(String label, String fault, int status, Variation variation, ThrowingSupplier<Object> action) {}

    private final Variation variation;
    private final SimulatedDriver driver = Bridge.isDigitizer() ? Acqiris.DRIVER : Visa.DRIVER;
    private Supplier<List<String>> callbacks = List::of;

    Dialogue(Variation variation) {
        this.variation = variation;
    }

    /** The steps of the bridge under test. */
    List<Step> steps() {
        return Bridge.isDigitizer() ? digitizerSteps(DigitizerModel.underTest()) : scopeSteps(ScopeModel.underTest());
    }

    private static Step step(String label, ThrowingSupplier<Object> action) {
        return new Step(label, null, 0, Variation.NONE, action);
    }

    private static Step fault(String label, String function, int status, ThrowingSupplier<Object> action) {
        return new Step(label, function, status, Variation.NONE, action);
    }

    private List<Step> digitizerSteps(DigitizerModel model) {
        Digitizer[] d = {model.newDigitizer()};
        callbacks = () -> d[0].recorder().callbacks();
        int channel = variation == Variation.CHANNEL ? 2 : 1;
        int samples = variation == Variation.SIZE ? 150 : 200;
        List<Step> steps = new ArrayList<>(List.of(
            step("initialize", () -> d[0].initialize()),
            step("configure 200 x 1", () -> {
                d[0].configure(200, 1, 1e-9, 0.0);
                return null;
            }),
            step("vertical 1", () -> {
                d[0].setVertical(1, 1.0, 0.0, 3, 0);
                return null;
            }),
            step("trigger", () -> {
                d[0].setTrigger(0, 0, 10.0);
                return null;
            }),
            step("read channel 1, 200 samples", () -> d[0].getData(channel, samples, 1, 100)),
            step("read channel 2, 100 samples", () -> d[0].getData(2, 100, 1, 100)),
            fault("read that fails", "AcqrsD1_readData", Acqiris.FAILURE, () -> d[0].getData(1, 200, 1, 100)),
            fault("vertical that fails", "AcqrsD1_configVertical", Acqiris.FAILURE, () -> {
                d[0].setVertical(2, 2.0, 0.1, 3, 0);
                return null;
            }),
            fault("read after a wait that times out", "AcqrsD1_waitForEndOfAcquisition", Acqiris.ACQ_TIMEOUT,
                    () -> d[0].getData(1, 200, 1, 100)),
            fault("configure that warns", "AcqrsD1_configMemory", Acqiris.WARNING, () -> {
                d[0].configure(50, 2, 2e-9, 0.0);
                return null;
            }),
            step("read 2 segments of 50", () -> d[0].getData(1, 50, 2, 100)),
            new Step("a vertical more", null, 0, Variation.CALL_MORE, () -> {
                d[0].setVertical(1, 1.0, 0.0, 3, 0);
                return null;
            }),
            step("close", () -> d[0].close()),
            fault("initialize that fails", "AcqrsD1_InitWithOptions", Acqiris.FAILURE, () -> {
                d[0] = model.newDigitizer();
                return d[0].initialize();
            }),
            step("initialize again", () -> d[0].initialize()),
            step("close again", () -> d[0].close())));
        steps.removeIf(s -> s.variation() != Variation.NONE && s.variation() != variation);
        return steps;
    }

    private List<Step> scopeSteps(ScopeModel model) {
        Scope[] s = {model.newScope()};
        callbacks = () -> s[0].recorder().callbacks();
        int channel = variation == Variation.CHANNEL ? 2 : 1;
        List<Step> steps = new ArrayList<>(List.of(
            step("initialize", () -> s[0].initialize()),
            step("configure", () -> {
                s[0].configure();
                return null;
            }),
            step("read channel 1", () -> s[0].getData(channel)),
            step("read channel 2", () -> s[0].getData(2)),
            fault("read whose reply fails", "viScanf", Visa.FAILURE, () -> s[0].getData(1)),
            fault("configure that fails", "viPrintf", Visa.FAILURE, () -> {
                s[0].configure();
                return null;
            }),
            fault("read whose query warns", "viQueryf", Visa.WARNING, () -> s[0].getData(1)),
            new Step("a configure more", null, 0, Variation.CALL_MORE, () -> {
                s[0].configure();
                return null;
            }),
            step("close", () -> s[0].close()),
            fault("initialize that fails", "viOpen", Visa.FAILURE, () -> {
                s[0] = model.newScope();
                return s[0].initialize();
            }),
            step("close what it opened", () -> s[0].close()),
            step("initialize again", () -> {
                s[0] = model.newScope();
                return s[0].initialize();
            }),
            step("close again", () -> s[0].close())));
        steps.removeIf(x -> x.variation() != Variation.NONE && x.variation() != variation);
        return steps;
    }

    /** The simulated driver at its start, for a steered run. */
    static void prepare() {
        if (Bridge.isDigitizer()) {
            AcqirisSim.reset();
        } else {
            Visa.onlyAttached(ScopeModel.underTest(), 50);
        }
    }

    /** Runs one step: its fault set first when steered. */
    Object run(Step step, boolean steered) throws Throwable {
        if (steered && step.fault() != null) driver.fail().set(step.fault(), step.status(), 1);
        try {
            return step.action().get();
        } catch (DeviceException e) {
            return e;
        } finally {
            if (steered && step.fault() != null) driver.clearFaults().run();
        }
    }

    /** The step's outcome and the callbacks of the device object in use, as one line. */
    String outcome(Step step, Object outcome) {
        return step.label() + ": " + describe(outcome) + ", callbacks " + oneLine(String.valueOf(callbacks.get()));
    }

    /** An outcome as one line: "returned X", "array N BITS...", or "raised TEXT" (escaped to stay one line). */
    static String describe(Object outcome) {
        if (outcome instanceof DeviceException e) return "raised " + oneLine(e.getMessage());
        if (outcome instanceof double[] values) {
            StringBuilder text = new StringBuilder("array ").append(values.length);
            for (double v : values) text.append(' ').append(Long.toHexString(Double.doubleToRawLongBits(v)));
            return text.toString();
        }
        return "returned " + outcome;
    }

    static String oneLine(String text) {
        return text == null ? "null" : text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
    }
}
