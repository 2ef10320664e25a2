import tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger;
import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;
import tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012;

/**
 * A first acquisition from each family: a digitizer (a DC440, or a DP210 with the argument DP210) and a
 * TDS2012 oscilloscope, each opened, configured, read and closed, with a line of figures per waveform.
 * Plain Java 8, nothing but contract.jar on the class path; the same program runs against the real drivers
 * or the simulated ones. On Windows the DC440 bridge is 64-bit and the oscilloscope bridges 32-bit: a
 * 32-bit JVM runs it with DP210, the one digitizer whose bridge is 32-bit too.
 */
public final class FirstAcquisition {
    static final int SAMPLES = 1000;           // samples per segment
    static final int SEGMENTS = 1;
    static final double SAMPLING_INTERVAL = 1e-9;  // seconds: 1 GS/s
    static final double DELAY_TIME = 0.0;      // seconds from the trigger
    static final int TIMEOUT_MS = 1000;        // each of the bridge's two waits for the trigger

    private FirstAcquisition() {}

    public static void main(String[] args) {
        boolean dp210 = args.length > 0 && args[0].equals("DP210");
        boolean ok = (dp210 ? dp210() : dc440()) & oscilloscope();
        System.exit(ok ? 0 : 1);
    }

    static boolean dc440() {
        AcqirisDC440 dc440 = new AcqirisDC440();  // loads dc440bridge from java.library.path
        if (!dc440.nativeInitialize()) {
            System.out.println("DC440: not opened (no digitizer at its resource name, or the driver failed)");
            dc440.nativeClose();
            return false;
        }
        try {
            System.out.println("DC440: " + dc440.getDescription() + ", " + dc440.getChannels() + " channels");
            dc440.nativeConfigure(SAMPLES, SEGMENTS, SAMPLING_INTERVAL, DELAY_TIME);
            // channel 1: 1 V full scale, no offset, DC 50 ohm, no bandwidth limit
            new DigitizerChannel().nativeSetVertical(1, 1.0, 0.0, 3, 0);
            // DC coupling, rising edge, at 10 % of channel 1's full scale
            new DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
            double[] volts = dc440.nativeGetData(1, SAMPLES, SEGMENTS, TIMEOUT_MS);
            print("DC440 channel 1", volts, SAMPLING_INTERVAL);
            return true;
        } catch (DeviceException e) {
            System.out.println("DC440: " + e.getMessage());
            return false;
        } finally {
            dc440.nativeClose();  // closes every digitizer session of the driver in this JVM
        }
    }

    /** The DP210's classes lie in another package; the natives are the same. */
    static boolean dp210() {
        AcqirisDP210 dp210 = new AcqirisDP210();  // loads dp210bridge
        if (!dp210.nativeInitialize()) {
            System.out.println("DP210: not opened (no digitizer at its resource name, or the driver failed)");
            dp210.nativeClose();
            return false;
        }
        try {
            System.out.println("DP210: " + dp210.getDescription() + ", " + dp210.getChannels() + " channels");
            dp210.nativeConfigure(SAMPLES, SEGMENTS, SAMPLING_INTERVAL, DELAY_TIME);
            new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel().nativeSetVertical(1, 1.0, 0.0, 3, 0);
            new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
            double[] volts = dp210.nativeGetData(1, SAMPLES, SEGMENTS, TIMEOUT_MS);
            print("DP210 channel 1", volts, SAMPLING_INTERVAL);
            return true;
        } catch (DeviceException e) {
            System.out.println("DP210: " + e.getMessage());
            return false;
        } finally {
            dp210.nativeClose();
        }
    }

    static boolean oscilloscope() {
        TektronixTDS2012 tds = new TektronixTDS2012();  // loads tds2012bridge
        if (!tds.nativeInitialize()) {
            System.out.println("TDS2012: not opened (no USB instrument, or it did not answer *IDN?)");
            tds.nativeClose();  // what it opened stays open otherwise
            return false;
        }
        try {
            String description = tds.getDescription().trim();
            if (!description.contains("TDS 2012")) {
                System.out.println("TDS2012: the first USB instrument is " + description + ", not a TDS2012");
                return false;
            }
            System.out.println("TDS2012: " + description);
            tds.nativeConfigure();  // reply headers off: the transfer depends on it
            for (int channel = 1; channel <= tds.getChannels(); channel++) {
                // No time comes with the points: this one's 2 us is the simulated TDS2012's setting.
                print("TDS2012 channel " + channel, tds.nativeGetData(channel), 2e-6);
            }
            return true;
        } catch (DeviceException e) {
            System.out.println("TDS2012: " + e.getMessage());
            return false;
        } finally {
            tds.nativeClose();
        }
    }

    static void print(String what, double[] volts, double secondsPerPoint) {
        double min = Double.POSITIVE_INFINITY;
        double max = Double.NEGATIVE_INFINITY;
        for (double v : volts) {
            min = Math.min(min, v);
            max = Math.max(max, v);
        }
        System.out.printf("%s: %d points over %.3g s, %.4f V to %.4f V%n", what, volts.length,
                volts.length * secondsPerPoint, min, max);
    }
}
