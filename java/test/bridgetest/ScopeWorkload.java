package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.VisaSim;
import java.util.Random;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The long run of an oscilloscope bridge, on one channel after another. */
final class ScopeWorkload implements LongRunTest.Workload {
    private final ScopeModel model;
    private final Scope scope;

    ScopeWorkload(ScopeModel model) {
        this.model = model;
        this.scope = model.newScope();
        Visa.onlyAttached(model, 50);
    }

    @Override
    public void initialize() throws DeviceException {
        assertTrue(scope.initialize(), model.model() + " " + model.serial());
        scope.configure();
    }

    @Override
    public void close() {
        scope.close();
    }

    /** Every channel: one shape of transfer each. */
    @Override
    public void everyShape() throws DeviceException {
        for (int channel = 1; channel <= model.channels(); channel++) assertEquals(model.points(), scope.getData(channel).length);
        clearFaultsAndLogs();
    }

    @Override
    public void acquire(int i, Random random) throws DeviceException {
        assertEquals(model.points(), scope.getData(1 + i % model.channels()).length);
    }

    @Override
    public String injectFault(Random random) {
        String call = model.transferCalls().get(random.nextInt(model.transferCalls().size()));
        VisaSim.failCall(call, Visa.FAILURE, 1 + random.nextInt(model.maxNth()));
        return call;
    }

    @Override
    public void acquireFailing() throws DeviceException {
        scope.getData(1);
    }

    @Override
    public void clearFaultsAndLogs() {
        VisaSim.clearFaults();
        VisaSim.clearLogs();
    }
}
