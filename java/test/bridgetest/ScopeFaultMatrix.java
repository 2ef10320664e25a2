package bridgetest;

import bridgesim.VisaSim;
import java.util.List;
import java.util.Set;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The fault matrix of an oscilloscope bridge (see FaultMatrix). */
abstract class ScopeFaultMatrix extends FaultMatrix {
    /** The oscilloscope's four natives, whatever its class. */
    interface Scope {
        boolean initialize();

        void configure() throws DeviceException;

        double[] getData(int channel) throws DeviceException;

        Object close();
    }

    private final String model;
    private final String serial;
    private Scope scope;

    ScopeFaultMatrix(String model, String serial) {
        this.model = model;
        this.serial = serial;
    }

    abstract Scope newScope();

    /** What a failed nativeInitialize closes, after the failing call. */
    abstract List<String> closedByFailedInitialize();

    /** The calls of the transfer whose status is not examined. */
    abstract Set<String> ignoredByTransfer();

    private void open() {
        if (!scope.initialize()) throw new AssertionError("initialize failed");
    }

    private void configured() {
        open();
        try {
            scope.configure();
        } catch (DeviceException e) {
            throw new AssertionError(e);
        }
    }

    @Override
    List<EntryPoint> entryPoints() {
        return List.of(
            new EntryPoint("nativeInitialize", Report.FALSE, () -> { }, () -> scope.initialize(), Set.of(),
                    closedByFailedInitialize()),
            new EntryPoint("nativeConfigure", Report.EXCEPTION, this::open, () -> {
                scope.configure();
                return null;
            }, Set.of(), List.of()),
            new EntryPoint("nativeGetData", Report.EXCEPTION, this::configured, () -> scope.getData(1),
                    ignoredByTransfer(), List.of()),
            new EntryPoint("nativeClose", Report.NOTHING, this::open, () -> scope.close(), Set.of("viClose"), List.of()));
    }

    @Override
    void resetDriver() {
        VisaSim.reset();
        VisaSim.detachAll();
        VisaSim.attach(model, serial);
        VisaSim.setTimeout(50);
        scope = newScope();
    }

    @Override
    List<String> callNames() {
        return Visa.names();
    }

    @Override
    void clearLog() {
        VisaSim.clearLogs();
    }

    @Override
    void fail(String call, int status, int nth) {
        VisaSim.failCall(call, status, nth);
    }

    @Override
    void clearFaults() {
        VisaSim.clearFaults();
    }

    @Override
    String textOf(int status) {
        return VisaSim.statusText(status);
    }

    @Override
    String messageCall() {
        return "viStatusDesc";
    }

    @Override
    int failureStatus() {
        return Visa.FAILURE;
    }

    @Override
    int warningStatus() {
        return Visa.WARNING;
    }

    @Override
    void cleanSession() throws DeviceException {
        Scope fresh = newScope();
        if (!fresh.initialize()) throw new AssertionError("initialize after a fault");
        fresh.configure();
        if (fresh.getData(1).length == 0) throw new AssertionError("no waveform after a fault");
        fresh.close();
    }
}
