package instrumentcheck;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** What instrument-check makes of waveforms, command lines and recordings, without instruments. */
class JudgementTest {
    private static double[] sine(int n, double amplitude, double offset) {
        double[] v = new double[n];
        for (int i = 0; i < n; i++) v[i] = offset + amplitude * Math.sin(2 * Math.PI * i / 100.0);
        return v;
    }

    /** Values on an 8-bit grid: (code - yoff) x step, as the oscilloscope bridges compute them. */
    private static double[] codes(double step, double yoff, int... codes) {
        double[] v = new double[codes.length];
        for (int i = 0; i < codes.length; i++) v[i] = (codes[i] - yoff) * step;
        return v;
    }

    @Test
    void aDigitizerSineWithinItsFullScalePasses() {
        Waveform.Findings f = Waveform.digitizer(sine(1000, 0.4, 0), 1000, 1.0, 0.0);
        assertEquals(List.of(), f.failures);
        assertEquals(List.of(), f.notes);
    }

    @Test
    void aDigitizerWaveformThatNoInstrumentGivesFails() {
        double[] v = sine(1000, 0.4, 0);
        v[17] = Double.NaN;
        v[18] = Double.POSITIVE_INFINITY;
        v[500] = 0.75;
        Waveform.Findings f = Waveform.digitizer(v, 1000, 1.0, 0.0);
        assertEquals(List.of("2 values that are no finite number (the first at index 17)",
                "1 values outside the -0.5 V to 0.5 V that a full scale of 1 V allows (one at 0.75 V)"), f.failures);
        assertEquals(List.of("999 values, where 1000 were asked for"),
                Waveform.digitizer(Arrays.copyOf(sine(1000, 0.4, 0), 999), 1000, 1.0, 0.0).failures);
        double[] stuck = new double[1000];
        Arrays.fill(stuck, -0.125);
        assertEquals(List.of("every value is -0.125 V: no signal reaches the input, or the input is stuck"),
                Waveform.digitizer(stuck, 1000, 1.0, 0.0).failures);
    }

    @Test
    void aClippingDigitizerInputPassesWithANote() {
        double[] v = sine(1000, 1.6, 0);
        for (int i = 0; i < v.length; i++) v[i] = Math.max(-0.5, Math.min(127 / 256.0, v[i]));
        Waveform.Findings f = Waveform.digitizer(v, 1000, 1.0, 0.0);
        assertEquals(List.of(), f.failures);
        assertEquals(1, f.notes.size());
        assertTrue(f.notes.get(0).endsWith("of its values at the ends of the -0.5 V to 0.5 V full scale: the input goes beyond it (clipping)"),
                f.notes.get(0));
        // One value at an end is a peak, not clipping.
        double[] peak = sine(1000, 0.4, 0);
        peak[3] = 0.5;
        assertEquals(List.of(), Waveform.digitizer(peak, 1000, 1.0, 0.0).notes);
    }

