package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;

/**
 * A bridge loaded by an application whose classes break the contract: DeviceException is missing and the
 * device class has no setChannels. Runs in a JVM whose class path is arranged so (see tests/CMakeLists.txt),
 * for the digitizer bridge named by the system property "bridge". Nothing here may make the JVM load
 * DeviceException (reflection on the device class would, and so would the adapters, whose subclasses also
 * bring their own setChannels): the natives are called directly on the plain classes, through the
 * bridge's generated <model>Plain.
 */
class BrokenContractTest {
    /** One digitizer bridge's device object and its natives: a read of 10 samples, and one that it refuses. */
    record Device(Instrument device, Executable initialize, Executable setSamples, Executable read,
            Executable refusedRead) {}

    Device bridge;

    @BeforeEach
    void load() {
        AcqirisSim.reset();
        BridgeTable.Row row = Bridge.row();
        if (row.plain() == null) throw new AssertionError("no digitizer bridge: " + row.library());
        bridge = row.plain().get();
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
