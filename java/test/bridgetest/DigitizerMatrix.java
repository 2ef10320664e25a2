package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import bridgetest.FaultMatrixTest.EntryPoint;
import bridgetest.FaultMatrixTest.Report;
import java.util.List;
import java.util.Set;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** A digitizer bridge's entry points for the fault matrix. */
final class DigitizerMatrix implements FaultMatrixTest.Subject {
    private final DigitizerModel model;
    private Digitizer digitizer;

    DigitizerMatrix(DigitizerModel model) {
        this.model = model;
        this.digitizer = model.newDigitizer();
    }

    private void open() {
        assertTrue(digitizer.initialize(), "initialize");
    }

    private void openForRead(double triggerLevel) throws DeviceException {
        open();
        digitizer.configure(100, 2, 1e-9, 0.0);
        digitizer.setVertical(1, 1.0, 0.0, 3, 0);
        digitizer.setTrigger(0, 0, triggerLevel);
    }

    @Override
    public SimulatedDriver driver() {
        return Acqiris.DRIVER;
    }

    @Override
    public void reset() {
        AcqirisSim.reset();
        digitizer = model.newDigitizer();
    }

    @Override
    public List<String> callbacks() {
        return digitizer.recorder().callbacks();
    }

    @Override
    public List<EntryPoint> entryPoints() {
        Set<String> none = Set.of();
        Set<String> waits = Set.of("AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_forceTrig", "AcqrsD1_stopAcquisition");
        return List.of(
            new EntryPoint("nativeInitialize", Report.FALSE, () -> { }, () -> digitizer.initialize(), none, List.of()),
            new EntryPoint("nativeClose", Report.FALSE, this::open, () -> digitizer.close(),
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
    public void cleanSession() throws DeviceException {
        Digitizer fresh = model.newDigitizer();
        assertTrue(fresh.initialize(), "initialize after a fault");
        fresh.configure(50, 2, 1e-9, 0.0);
        fresh.setSamples(50);
        fresh.setHorizontal(1e-9, 0.0);
        fresh.setVertical(1, 1.0, 0.0, 3, 0);
        fresh.setTrigger(0, 0, 10.0);
        assertEquals(50, fresh.getData(1, 50, 1, 100).length, "a read after a fault");
        fresh.close();
    }
}
