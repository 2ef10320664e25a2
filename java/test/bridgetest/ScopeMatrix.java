package bridgetest;

import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgetest.FaultMatrixTest.EntryPoint;
import bridgetest.FaultMatrixTest.Report;
import java.util.List;
import java.util.Set;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** An oscilloscope bridge's entry points for the fault matrix. */
final class ScopeMatrix implements FaultMatrixTest.Subject {
    private final ScopeModel model;
    private Scope scope;

    ScopeMatrix(ScopeModel model) {
        this.model = model;
        this.scope = model.newScope();
    }

    private void open() {
        assertTrue(scope.initialize(), "initialize");
    }

    private void configured() throws DeviceException {
        open();
        scope.configure();
    }

    @Override
    public SimulatedDriver driver() {
        return Visa.DRIVER;
    }

    @Override
    public void reset() {
        Visa.onlyAttached(model, 50);
        scope = model.newScope();
    }

    @Override
    public List<String> callbacks() {
        return scope.recorder().callbacks();
    }

    @Override
    public List<EntryPoint> entryPoints() {
        Report closeReport = model.closeReturnsResult() ? Report.FALSE : Report.NOTHING;
        return List.of(
            new EntryPoint("nativeInitialize", Report.FALSE, () -> { }, () -> scope.initialize(), Set.of(),
                    model.closedByFailedInitialize()),
            new EntryPoint("nativeConfigure", Report.EXCEPTION, this::open, () -> {
                scope.configure();
                return null;
            }, Set.of(), List.of()),
            new EntryPoint("nativeGetData", Report.EXCEPTION, this::configured, () -> scope.getData(1),
                    model.ignoredByTransfer(), List.of()),
            new EntryPoint("nativeClose", closeReport, this::open, () -> scope.close(), Set.of("viClose"), List.of()));
    }

    @Override
    public void cleanSession() throws DeviceException {
        Scope fresh = model.newScope();
        assertTrue(fresh.initialize(), "initialize after a fault");
        fresh.configure();
        assertNotEquals(0, fresh.getData(1).length, "a transfer after a fault");
        fresh.close();
    }
}
