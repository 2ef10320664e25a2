package labapp;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger;
import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222;
import tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * What the bridges do by design when an application uses them as it naturally would, and what the
 * application does about it. One JVM may load dc440bridge with dc222bridge (their classes lie in different
 * packages) and both oscilloscope bridges, but never dc222bridge with dp210bridge.
 */
class BehaviourByDesignTest {
    static final Object DC440_LOCK = new Object();
    static final Object DC222_LOCK = new Object();
    static final Object MSO7104_LOCK = new Object();

    @BeforeEach
    void defaultBench() {
        AcqirisSim.reset();
        VisaSim.reset();
    }

    /** The driver closes every digitizer session of the process: close the digitizers together, at the end. */
    @Test
    void closingOneDigitizerClosesTheOthers() throws DeviceException {
        AcqirisDC440 dc440 = new AcqirisDC440();
        AcqirisDC222 dc222 = new AcqirisDC222();
        synchronized (DC440_LOCK) {
            assertTrue(dc440.nativeInitialize());
        }
        synchronized (DC222_LOCK) {
            assertTrue(dc222.nativeInitialize());
        }

        synchronized (DC440_LOCK) {
            dc440.nativeClose();
        }
        synchronized (DC222_LOCK) {
            DeviceException closed = assertThrows(DeviceException.class, () -> dc222.nativeSetSamples(1000));
            assertEquals(AcqirisSim.errorText(AcqirisSim.INVALID_SESSION), closed.getMessage());
            // A digitizer that must go on after another was closed is opened again.
            assertTrue(dc222.nativeInitialize());
            dc222.nativeSetSamples(1000);
            dc222.nativeClose();
        }
    }

    /** A wait that times out is followed by a forced trigger, and the forced acquisition is returned. */
    @Test
    void aTriggerThatNeverComesStillGivesAWaveform() throws DeviceException {
        AcqirisDC440 dc440 = new AcqirisDC440();
        double[] waveform;
        synchronized (DC440_LOCK) {
            assertTrue(dc440.nativeInitialize());
            dc440.nativeConfigure(1000, 1, 1e-9, 0.0);
            // 90 % of full scale: the simulated signal never reaches it
            new DigitizerTrigger().nativeSetTrigger(0, 0, 90.0);
            AcqirisSim.clearLog();
            waveform = dc440.nativeGetData(1, 1000, 1, 100);
            dc440.nativeClose();
        }
        assertEquals(1000, waveform.length, "no exception: the application cannot tell from the result");
        assertTrue(Arrays.stream(AcqirisSim.log()).anyMatch(line -> line.startsWith("AcqrsD1_forceTrig ")));
    }

    /** A scope bridge opens the first USB instrument that VISA lists: check what it reports. */
    @Test
    void anOscilloscopeBridgeOpensTheFirstUsbInstrumentWhateverItIs() throws DeviceException {
        VisaSim.detachAll();
        VisaSim.attach("TDS2012", "C010001");
        VisaSim.attach("MSO7104", "MY47000001");
        AgilentMSO7104 scope = new AgilentMSO7104();
        synchronized (MSO7104_LOCK) {
            assertTrue(scope.nativeInitialize());
            assertTrue(scope.getDescription().startsWith("TEKTRONIX,TDS 2012"), scope.getDescription());
            assertEquals(4, scope.getChannels(), "the bridge's own count, whatever it opened");
            scope.nativeClose();
        }

        VisaSim.detachAll();
        VisaSim.attach("MSO7104", "MY47000001");
        synchronized (MSO7104_LOCK) {
            assertTrue(scope.nativeInitialize());
            assertTrue(scope.getDescription().contains(",MSO7104"), scope.getDescription());
            scope.nativeClose();
        }
    }

    /** Every MSO7104 waveform has 1000 elements; those beyond the points the instrument sent are 0. */
    @Test
    void aShortMso7104BlockIsPaddedWithZeros() throws DeviceException {
        VisaSim.detachAll();
        VisaSim.attach("MSO7104", "MY47000001");
        // levels 128, 138 and 148 with a preamble of 0.01 V per level around level 128 and 0 V
        VisaSim.overrideReply(":WAVEFORM:PREAMBLE?",
                "0,0,3,1,1.0E-06,0,0,1.0E-02,0,128\n".getBytes(StandardCharsets.ISO_8859_1));
        VisaSim.overrideReply(":WAVEFORM:DATA?", new byte[] {'#', '1', '3', (byte) 128, (byte) 138, (byte) 148, '\n'});
        AgilentMSO7104 scope = new AgilentMSO7104();
        double[] waveform;
        synchronized (MSO7104_LOCK) {
            assertTrue(scope.nativeInitialize());
            scope.nativeConfigure();
            waveform = scope.nativeGetData(1);
            scope.nativeClose();
        }
        assertEquals(1000, waveform.length);
        assertEquals(0.0, waveform[0], 1e-12);
        assertEquals(0.1, waveform[1], 1e-12);
        assertEquals(0.2, waveform[2], 1e-12);
        for (int i = 3; i < 1000; i++) assertEquals(0.0, waveform[i], "element " + i);
    }
}
