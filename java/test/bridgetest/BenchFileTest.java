package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIf;
import org.junit.jupiter.api.condition.EnabledIfSystemProperty;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The bench files of sim/benches through the bridges: one JVM per bench file and bridge, the simulated drivers
 * started from the file that INSTRUMENT_BENCH names, the file's name (without ".toml") in the system property
 * "bench". Each test asserts what its bench is there to show, on what the driver received.
 */
class BenchFileTest {
    static final int ACQ_TIMEOUT = Acqiris.ACQ_TIMEOUT;
    static final int MEMORY_LAYOUT = 0xBFFA4012;
    static final int BAD_PARAMETER = 0xBFFA4010;
    static final int BENCH_REFUSED = 0xBFFA4040;
    static final int VI_ERROR_SYSTEM_ERROR = 0xBFFF0000;
    static final int VI_ERROR_IO = 0xBFFF003E;

    /** The calls that getData makes when the acquisition triggers by itself, and when it must be forced. */
    static final List<String> TRIGGERED = List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition",
            "AcqrsD1_getInstrumentInfo", "AcqrsD1_getMemory", "AcqrsD1_readData");
    static final List<String> FORCED = List.of("AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition",
            "AcqrsD1_forceTrig", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_getInstrumentInfo",
            "AcqrsD1_getMemory", "AcqrsD1_readData");

    @BeforeEach
    void benchAsTheFileSays() {
        // Both drivers build their bench anew from the file.
        if (Bridge.isDigitizer()) AcqirisSim.reset();
        if (Bridge.isScope()) VisaSim.reset();
    }

    static Digitizer openDigitizer() throws DeviceException {
        Digitizer digitizer = DigitizerModel.underTest().newDigitizer();
        assertTrue(digitizer.initialize());
        digitizer.configure(1000, 1, 1e-9, 0.0);
        digitizer.setVertical(1, 1.0, 0.0, 3, 0);
        digitizer.setTrigger(0, 0, 10.0);  // a level that the signal crosses: a trigger at once on the default bench
        AcqirisSim.clearLog();
        return digitizer;
    }

    static String description(Scope scope) {
        assertTrue(scope.initialize());
        return scope.device().getDescription();
    }

    static void assertDeviceException(int status, org.junit.jupiter.api.function.Executable call) {
        DeviceException e = assertThrows(DeviceException.class, call);
        assertEquals(AcqirisSim.errorText(status), e.getMessage());
    }

    // Today's default bench, written out: the same as no bench file at all.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "default")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void theDefaultBenchHasTheDigitizerAtItsUsualPlaceTriggeringByItself() throws DeviceException {
        Digitizer digitizer = openDigitizer();
        assertEquals(1000, digitizer.getData(1, 1000, 1, 10).length);
        assertEquals(TRIGGERED, Acqiris.calls());
    }

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "default")
    @EnabledIf("bridgetest.Bridge#isScope")
    void theDefaultBenchListsTheTds2012First() {
        assertTrue(description(ScopeModel.underTest().newScope()).startsWith("TEKTRONIX,TDS 2012,C010001,"));
        assertTrue(VisaSim.calls()[2].contains("name=\"USB0::0x0699::0x0368::C010001::INSTR\""), VisaSim.calls()[2]);
    }

    // One oscilloscope alone, with a serial number of its own.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "one-scope")
    @EnabledIf("bridgetest.Bridge#speaksTektronix")
    void theOneOscilloscopeIsTheOneTheBridgeOpens() {
        assertEquals("TEKTRONIX,TDS 2012,C012345,CF:91.1CT FV:v22.01\n", description(ScopeModel.underTest().newScope()));
        assertEquals("viOpen rm=R name=\"USB0::0x0699::0x0368::C012345::INSTR\" mode=0 timeout=0", Visa.calls().get(2));
    }

    // Both oscilloscopes, the MSO7104 listed first: either bridge opens it.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "mso7104-first")
    @EnabledIf("bridgetest.Bridge#isScope")
    void theBridgeOpensTheMso7104ListedFirst() {
        assertTrue(description(ScopeModel.underTest().newScope()).startsWith("AGILENT TECHNOLOGIES,MSO7104A,MY47000001,"));
        assertEquals("viOpen rm=R name=\"USB0::0x0957::0x175D::MY47000001::INSTR\" mode=0 timeout=0", Visa.calls().get(2));
    }

    // A clipping input: flat tops at the highest and lowest codes of a 1 V full scale.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "clipping-input")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void theClippedInputReachesJavaAsTheExtremeCodes() throws DeviceException {
        Digitizer digitizer = openDigitizer();
        double[] volts = digitizer.getData(1, 1000, 1, 10);
        int bits = DigitizerModel.underTest().rawBits();
        double gain = 1.0 / Math.pow(2, bits);
        double highest = (Math.pow(2, bits - 1) - 1) * gain;
        double lowest = -Math.pow(2, bits - 1) * gain;
        int atHighest = 0;
        int atLowest = 0;
        for (double v : volts) {
            assertTrue(v >= lowest && v <= highest, "within the codes: " + v);
            if (v == highest) atHighest++;
            if (v == lowest) atLowest++;
        }
        // 1.6 V peak against 0.5 V of half range: clipped over more than a third of each period, both ways.
        assertTrue(atHighest > 300, "samples at the highest code: " + atHighest);
        assertTrue(atLowest > 300, "samples at the lowest code: " + atLowest);
        // Channel 2's small square is not clipped: two levels, 0.25 V and -0.15 V, to a code and the noise.
        double[] square = digitizer.getData(2, 1000, 1, 10);
        for (double v : square) assertTrue(Math.abs(v - 0.25) < 0.001 || Math.abs(v + 0.15) < 0.001, "level " + v);
    }

    // A clipping oscilloscope input: the TDS2012's codes end at 127 and -128, which reach Java as the ends of
    // its range at 1 V/div, (127 - 25) x 40 mV above and (-128 - 25) x 40 mV below.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "clipping-tds2012")
    @EnabledIf("bridgetest.Bridge#speaksTektronix")
    void theTds2012sClippedCodesReachJavaAsTheEndsOfItsRange() throws DeviceException {
        Scope scope = ScopeModel.underTest().newScope();
        assertTrue(scope.initialize());
        scope.configure();
        double[] volts = scope.getData(1);
        byte[] block = Visa.replyTo("CURVE?");
        assertEquals("#42500", Visa.text(block).substring(0, 6));
        // What the instrument sent: its codes at both ends over a good part of each period.
        int at127 = 0;
        int atMinus128 = 0;
        for (int i = 0; i < 2500; i++) {
            if (block[6 + i] == 127) at127++;
            if (block[6 + i] == -128) atMinus128++;
        }
        assertTrue(at127 > 700 && atMinus128 > 300, at127 + " points at 127, " + atMinus128 + " at -128");
        // What Java gets: the codes scaled with the instrument's own multiplier, a float as the bridge reads it.
        double ymult = (double) 0.04f;
        double highest = (127 - 25) * ymult;
        double lowest = (-128 - 25) * ymult;
        int atHighest = 0;
        int atLowest = 0;
        for (double v : volts) {
            assertTrue(v >= lowest && v <= highest, "within the range: " + v);
            if (v == highest) atHighest++;
            if (v == lowest) atLowest++;
        }
        assertEquals(at127, atHighest);
        assertEquals(atMinus128, atLowest);
        // Channel 2's small triangle is not clipped: -0.2 V to 0.6 V, to a code of 20 mV.
        double[] triangle = scope.getData(2);
        double low = Double.MAX_VALUE;
        double high = -Double.MAX_VALUE;
        for (double v : triangle) {
            low = Math.min(low, v);
            high = Math.max(high, v);
        }
        assertEquals(-0.2, low, 0.011);
        assertEquals(0.6, high, 0.011);
    }

    // A clipping input with holes on the MSO7104: even its largest scale, 10 V/div after autoscale, shows
    // 40 V either side, 32 codes a division around code 128. Clipped points are codes 1 and 255, holes code 0.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "clipping-mso7104")
    @EnabledIf("bridgetest.Bridge#speaksAgilent")
    void theMso7104sClippedCodesAndHolesReachJavaAsTheirLevels() throws DeviceException {
        Scope scope = ScopeModel.underTest().newScope();
        assertTrue(scope.initialize());
        scope.configure();
        double[] volts = scope.getData(1);
        assertEquals("+5.00000000E+00", VisaSim.query(VisaSim.MSO7104_RESOURCE, ":CHANNEL1:SCALE?"));
        byte[] reply = Visa.replyTo(":WAVEFORM:DATA?");
        assertEquals("#800001000", Visa.text(reply).substring(0, 10));
        double step = 5.0 / 32;
        int clipped = 0;
        for (int i = 0; i < 1000; i++) {
            int code = reply[10 + i] & 0xFF;
            boolean hole = i >= 100 && i < 150;
            // The instrument marks the holes, and nothing else, with 0.
            assertEquals(hole, code == 0, "point " + (i + 1) + ": code " + code);
            // Java gets (code - 128) x step: -20 V for a hole, -19.84375 V and 19.84375 V where clipped.
            if (hole) {
                assertEquals(-128 * step, volts[i], "point " + (i + 1));
            } else if (code == 1 || code == 255) {
                assertEquals((code - 128) * step, volts[i], "point " + (i + 1));
                clipped++;
            }
        }
        // 50 V against 19.8 V: clipped over more than a third of each of the ten periods.
        assertTrue(clipped > 300, "clipped points: " + clipped);
        assertEquals(127 * step, Arrays.stream(volts).max().getAsDouble());
        assertEquals(-128 * step, Arrays.stream(volts).min().getAsDouble());
        // Channel 2's small square, autoscaled to 0.2 V/div, is neither clipped nor holed: two levels, exactly.
        for (double v : scope.getData(2)) assertTrue(v == 0.5 || v == -0.5, "level " + v);
    }

    // A trigger that never comes: the wait times out and the bridge forces a trigger, at any level.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "trigger-never")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void theBridgeForcesTheTriggerThatNeverComes() throws DeviceException {
        Digitizer digitizer = openDigitizer();
        assertEquals(1000, digitizer.getData(1, 1000, 1, 10).length);
        assertEquals(FORCED, Acqiris.calls());
        assertEquals(ACQ_TIMEOUT, AcqirisSim.logStatuses()[1]);
        assertEquals("AcqrsD1_waitForEndOfAcquisition instrument=H timeout=10", Acqiris.log().get(1));
    }

    /**
     * The check that docs/behaviour.md gives an application for a forced trigger: the call took at least its
     * timeout, on the monotonic clock, because the bridge forces only after a wait that timed out.
     */
    static boolean tookTheTimeout(long elapsedNanos, int timeoutMillis) {
        return elapsedNanos >= timeoutMillis * 1_000_000L;
    }

    // Where the check does not apply: the simulated driver reports at once a wait that nothing would end, so
    // a forced call returns long before its timeout; only the call log tells.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "trigger-never")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void theTimingCheckMissesTheForcedTriggerThatNeverComes() throws DeviceException {
        Digitizer digitizer = openDigitizer();
        long start = System.nanoTime();
        assertEquals(1000, digitizer.getData(1, 1000, 1, 5000).length);
        long elapsed = System.nanoTime() - start;
        assertEquals(FORCED, Acqiris.calls());
        assertFalse(tookTheTimeout(elapsed, 5000), "the driver waited out its timeout: " + elapsed + " ns");
    }

    // A trigger that comes late, after 300 ms: a shorter wait lasts its whole timeout and the call is forced, a
    // longer one ends with the trigger. The timing check tells them apart, as the call log does.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "trigger-late")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void aCallThatTookItsTimeoutWasForced() throws DeviceException {
        Digitizer digitizer = openDigitizer();
        record Case(int timeout, boolean forced) {}
        // The trigger at 300 ms lies far from both timeouts, so that a loaded machine does not move a call
        // across the line: the forced call cannot end before its 100 ms, the other has 2.7 s to spare.
        for (Case c : List.of(new Case(100, true), new Case(3000, false), new Case(100, true))) {
            AcqirisSim.clearLog();
            long start = System.nanoTime();
            assertEquals(1000, digitizer.getData(1, 1000, 1, c.timeout()).length);
            long elapsed = System.nanoTime() - start;
            assertEquals(c.forced() ? FORCED : TRIGGERED, Acqiris.calls(), c.toString());
            assertEquals(c.forced(), tookTheTimeout(elapsed, c.timeout()), c + ": " + elapsed + " ns");
        }
    }

    // A digitizer with little memory: 10,000 samples in at most 10 segments.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "little-memory")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void recordsBeyondTheLittleMemoryAreRefusedByTheDriver() throws DeviceException {
        Digitizer digitizer = openDigitizer();
        record Case(int samples, int segments, int status) {}
        for (Case c : List.of(new Case(100000, 1, MEMORY_LAYOUT), new Case(1001, 10, MEMORY_LAYOUT),
                new Case(100, 11, BAD_PARAMETER))) {
            assertDeviceException(c.status(), () -> digitizer.configure(c.samples(), c.segments(), 1e-9, 0.0));
            assertEquals(c.status(), Acqiris.statusOf("AcqrsD1_configMemory"), c.toString());
        }
        digitizer.configure(1000, 10, 1e-9, 0.0);
        assertEquals(10000, digitizer.getData(1, 1000, 10, 10).length);
    }

    // A slow instrument: each query answered 150 ms late, each acquisition 150 ms after its trigger.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "slow-instrument")
    @EnabledIf("bridgetest.Bridge#isScope")
    void theSlowInstrumentsAnswerTakesItsTime() {
        long start = System.nanoTime();
        assertTrue(description(ScopeModel.underTest().newScope()).startsWith("TEKTRONIX,TDS 2012,"));
        assertTrue(System.nanoTime() - start >= 150_000_000L, "the identification came at once");
    }

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "slow-instrument")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void theSlowAcquisitionIsWaitedForAndNotForced() throws DeviceException {
        Digitizer digitizer = openDigitizer();
        long start = System.nanoTime();
        assertEquals(100, digitizer.getData(1, 100, 1, 2000).length);
        assertTrue(System.nanoTime() - start >= 150_000_000L, "the acquisition ended at once");
        assertEquals(TRIGGERED, Acqiris.calls());
        // Too short a wait: the bridge forces the trigger, which ends the acquisition.
        AcqirisSim.clearLog();
        assertEquals(100, digitizer.getData(1, 100, 1, 10).length);
        assertEquals(FORCED, Acqiris.calls());
        assertEquals(ACQ_TIMEOUT, AcqirisSim.logStatuses()[1]);
    }

    // A flaky USB link: every third read fails, and the read after it works again.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "flaky-usb")
    @EnabledIf("bridgetest.Bridge#speaksAgilent")
    void everyThirdReadFailsAndTheNextOneWorks() throws DeviceException {
        Scope scope = ScopeModel.underTest().newScope();
        assertTrue(scope.initialize());
        scope.configure();
        List<Boolean> results = new ArrayList<>();
        for (int i = 0; i < 6; i++) {
            try {
                scope.getData(1);
                results.add(true);
            } catch (DeviceException e) {
                Visa.assertStatusText(VI_ERROR_IO, e);
                results.add(false);
            }
        }
        // Configure's own reads count too; what matters is the rhythm of one failure in three.
        List<Integer> scanStatuses = new ArrayList<>();
        String[] calls = VisaSim.calls();
        int[] statuses = VisaSim.callStatuses();
        for (int i = 0; i < calls.length; i++) if (calls[i].startsWith("viScanf ")) scanStatuses.add(statuses[i]);
        for (int i = 0; i < scanStatuses.size(); i++) {
            assertEquals(i % 3 == 2 ? VI_ERROR_IO : 0, (int) scanStatuses.get(i), "read " + (i + 1));
        }
        assertTrue(results.contains(true) && results.contains(false), results.toString());
    }

    // A bench file with a mistake, and an unknown model in VISASIM_INSTRUMENTS: refused, nothing built.

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "refused")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void aRefusedBenchFailsTheFirstDriverCallWithTheReason() {
        Digitizer digitizer = DigitizerModel.underTest().newDigitizer();
        assertFalse(digitizer.initialize());
        assertEquals(List.of("AcqrsD1_getNbrPhysicalInstruments"), Acqiris.calls().subList(0, 1));
        assertEquals(BENCH_REFUSED, AcqirisSim.logStatuses()[0]);
        // What the driver's own message for the status says, as a failing call shows it.
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.configure(1000, 1, 1e-9, 0.0));
        assertEquals(System.getenv("INSTRUMENT_BENCH") + ":6: digitizer[1].chanels: is not a key of this table (did you mean channels?)",
                e.getMessage());
        assertTrue(Acqiris.calls().contains("AcqrsD1_errorMessage"), Acqiris.calls().toString());
    }

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "refused")
    @EnabledIf("bridgetest.Bridge#isScope")
    void aRefusedBenchFailsTheResourceManagerWithTheReason() {
        assertFalse(ScopeModel.underTest().newScope().initialize());
        assertEquals("viOpenDefaultRM", VisaSim.calls()[0]);
        assertEquals(VI_ERROR_SYSTEM_ERROR, VisaSim.callStatuses()[0]);
        assertEquals(System.getenv("INSTRUMENT_BENCH") + ":6: digitizer[1].chanels: is not a key of this table (did you mean channels?)",
                VisaSim.statusText(VI_ERROR_SYSTEM_ERROR));
    }

    // A bench nested 20,000 deep (a dotted key, a table header): refused for its nesting before the TOML parser
    // recursed into it, which overflowed the stack of this JVM's thread and ended the JVM.

    static final String NESTED = ":2: nested more than 32 levels deep (table headers, dotted keys, arrays and inline "
            + "tables together)";

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "deep-key|deep-table")
    @EnabledIf("bridgetest.Bridge#isDigitizer")
    void aBenchNestedTooDeepFailsTheFirstDriverCallWithTheReason() {
        Digitizer digitizer = DigitizerModel.underTest().newDigitizer();
        assertFalse(digitizer.initialize());
        assertEquals(List.of("AcqrsD1_getNbrPhysicalInstruments"), Acqiris.calls().subList(0, 1));
        assertEquals(BENCH_REFUSED, AcqirisSim.logStatuses()[0]);
        DeviceException e = assertThrows(DeviceException.class, () -> digitizer.configure(1000, 1, 1e-9, 0.0));
        assertEquals(System.getenv("INSTRUMENT_BENCH") + NESTED, e.getMessage());
    }

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "deep-key|deep-table")
    @EnabledIf("bridgetest.Bridge#isScope")
    void aBenchNestedTooDeepFailsTheResourceManagerWithTheReason() {
        assertFalse(ScopeModel.underTest().newScope().initialize());
        assertEquals("viOpenDefaultRM", VisaSim.calls()[0]);
        assertEquals(VI_ERROR_SYSTEM_ERROR, VisaSim.callStatuses()[0]);
        assertEquals(System.getenv("INSTRUMENT_BENCH") + NESTED, VisaSim.statusText(VI_ERROR_SYSTEM_ERROR));
    }

    @Test
    @EnabledIfSystemProperty(named = "bench", matches = "unknown-model")
    @EnabledIf("bridgetest.Bridge#isScope")
    void anUnknownModelInTheEnvironmentFailsTheResourceManager() {
        assertFalse(ScopeModel.underTest().newScope().initialize());
        assertEquals(VI_ERROR_SYSTEM_ERROR, VisaSim.callStatuses()[0]);
        assertEquals("VISASIM_INSTRUMENTS: \"" + System.getenv("VISASIM_INSTRUMENTS")
                + "\" is not a USB instrument model (TDS2012, MSO7104)", VisaSim.statusText(VI_ERROR_SYSTEM_ERROR));
    }
}
