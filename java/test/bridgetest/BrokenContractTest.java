package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440;
import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222;
import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210;
import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;

/**
 * A bridge loaded by an application whose classes break the contract: DeviceException is missing and the
 * device class has no setChannels. Runs in a JVM whose class path is arranged so (see tests/CMakeLists.txt),
 * for the digitizer bridge named by the system property "bridge". Nothing here may make the JVM load
 * DeviceException (reflection on the device class would, and so would the adapters, whose subclasses also
 * bring their own setChannels): the natives are called directly on the plain classes.
 */
class BrokenContractTest {
    /** One digitizer bridge's device object and its natives: a read of 10 samples, and one that it refuses. */
    record Device(Instrument device, Executable initialize, Executable setSamples, Executable read,
            Executable refusedRead) {}

    Device bridge;

    static Device of(String library) {
        switch (library) {
            case "dc440bridge": {
                AcqirisDC440 d = new AcqirisDC440();
                return new Device(d, d::nativeInitialize, () -> d.nativeSetSamples(100),
                        () -> d.nativeGetData(1, 10, 1, 100), () -> d.nativeGetData(1, -1, 1, 100));
            }
            case "dc222bridge": {
                AcqirisDC222 d = new AcqirisDC222();
                return new Device(d, d::nativeInitialize, () -> d.nativeSetSamples(100),
                        () -> d.nativeGetData(1, 10, 1, 100), () -> d.nativeGetData(1, -1, 1, 100));
            }
            case "dp210bridge": {
                AcqirisDP210 d = new AcqirisDP210();
                return new Device(d, d::nativeInitialize, () -> d.nativeSetSamples(100),
                        () -> d.nativeGetData(1, 10, 1, 100), () -> d.nativeGetData(1, -1, 1, 100));
            }
            default:
                throw new AssertionError("no digitizer bridge: " + library);
        }
    }

    @BeforeEach
    void load() {
        AcqirisSim.reset();
        bridge = of(Bridge.library());
    }

    static Throwable thrown(Executable call) {
        try {
            call.execute();
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    @Test
    void aMissingCallbackLeavesNoSuchMethodErrorPending() {
        Throwable failure = thrown(bridge.initialize());
        assertNotNull(failure);
        assertEquals(NoSuchMethodError.class, failure.getClass());
        assertTrue(failure.getMessage().contains("setChannels"), failure.getMessage());
        assertNotNull(bridge.device().getDescription(), "setDescription was called before setChannels was looked up");
    }

    @Test
    void aMissingExceptionClassLeavesNoClassDefFoundErrorPending() {
        thrown(bridge.initialize());
        AcqirisSim.failCall("AcqrsD1_configMemory", 0xBFFA4F01, 0);
        Throwable failure = thrown(bridge.setSamples());
        assertNotNull(failure);
        assertEquals(NoClassDefFoundError.class, failure.getClass());
        assertTrue(failure.getMessage().contains("DeviceException"), failure.getMessage());

        AcqirisSim.failCall("AcqrsD1_readData", 0xBFFA4F01, 0);
        assertEquals(NoClassDefFoundError.class, thrown(bridge.read()).getClass());
        // the bridge's own refusal takes the same road
        assertEquals(NoClassDefFoundError.class, thrown(bridge.refusedRead()).getClass());
        AcqirisSim.clearFaults();
        assertNull(thrown(bridge.setSamples()), "the next call works");
    }
}
