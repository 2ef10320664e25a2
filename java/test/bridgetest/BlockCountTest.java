package bridgetest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.VisaSim;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIf;
import org.junit.jupiter.api.condition.EnabledIfEnvironmentVariable;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The byte counts that VISA reports for the MSO7104's waveform block, whatever the block held. The simulated VISA
 * stores at most the room it is given and counts what it stored; another VISA library may report any count, and a
 * replay gives one back as it was recorded. So each count of the table is one transfer of a recording that the
 * test writes into the file that INSTRUMENT_REPLAY names, and that the simulated VISA alone then replays: a count
 * below zero or beyond the bridge's buffer is refused, and so is the block one point longer than those asked for,
 * each with the bridge's own message and nothing asked of VISA after the read; the counts in between make the array.
 */
@EnabledIf("bridgetest.Bridge#speaksAgilent")
@EnabledIfEnvironmentVariable(named = "INSTRUMENT_REPLAY", matches = ".+")
class BlockCountTest {
    static final int POINTS = 1000;
    static final int ROOM = POINTS + 1;  // the bridge's buffer: one byte more tells a block that is too long
    static final String LONGER = "waveform block longer than 1000 points";

    /** A count that VISA reports and the bridge's refusal of it (null: an array). */
    record Count(int count, String refusal) {
        /** The bytes a VISA library stores for it: as many as the count, within the room. */
        int stored() {
            return count < 0 ? 0 : Math.min(count, ROOM);
        }
    }

    static Count outside(int count) {
        return new Count(count, "VISA reported a waveform block of " + count + " bytes into a buffer of " + ROOM);
    }

    static final List<Count> COUNTS = List.of(outside(-1), outside(-ROOM), outside(Integer.MIN_VALUE), new Count(0, null),
            new Count(1, null), new Count(POINTS, null), new Count(ROOM, LONGER), outside(ROOM + 1), outside(5000),
            outside(Integer.MAX_VALUE));

    static final String VI = "vi=3";
    static final String RESOURCE = "USB0::0x0957::0x175D::MY47000001::INSTR";
    static final List<String> TRANSFER = List.of("viPrintf", "viPrintf", "viPrintf", "viPrintf", "viQueryf", "viPrintf",
            "viScanf");

    static int level(int i) {
        return (i * 7) & 0xFF;
    }

    /** The recording: initialize, one transfer of channel 1 per count, close. */
    static List<String> recording() {
        List<String> calls = new ArrayList<>(List.of(
                "viOpenDefaultRM status=0 ns=0 in out rm=1",
                "viFindRsrc status=0 ns=0 in rm=1 expr=\"USB?*INSTR\" out list=2 count=1 desc=\"" + RESOURCE + "\"",
                "viOpen status=0 ns=0 in rm=1 name=\"" + RESOURCE + "\" mode=0 timeout=0 out " + VI,
                "viQueryf status=0 ns=0 in " + VI + " writeFormat=\"*IDN?\\x0a\" sent=\"*IDN?\\x0a\" readFormat=\"%t\" out"
                        + " t0=\"AGILENT TECHNOLOGIES,MSO7104A,MY47000001,06.16.0001\\x0a\""));
        for (Count c : COUNTS) {
            for (String command : List.of(":WAVEFORM:SOURCE CHAN1", ":WAVEFORM:POINTS 1000", ":WAVEFORM:FORMAT BYTE",
                    "DIGITIZE CHAN1")) {
                calls.add("viPrintf status=0 ns=0 in " + VI + " format=\"" + command + "\\x0a\" sent=\"" + command + "\\x0a\" out");
            }
            calls.add("viQueryf status=0 ns=0 in " + VI + " writeFormat=\":WAVEFORM:PREAMBLE?\\x0a\""
                    + " sent=\":WAVEFORM:PREAMBLE?\\x0a\" readFormat=\"%,10lf\\x0a\" out t0.0=0 t0.1=0 t0.2=1000 t0.3=1"
                    + " t0.4=1e-06 t0.5=-0.0005 t0.6=0 t0.7=0.01 t0.8=-0.5 t0.9=128");
            calls.add("viPrintf status=0 ns=0 in " + VI + " format=\":WAVEFORM:DATA?\\x0a\" sent=\":WAVEFORM:DATA?\\x0a\" out");
            StringBuilder hex = new StringBuilder();
            for (int i = 0; i < c.stored(); i++) hex.append(String.format("%02x", level(i)));
            calls.add("viScanf status=0 ns=0 in " + VI + " readFormat=\"%#b\\x0a\" out t0.count=" + c.count() + " t0=hex:" + hex);
        }
        calls.add("viClose status=0 ns=0 in " + VI + " out");
        calls.add("viClose status=0 ns=0 in vi=1 out");
        List<String> lines = new ArrayList<>(List.of("instrument-recording 1 driver=\"libvisa.so\""));
        for (int i = 0; i < calls.size(); i++) lines.add((i + 1) + " " + calls.get(i));
        return lines;
    }

    /** Written before the simulated VISA's first call; the reset starts the replay afresh from it in any case. */
    @BeforeAll
    static void writeTheRecording() throws IOException {
        Files.write(Path.of(System.getenv("INSTRUMENT_REPLAY")), recording(), StandardCharsets.UTF_8);
        VisaSim.reset();
    }

    @Test
    void countsBelowZeroOrBeyondTheBufferAreRefusedAndTheOthersMakeTheArray() throws DeviceException {
        MSO7104Scope scope = new MSO7104Scope();
        assertTrue(scope.initialize(), "the replay opened the oscilloscope");
        for (Count c : COUNTS) {
            VisaSim.clearLogs();
            String what = "count " + c.count();
            if (c.refusal() != null) {
                DeviceException e = assertThrows(DeviceException.class, () -> scope.getData(1), what);
                assertEquals(c.refusal(), e.getMessage(), what);
            } else {
                double[] expected = new double[POINTS];
                for (int i = 0; i < c.count(); i++) expected[i] = (level(i) - 128) * 0.01 + -0.5;
                assertArrayEquals(expected, scope.getData(1), what);
            }
            assertEquals(TRANSFER, Visa.names(), what + ": nothing asked after the read");
        }
        assertTrue(scope.close(), "the whole recording replayed");
    }
}
