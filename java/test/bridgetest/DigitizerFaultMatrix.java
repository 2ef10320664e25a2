package bridgetest;

import bridgesim.AcqirisSim;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The fault matrix of a digitizer bridge (see FaultMatrix), one subclass per build, each in its own JVM. */
abstract class DigitizerFaultMatrix extends FaultMatrix {
    private final Model model;
    private Digitizer digitizer;

    DigitizerFaultMatrix(Model model) {
        this.model = model;
        this.digitizer = model.factory.get();
    }

    private void open() {
        try {
            if (!digitizer.initialize()) throw new AssertionError("initialize failed");
        } catch (DeviceException e) {
            throw new AssertionError(e);
        }
    }

    private void openForRead(double triggerLevel) {
        open();
        try {
            digitizer.configure(100, 2, 1e-9, 0.0);
            digitizer.setVertical(1, 1.0, 0.0, 3, 0);
            digitizer.setTrigger(0, 0, triggerLevel);
        } catch (DeviceException e) {
            throw new AssertionError(e);
        }
    }

    @Override
    List<EntryPoint> entryPoints() {
        Set<String> none = Set.of();
        Set<String> waits = Set.of("AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_forceTrig", "AcqrsD1_stopAcquisition");
        return List.of(
            new EntryPoint("nativeInitialize", Report.FALSE, () -> { }, () -> digitizer.initialize(), none, List.of()),
            new EntryPoint("nativeClose", Report.NOTHING, this::open, () -> digitizer.close(),
                    Set.of("AcqrsD1_stopAcquisition", "AcqrsD1_closeAll"), List.of()),
            new EntryPoint("nativeConfigure", Report.EXCEPTION, this::open, () -> {
                digitizer.configure(100, 2, 1e-9, 0.0);
                return null;
            }, none, List.of()),
            new EntryPoint("nativeSetSamples", Report.EXCEPTION, this::open, () -> {
                digitizer.setSamples(100);
                return null;
            }, none, List.of()),
            new EntryPoint("nativeSetHorizontal", Report.EXCEPTION, this::open, () -> {
                digitizer.setHorizontal(1e-9, 0.0);
                return null;
            }, none, List.of()),
            new EntryPoint("DigitizerChannel.nativeSetVertical", Report.EXCEPTION, this::open, () -> {
                digitizer.setVertical(1, 1.0, 0.0, 3, 0);
                return null;
            }, none, List.of()),
            new EntryPoint("DigitizerTrigger.nativeSetTrigger", Report.EXCEPTION, this::open, () -> {
                digitizer.setTrigger(0, 0, 10.0);
                return null;
            }, none, List.of()),
            new EntryPoint("nativeGetData", Report.EXCEPTION, () -> openForRead(10.0),
                    () -> digitizer.getData(1, 100, 2, 100), waits, List.of()),
            new EntryPoint("nativeGetData with a forced trigger", Report.EXCEPTION, () -> openForRead(90.0),
                    () -> digitizer.getData(1, 100, 2, 100), waits, List.of()));
    }

    @Override
    void resetDriver() {
        AcqirisSim.reset();
        digitizer = model.factory.get();
    }

    @Override
    List<String> callNames() {
        return DigitizerBridgeTests.calls();
    }

    @Override
    void clearLog() {
        AcqirisSim.clearLog();
    }

    @Override
    void fail(String call, int status, int nth) {
        AcqirisSim.failCall(call, status, nth);
    }

    @Override
    void clearFaults() {
        AcqirisSim.clearFaults();
    }

    @Override
    String textOf(int status) {
        return AcqirisSim.errorText(status);
    }

    @Override
    String messageCall() {
        return "AcqrsD1_errorMessage";
    }

    @Override
    int failureStatus() {
        return DigitizerBridgeTests.FAILURE;
    }

    @Override
    int warningStatus() {
        return DigitizerBridgeTests.WARNING;
    }

    @Override
    void cleanSession() throws DeviceException {
        Digitizer fresh = model.factory.get();
        if (!fresh.initialize()) throw new AssertionError("initialize after a fault");
        fresh.configure(50, 2, 1e-9, 0.0);
        fresh.setSamples(50);
        fresh.setHorizontal(1e-9, 0.0);
        fresh.setVertical(1, 1.0, 0.0, 3, 0);
        fresh.setTrigger(0, 0, 10.0);
        double[] waveform = fresh.getData(1, 50, 1, 100);
        if (waveform.length != 50) throw new AssertionError(Arrays.toString(waveform));
        fresh.close();
    }
}
