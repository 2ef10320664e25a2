package labapp;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger;
import tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;
import tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012;

/**
 * The recipes of recipes.md, each between its "recipe" and "end" comments: the page shows those lines as
 * they are here (GuideSnippetsTest), and these tests run them against the simulated instruments.
 */
class RecipesTest {
    @BeforeEach
    void defaultBench() {
        AcqirisSim.reset();
        VisaSim.reset();
    }

    @Test
    void openConfigureAcquire() throws DeviceException {
        // recipe: open-configure-acquire
        AcqirisDC440 digitizer = new AcqirisDC440();
        if (!digitizer.nativeInitialize()) throw new IllegalStateException("no DC440 at PCI::BUS29::SLOT14");
        double[] volts;
        try {
            digitizer.nativeConfigure(1000, 1, 1e-9, 0.0);            // 1000 samples, 1 segment, 1 ns, no delay
            new DigitizerChannel().nativeSetVertical(1, 1.0, 0.0, 3, 0);  // 1 V full scale, DC 50 ohm
            new DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);       // DC, rising, 10 % of full scale
            volts = digitizer.nativeGetData(1, 1000, 1, 500);          // channel 1, 500 ms a wait
        } finally {
            digitizer.nativeClose();
        }
        // end
        assertEquals(1000, volts.length);
    }

    @Test
    void voltsAgainstTime() throws DeviceException {
        AcqirisDC440 digitizer = new AcqirisDC440();
        assertTrue(digitizer.nativeInitialize());
        try {
            digitizer.nativeConfigure(500, 2, 2e-9, 0.0);
            double[] volts = digitizer.nativeGetData(1, 500, 2, 500);
            // recipe: volts-against-time
            int samples = 500;                  // as given to nativeConfigure
            double samplingInterval = 2e-9;     // seconds, as given to nativeConfigure
            int segments = volts.length / samples;
            for (int k = 0; k < segments; k++) {
                for (int j = 0; j < samples; j++) {
                    double t = j * samplingInterval;        // seconds after the segment's first sample
                    double v = volts[k * samples + j];      // volts
                    plot(k, t, v);
                }
            }
            // end
            assertEquals(2, segments);
            assertEquals(1000, points.size());
            assertEquals(499 * 2e-9, points.get(999)[1], 1e-18);
        } finally {
            digitizer.nativeClose();
        }
    }

    final List<double[]> points = new ArrayList<>();

    void plot(int segment, double t, double v) {
        points.add(new double[] {segment, t, v});
    }

    @Test
    void severalChannels() throws DeviceException {
        VisaSim.detach(VisaSim.TDS2012_RESOURCE);  // the MSO7104 alone on the bus
        // recipe: several-channels
        AgilentMSO7104 scope = new AgilentMSO7104();
        if (!scope.nativeInitialize()) throw new IllegalStateException("no USB oscilloscope");
        List<double[]> waveforms = new ArrayList<>();
        try {
            if (!scope.getDescription().contains("MSO7104")) throw new IllegalStateException(scope.getDescription());
            scope.nativeConfigure();
            // Only 1 to getChannels(): another number raises nothing and gives the previous channel's waveform.
            for (int channel = 1; channel <= scope.getChannels(); channel++) {
                waveforms.add(scope.nativeGetData(channel));
            }
        } finally {
            scope.nativeClose();
        }
        // end
        assertEquals(4, waveforms.size());
    }

    /** The previous channel's waveform, with nothing raised, for a channel the instrument does not have. */
    @Test
    void aChannelBeyondTheCountGivesThePreviousChannelsWaveform() throws DeviceException {
        VisaSim.reset();
        TektronixTDS2012 tds = new TektronixTDS2012();
        assertTrue(tds.nativeInitialize());
        try {
            tds.nativeConfigure();
            double[] two = tds.nativeGetData(2);
            for (int channel : new int[] {3, 0, 99}) assertArrayEquals(two, tds.nativeGetData(channel), "CH" + channel);
            assertTrue(!java.util.Arrays.equals(two, tds.nativeGetData(1)));
        } finally {
            tds.nativeClose();
        }
        VisaSim.reset();
        VisaSim.detach(VisaSim.TDS2012_RESOURCE);
        AgilentMSO7104 mso = new AgilentMSO7104();
        assertTrue(mso.nativeInitialize());
        try {
            mso.nativeConfigure();
            double[] three = mso.nativeGetData(3);
            for (int channel : new int[] {5, 0, -1}) {
                double[] got = mso.nativeGetData(channel);
                assertEquals(three.length, got.length, "CHAN" + channel);
                assertEquals(VisaSim.query(VisaSim.MSO7104_RESOURCE, ":WAVeform:SOURce?"), "CHAN3", "CHAN" + channel);
            }
        } finally {
            mso.nativeClose();
        }
    }

    @Test
    void handlingDeviceException() {
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", AcqirisSim.ACQ_TIMEOUT, 1);
        AcqirisSim.failCall("AcqrsD1_waitForEndOfAcquisition", AcqirisSim.ACQ_TIMEOUT, 2);
        AcqirisDC440 digitizer = new AcqirisDC440();
        assertTrue(digitizer.nativeInitialize());
        double[] volts = null;
        String failure = null;
        // recipe: device-exception
        try {
            digitizer.nativeConfigure(1000, 1, 1e-9, 0.0);
            volts = digitizer.nativeGetData(1, 1000, 1, 500);
        } catch (DeviceException e) {
            // The driver's own text for its status; no status number comes with it.
            failure = "DC440: " + e.getMessage();
        } finally {
            digitizer.nativeClose();
        }
        // end
        assertEquals(null, volts);
        assertEquals("DC440: " + AcqirisSim.errorText(AcqirisSim.ACQ_TIMEOUT), failure);
    }
}
