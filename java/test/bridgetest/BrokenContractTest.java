package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440;
import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222;
import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210;
import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;

/**
 * A bridge loaded by an application whose classes break the contract: DeviceException is missing and the
 * device class has no setChannels. Runs in a JVM whose class path is arranged so (see tests/CMakeLists.txt),
 * for the model named by the system property "bridge.model". Nothing here may make the JVM load
 * DeviceException (reflection on the device class would): the natives are called directly.
 */
class BrokenContractTest {
    interface Call {
        void run() throws Throwable;
    }

    interface GetData {
        double[] run(int channel, int samples, int segments, int timeout) throws Throwable;
    }

    Instrument device;
    Call initialize;
    Call setSamples;
    GetData getData;

    @BeforeEach
    void load() {
        AcqirisSim.reset();
        switch (System.getProperty("bridge.model")) {
            case "DC440": {
                AcqirisDC440 d = new AcqirisDC440();
                device = d;
                initialize = d::nativeInitialize;
                setSamples = () -> d.nativeSetSamples(100);
                getData = d::nativeGetData;
                break;
            }
            case "DC222": {
                AcqirisDC222 d = new AcqirisDC222();
                device = d;
                initialize = d::nativeInitialize;
                setSamples = () -> d.nativeSetSamples(100);
                getData = d::nativeGetData;
                break;
            }
            case "DP210": {
                AcqirisDP210 d = new AcqirisDP210();
                device = d;
                initialize = d::nativeInitialize;
                setSamples = () -> d.nativeSetSamples(100);
                getData = d::nativeGetData;
                break;
            }
            default: throw new AssertionError(System.getProperty("bridge.model"));
        }
    }

    static Throwable thrown(Call call) {
        try {
            call.run();
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    @Test
    void aMissingCallbackLeavesNoSuchMethodErrorPending() {
        Throwable failure = thrown(initialize);
        assertNotNull(failure);
        assertEquals(NoSuchMethodError.class, failure.getClass());
        assertTrue(failure.getMessage().contains("setChannels"), failure.getMessage());
        assertNotNull(device.getDescription(), "setDescription was called before setChannels was looked up");
    }

    @Test
    void aMissingExceptionClassLeavesNoClassDefFoundErrorPending() {
        thrown(initialize);
        AcqirisSim.failCall("AcqrsD1_configMemory", 0xBFFA4F01, 0);
        Throwable failure = thrown(setSamples);
        assertNotNull(failure);
        assertEquals(NoClassDefFoundError.class, failure.getClass());
        assertTrue(failure.getMessage().contains("DeviceException"), failure.getMessage());

        AcqirisSim.failCall("AcqrsD1_readData", 0xBFFA4F01, 0);
        assertEquals(NoClassDefFoundError.class, thrown(() -> getData.run(1, 10, 1, 100)).getClass());
        // the bridge's own refusal takes the same road
        assertEquals(NoClassDefFoundError.class, thrown(() -> getData.run(1, -1, 1, 100)).getClass());
        AcqirisSim.clearFaults();
        assertNull(thrown(setSamples), "the next call works");
    }
}
