package labapp;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;
import tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012;

/**
 * An application's own test of how it copes with instrument faults, run against the simulated drivers: the
 * next acquisition times out, the oscilloscope sends a malformed curve block, the oscilloscope is unplugged.
 * The bench is a DC440 digitizer and a TDS2012 oscilloscope, each driven through its bridge as the
 * application drives it: every call of one bridge library under that library's own lock.
 */
class InstrumentFaultsTest {
    /** One lock per bridge library, whatever objects of its classes the application holds. */
    static final Object DC440_LOCK = new Object();
    static final Object TDS2012_LOCK = new Object();

    static final int SAMPLES = 500;
    static final int SEGMENTS = 4;
    static final int TIMEOUT_MS = 1000;

    AcqirisDC440 digitizer;
    TektronixTDS2012 scope;
    String scopeResource;

    @BeforeEach
    void openTheBench() throws DeviceException {
        AcqirisSim.reset();  // the three default digitizers, no faults, an empty call log
        VisaSim.reset();
        VisaSim.detachAll();  // only the oscilloscope this application expects on the USB
        scopeResource = VisaSim.attach("TDS2012", "C010001");
        VisaSim.setTimeout(200);  // a reply that never comes fails after 200 ms instead of 2 s

        synchronized (DC440_LOCK) {
            digitizer = new AcqirisDC440();  // loads dc440bridge: before DigitizerChannel and DigitizerTrigger
            assertTrue(digitizer.nativeInitialize());
            digitizer.nativeConfigure(SAMPLES, SEGMENTS, 1e-9, 0.0);  // 1 ns sampling interval, no delay
            new DigitizerChannel().nativeSetVertical(1, 1.0, 0.0, 3, 0);  // 1 V full scale, DC 50 ohm, full bandwidth
            new DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);  // DC, rising edge, 10 % of full scale
        }
        synchronized (TDS2012_LOCK) {
            scope = new TektronixTDS2012();
            assertTrue(scope.nativeInitialize());
            scope.nativeConfigure();  // replies without headers: needed before every nativeGetData
        }
        AcqirisSim.clearLog();
        VisaSim.clearLogs();
    }

    @AfterEach
    void closeTheBench() {
        synchronized (DC440_LOCK) {
            digitizer.nativeClose();
        }
        synchronized (TDS2012_LOCK) {
            scope.nativeClose();
        }
    }

    /** The driver calls made since the log was last cleared, by name. */
    static List<String> driverCalls() {
        List<String> names = new ArrayList<>();
        for (String line : AcqirisSim.log()) names.add(line.split(" ", 2)[0]);
        return names;
    }

    @Test
    void theNextAcquisitionTimesOut() throws DeviceException {
        // Both waits of the next read time out: the bridge forces a trigger after the first one, and stops
        // the acquisition and raises the time-out after the second.
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", AcqirisSim.ACQ_TIMEOUT, 1);
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", AcqirisSim.ACQ_TIMEOUT, 2);
        DeviceException timedOut;
        synchronized (DC440_LOCK) {
            timedOut = assertThrows(DeviceException.class,
                    () -> digitizer.nativeGetData(1, SAMPLES, SEGMENTS, TIMEOUT_MS));
        }
        assertEquals(AcqirisSim.errorText(AcqirisSim.ACQ_TIMEOUT), timedOut.getMessage());
        assertTrue(driverCalls().contains("AcqrsD1_forceTrig"));
        assertTrue(driverCalls().contains("AcqrsD1_stopAcquisition"));
        assertFalse(driverCalls().contains("AcqrsD1_readData"), "nothing was read");

        // The faults were one-shot: the application's retry gets a waveform, segment after segment.
        double[] waveform;
        synchronized (DC440_LOCK) {
            waveform = digitizer.nativeGetData(1, SAMPLES, SEGMENTS, TIMEOUT_MS);
        }
        assertEquals(SAMPLES * SEGMENTS, waveform.length);
    }

    @Test
    void aMalformedCurveBlockIsRefusedAndTheNextCurveIsWhole() throws DeviceException {
        // The next reply to CURVE? is these bytes instead of "#42500" and 2500 points.
        VisaSim.overrideReply("CURVE?", "X15abcde\n".getBytes(StandardCharsets.ISO_8859_1));
        DeviceException refused;
        synchronized (TDS2012_LOCK) {
            refused = assertThrows(DeviceException.class, () -> scope.nativeGetData(1));
        }
        assertEquals("malformed curve block: it does not begin with '#'", refused.getMessage());

        double[] curve;
        synchronized (TDS2012_LOCK) {
            curve = scope.nativeGetData(1);
        }
        assertEquals(2500, curve.length, "what was left of the bad reply does not disturb the next transfer");
    }

    @Test
    void anUnpluggedOscilloscopeFailsUntilItIsBackAndOpenedAgain() throws DeviceException {
        assertTrue(VisaSim.detach(scopeResource));
        synchronized (TDS2012_LOCK) {
            DeviceException lost = assertThrows(DeviceException.class, () -> scope.nativeGetData(1));
            assertEquals(VisaSim.statusText(VisaSim.VI_ERROR_CONN_LOST), lost.getMessage());
            scope.nativeClose();  // raises nothing, whatever VISA says
            assertFalse(scope.nativeInitialize(), "nothing on the USB");
            scope.nativeClose();  // a failed nativeInitialize leaves the resource manager session open
        }

        VisaSim.attach("TDS2012", "C010001");  // plugged in again
        double[] curve;
        synchronized (TDS2012_LOCK) {
            assertTrue(scope.nativeInitialize());
            scope.nativeConfigure();
            curve = scope.nativeGetData(2);
        }
        assertEquals(2500, curve.length);
    }
}