    @Test
    void anOscilloscopeRecordSpansAtMostItsCodes() {
        // 40 mV a code around code 25, as the TDS2012's channel 1: its rounding leaves the grid in the last bits.
        int[] wide = new int[2500];
        for (int i = 0; i < wide.length; i++) wide[i] = (int) Math.round(25 * Math.sin(i / 40.0));
        assertEquals(0.04, Waveform.codeStep(codes(0.04, 25, wide)), 1e-12);
        Waveform.Findings f = Waveform.oscilloscope(codes(0.04, 25, wide), 2500);
        assertEquals(List.of(), f.failures);
        assertEquals(List.of(), f.notes);

        int[] clipped = wide.clone();
        clipped[0] = -128;
        clipped[1] = 127;
        Waveform.Findings c = Waveform.oscilloscope(codes(0.04, 25, clipped), 2500);
        assertEquals(List.of(), c.failures);
        assertEquals(List.of("its values span the whole code range (-6.12 V to 4.08 V): the input reaches the ends of the screen (clipping)"),
                c.notes);

        double[] beyond = codes(0.04, 25, wide);
        beyond[5] = 300 * 0.04;
        assertTrue(Waveform.oscilloscope(beyond, 2500).failures.get(0)
                .endsWith(": more than the 256 codes of the instrument's vertical range at its setting"));
        assertEquals(List.of("1000 values, where 2500 were asked for"),
                Waveform.oscilloscope(codes(0.04, 25, Arrays.copyOf(wide, 1000)), 2500).failures);
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "--frobnicate|unknown argument \"--frobnicate\"",
        "--only|--only needs a value",
        "--only dc440,dsox|--only: \"dsox\" is no bridge (dc440, dc222, dp210, tds2012, mso7104)",
        "--only=|--only needs a value",
        "--timeout 0|--timeout: \"0\" is no whole number of seconds from 1 to 3600",
        "--timeout 3601|--timeout: \"3601\" is no whole number of seconds from 1 to 3600",
        "--timeout 2x|--timeout: \"2x\" is no whole number of seconds from 1 to 3600",
        "--bench b.toml|--bench names a bench file of the simulated drivers: give --simulated too",
        "--simulated --simulated|--simulated is given twice",
        "--simulated=yes|--simulated takes no value",
        "--replay a.rec --record dir|--replay and --record do not go together",
    })
    void refusedCommandLines(String line, String why) {
        Options.Refused e = assertThrows(Options.Refused.class, () -> Options.parse(line.split(" ")));
        assertEquals(why, e.getMessage());
    }

    @Test
    void commandLinesTaken() throws Options.Refused {
        Options o = Options.parse(new String[] {"--only", "TDS2012,dc440bridge", "--simulated", "--bench=b.toml", "--timeout", "30"});
        assertEquals(List.of("dc440", "tds2012"), o.only.stream().map(Bridge::name).collect(java.util.stream.Collectors.toList()));
        assertTrue(o.simulated);
        assertEquals("b.toml", o.bench);
        assertEquals(30, o.timeout);
        assertEquals(Options.DEFAULT_TIMEOUT, Options.parse(new String[0]).timeout);
        char[] longer = new char[Options.MAX_ARGUMENT + 1];
        Arrays.fill(longer, 'a');
        assertEquals("argument 2 is longer than 4096 characters",
                assertThrows(Options.Refused.class, () -> Options.parse(new String[] {"--report", new String(longer)})).getMessage());
    }

    @Test
    void theBridgeTableIsTheBuildsOwn() {
        assertEquals("dc440 dc222 dp210 tds2012 mso7104", Bridge.names().replace(",", ""));
        Bridge dp210 = Bridge.named("dp210");
        assertEquals("AqDrv4.dll", dp210.driverFile(true));
        assertEquals("libAqDrv4.so", dp210.driverFile(false));
        assertEquals("tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger", dp210.classNamed("DigitizerTrigger"));
        assertEquals("AqDrv4_x64.dll", Bridge.named("DC440").driverFile(true));
        assertEquals("VISA32.dll", Bridge.named("mso7104bridge").driverFile(true));
        assertTrue(Bridge.named("tds2012").describes("TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n"));
        assertTrue(!Bridge.named("mso7104").describes("TEKTRONIX,TDS 2012,C010001"));
    }

    @Test
    void aForcedTriggerIsReadFromARecording(@TempDir Path folder) throws IOException {
        Path rec = folder.resolve("dc440-20250101-000000.rec");
        Files.write(rec, String.join("\n",
                "instrument-recording 1 driver=\"libAqDrv4.so\"",
                "8 AcqrsD1_acquire status=0 ns=1 in instrument=1 out",
                "9 AcqrsD1_waitForEndOfAcquisition status=-1074116352 ns=1 in instrument=1 timeout=1000 out",
                "10 AcqrsD1_forceTrig status=0 ns=1 in instrument=1 out",
                "13 AcqrsD1_readData status=0 ns=1 in instrument=1 channel=1 dataType=1 out rawData=hex:00",
                "14 AcqrsD1_acquire status=0 ns=1 in instrument=1 out",
                "15 AcqrsD1_readData status=0 ns=1 in instrument=1 channel=2 dataType=1 out rawData=hex:00",
                "16 AcqrsD1_acquire status=0 ns=1 in instrument=1 out",
                "17 AcqrsD1_forceTrig status=0 ns=1 in instrument=1 out",
                "18 AcqrsD1_readData status=-1074116352 ns=1 in instrument=1 channel=2 dataType=1 out rawData=unread",
                "").getBytes(StandardCharsets.UTF_8));
        assertEquals(List.of(1), List.copyOf(Recordings.forcedChannels(rec.toFile())));
        assertEquals(List.of(), List.copyOf(Recordings.forcedChannels(new File(folder.toFile(), "none.rec"))));
    }

    @Test
    void textsFromOutsideStayOnOneLine() {
        assertEquals("TDS\\x0a\\x09x\\\\y", Text.escape("TDS\n\tx\\y"));
        assertEquals("TDS\n\tx\\y", Text.unescape(Text.escape("TDS\n\tx\\y")));
        assertEquals("0.4 V", Text.volts(0.4000000001));
        assertEquals("1000 V", Text.volts(1000));
        assertEquals("-39.69 V", Text.volts(-39.6875));
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "WARNING in native method: JNI call made without checking exceptions when required to|true",
        "Warning: Calling other JNI functions in the scope of Get/ReleasePrimitiveArrayCritical or Get/ReleaseStringCritical|true",
        "WARNING: JNI local refs: 33, exceeds capacity: 32|true",
        "Warning: SIGSEGV handler modified!|true",
        "FATAL ERROR in native method: Bad global or local ref passed to JNI|true",
        "instrument recorder: nothing is recorded: INSTRUMENT_RECORD: not set|false",
        "'  warning in native method, indented as no HotSpot line is'|false",
    })
    void jniWarningsAsTheTestRunnerReadsThem(String line, boolean warning) {
        assertEquals(warning, Main.JNI_WARNING.matcher(line).find(), line);
    }
}
