package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.VisaSim;
import java.util.Random;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The long run of an oscilloscope bridge, on one channel after another. */
abstract class ScopeLongRun extends LongRun {
    private final String model;
    private final String serial;
    private final int channels;
    private final int points;
    private final String[] transferCalls;
    private final int maxNth;
    private final ScopeFaultMatrix.Scope scope;

    /** transferCalls: calls that a transfer makes at least maxNth times each, one of which is made to fail. */
    ScopeLongRun(String model, String serial, int channels, int points, String[] transferCalls, int maxNth,
            ScopeFaultMatrix.Scope scope) {
        this.model = model;
        this.serial = serial;
        this.channels = channels;
        this.points = points;
        this.transferCalls = transferCalls;
        this.maxNth = maxNth;
        this.scope = scope;
        VisaSim.reset();
        VisaSim.detachAll();
        VisaSim.attach(model, serial);
        VisaSim.setTimeout(50);
    }

    @Override
    void initialize() throws DeviceException {
        assertTrue(scope.initialize(), model + " " + serial);
        scope.configure();
    }

    @Override
    void close() {
        scope.close();
    }

    @Override
    void acquire(int i, Random random) throws DeviceException {
        assertEquals(points, scope.getData(1 + i % channels).length);
    }

    @Override
    String injectFault(Random random) {
        String call = transferCalls[random.nextInt(transferCalls.length)];
        VisaSim.failCall(call, Visa.FAILURE, 1 + random.nextInt(maxNth));
        return call;
    }

    @Override
    void acquireFailing(int i, Random random) throws DeviceException {
        scope.getData(1);
    }

    @Override
    void clearFaultsAndLogs() {
        VisaSim.clearFaults();
        VisaSim.clearLogs();
    }
}
