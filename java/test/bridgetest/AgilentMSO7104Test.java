package bridgetest;

import static bridgetest.Visa.bytes;
import static bridgetest.Visa.concat;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.VisaSim;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIf;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The mso7104bridge in a JVM of its own, asserted on the VISA calls and on the dialogue with the instrument. What
 * every VISA call's failure and warning does to each entry point is FaultMatrixTest's.
 */
@Tag("behaviour")
@EnabledIf("bridgetest.Bridge#speaksAgilent")
class AgilentMSO7104Test {
    static final String PREAMBLE = "0,0,1000,1,1.0E-06,-5.0E-04,0,1.0E-02,-5.0E-01,128\n";

    final ScopeModel model = ScopeModel.underTest();
    Scope scope;
    String resource;

    @BeforeEach
    void onlyAnMso7104Attached() {
        resource = Visa.onlyAttached(model, 100);
        scope = model.newScope();
    }

    void configured() throws DeviceException {
        assertTrue(scope.initialize());
        scope.configure();
        VisaSim.clearLogs();
    }

    static byte[] block(byte[] data) {
        return concat(bytes(String.format("#8%08d", data.length)), data, bytes("\n"));
    }


    @Test
    void initializeFindsOpensAndIdentifiesTheOscilloscope() {
        assertTrue(scope.initialize());
        assertEquals(List.of("viOpenDefaultRM", "viFindRsrc rm=R expr=\"USB?*INSTR\"",
                "viOpen rm=R name=\"" + resource + "\" mode=0 timeout=0",
                "viQueryf vi=V writeFormat=\"*IDN?\\n\" readFormat=\"%t\""), Visa.calls());
        String identification = Visa.text(Visa.replyTo("*IDN?"));
        assertTrue(identification.contains("MSO7104"), identification);
        assertEquals(List.of("setDescription:" + identification, "setChannels:4"), scope.recorder().callbacks());
    }

    /**
     * An initialize that fails without a failing call (no instrument, no answer): false, no callback, and both
     * sessions closed, as after any failing call (FaultMatrixTest).
     */
    @Test
    void aFailedInitializeClosesBothSessions() {
        List<Runnable> faults = List.of(VisaSim::detachAll, () -> VisaSim.neverReply("*IDN?"));
        for (Runnable fault : faults) {
            onlyAnMso7104Attached();
            fault.run();
            assertFalse(scope.initialize());
            assertEquals(List.of(), scope.recorder().callbacks());
            List<String> names = Visa.names();
            assertEquals(List.of("viClose", "viClose"), names.subList(names.size() - 2, names.size()), names.toString());
        }
    }

    @Test
    void aSearchThatMatchesNothingIsAFailure() {
        VisaSim.detachAll();
        assertFalse(scope.initialize());
        assertEquals(VisaSim.VI_ERROR_RSRC_NFOUND, VisaSim.callStatuses()[1]);
        assertFalse(Visa.names().contains("viOpen"));
    }

    @Test
    void theFirstListedInstrumentIsOpenedWhateverItIs() {
        VisaSim.detachAll();
        String tds = VisaSim.attach("TDS2012", "C010001");
        VisaSim.attach("MSO7104", "MY47000001");
        assertTrue(scope.initialize());
        assertTrue(Visa.calls().get(2).contains(tds));
        assertEquals("setChannels:4", scope.recorder().callbacks().get(1));
    }

    @Test
    void closeReportsWhetherBothSessionsClosedAndNeverRaises() {
        assertTrue(scope.initialize());
        assertTrue(scope.close());
        assertFalse(scope.close(), "closed: the handles are zero now");
        assertEquals(List.of("viClose vi=0", "viClose vi=0"), Visa.calls().subList(Visa.calls().size() - 2, Visa.calls().size()));
        assertTrue(scope.initialize());
        VisaSim.failCall("viClose", Visa.FAILURE, 1);
        assertFalse(scope.close());
    }

    @Test
    void aSecondInitializeOpensNewSessionsAndLeavesTheFirstOpen() {
        assertTrue(scope.initialize());
        assertTrue(scope.initialize());
        assertEquals(2, Visa.names().stream().filter("viOpenDefaultRM"::equals).count());
        assertFalse(Visa.names().contains("viClose"));
        assertEquals(4, scope.recorder().callbacks().size());
    }

    @Test
    @Tag("fresh")
    void beforeInitializeEveryCallFailsOnTheZeroHandle() {
        assertFalse(scope.close());
        DeviceException e = assertThrows(DeviceException.class, scope::configure);
        Visa.assertStatusText(VisaSim.VI_ERROR_INV_OBJECT, e);
        assertEquals(List.of("viClose vi=0", "viClose vi=0", "viClear vi=0"), Visa.calls().subList(0, 3));
        e = assertThrows(DeviceException.class, () -> scope.getData(1));
        Visa.assertStatusText(VisaSim.VI_ERROR_INV_OBJECT, e);
    }

    @Test
    void configureClearsResetsAutoscalesAndSetsCompletion() throws DeviceException {
        assertTrue(scope.initialize());
        VisaSim.clearLogs();
        scope.configure();
        assertEquals(List.of("viClear vi=V", "viPrintf vi=V format=\"*RST\\n\"", "viPrintf vi=V format=\":AUTOSCALE\\n\"",
                "viPrintf vi=V format=\":ACQUIRE:COMPLETE 100\\n\""), Visa.calls());
        assertEquals(List.of("*RST", ":AUTOSCALE", ":ACQUIRE:COMPLETE 100"), Visa.commands());
    }

    @Test
    void theTransferFollowsTheDialogueExactly() throws DeviceException {
        configured();
        assertEquals(1000, scope.getData(2).length);
        assertEquals(List.of(
                "viPrintf vi=V format=\":WAVEFORM:SOURCE CHAN2\\n\"",
                "viPrintf vi=V format=\":WAVEFORM:POINTS 1000\\n\"",
                "viPrintf vi=V format=\":WAVEFORM:FORMAT BYTE\\n\"",
                "viPrintf vi=V format=\"DIGITIZE CHAN2\\n\"",
                "viQueryf vi=V writeFormat=\":WAVEFORM:PREAMBLE?\\n\" readFormat=\"%,10lf\\n\"",
                "viPrintf vi=V format=\":WAVEFORM:DATA?\\n\"",
                "viScanf vi=V readFormat=\"%#b\\n\""), Visa.calls());
    }

    @Test
    void theWaveformIsTheInstrumentsBlockScaledWithThatAcquisitionsPreamble() throws DeviceException {
        configured();
        for (int channel = 1; channel <= 4; channel++) {
            double[] waveform = scope.getData(channel);
            double[] preamble = Arrays.stream(Visa.text(Visa.replyTo(":WAVEFORM:PREAMBLE?")).trim().split(","))
                    .mapToDouble(Double::parseDouble).toArray();
            assertEquals(10, preamble.length);
            byte[] reply = Visa.replyTo(":WAVEFORM:DATA?");
            assertEquals("#8", Visa.text(reply).substring(0, 2));
            int n = Integer.parseInt(Visa.text(reply).substring(2, 10));
            double[] expected = new double[1000];
            for (int i = 0; i < n; i++) expected[i] = ((reply[10 + i] & 0xFF) - preamble[9]) * preamble[7] + preamble[8];
            assertArrayEquals(expected, waveform, "channel " + channel);
            assertTrue(n > 0, "the instrument sent points for channel " + channel);
        }
    }

    @Test
    void blocksOfEveryLengthUpToTheAskedPointsAreAccepted() throws DeviceException {
        byte[] full = new byte[1000];
        for (int i = 0; i < full.length; i++) full[i] = (byte) i;
        double[] fullExpected = new double[1000];
        for (int i = 0; i < 1000; i++) fullExpected[i] = ((i & 0xFF) - 128) * 0.01 + -0.5;
        double[] firstFour = new double[1000];
        System.arraycopy(new double[] {-0.5, (0 - 128) * 0.01 - 0.5, (255 - 128) * 0.01 - 0.5, (129 - 128) * 0.01 - 0.5},
                0, firstFour, 0, 4);
        record Block(byte[] data, double[] waveform) {}
        List<Block> blocks = List.of(new Block(new byte[] {(byte) 0x80, 0x00, (byte) 0xFF, (byte) 0x81}, firstFour),
                new Block(full, fullExpected), new Block(new byte[0], new double[1000]));
        for (Block b : blocks) {
            configured();
            VisaSim.overrideReply(":WAVEFORM:PREAMBLE?", bytes(PREAMBLE));
            VisaSim.overrideReply(":WAVEFORM:DATA?", block(b.data()));
            assertArrayEquals(b.waveform(), scope.getData(1), b.data().length + " bytes");
        }
        assertEquals(-1.78, firstFour[1], 1e-15);
        assertEquals(0.77, firstFour[2], 1e-15);
    }

    @Test
    void aBlockLongerThanTheAskedPointsIsRefusedWithItsOwnMessage() throws DeviceException {
        for (int length : new int[] {1001, 5000}) {
            configured();
            VisaSim.overrideReply(":WAVEFORM:DATA?", block(new byte[length]));
            DeviceException e = assertThrows(DeviceException.class, () -> scope.getData(1));
            assertEquals("waveform block longer than 1000 points", e.getMessage());
            assertEquals("viScanf", Visa.names().get(Visa.names().size() - 1), "nothing is sent or asked after the read");
        }
    }

    @Test
    void theFirstSevenPreambleValuesDoNotMatter() throws DeviceException {
        byte[] data = {1, 2, 3, (byte) 200};
        configured();
        VisaSim.overrideReply(":WAVEFORM:PREAMBLE?", bytes(PREAMBLE));
        VisaSim.overrideReply(":WAVEFORM:DATA?", block(data));
        double[] first = scope.getData(1);
        VisaSim.overrideReply(":WAVEFORM:PREAMBLE?", bytes("1,2,500,8,4.0E-09,7,9,1.0E-02,-5.0E-01,128\n"));
        VisaSim.overrideReply(":WAVEFORM:DATA?", block(data));
        assertArrayEquals(first, scope.getData(1));
    }

    @Test
    void aPreambleWithFewerThanTenValuesIsRefused() throws DeviceException {
        configured();
        VisaSim.overrideReply(":WAVEFORM:PREAMBLE?", bytes("0,0,1000,1,1.0E-06,0,0,1.0E-02,-5.0E-01\n"));
        DeviceException e = assertThrows(DeviceException.class, () -> scope.getData(1));
        assertTrue(e.getMessage().contains("preamble") || e.getMessage().equals(VisaSim.statusText(statusOfLast("viQueryf"))),
                e.getMessage());
        assertFalse(Visa.names().contains("viScanf"));
    }

    static int statusOfLast(String call) {
        String[] calls = VisaSim.calls();
        for (int i = calls.length - 1; i >= 0; i--) if (calls[i].startsWith(call + " ")) return VisaSim.callStatuses()[i];
        throw new AssertionError(call);
    }

    @Test
    void channelNumbersArePassedUnchanged() throws DeviceException {
        for (int channel : new int[] {0, 5}) {
            configured();
            try {
                scope.getData(channel);
            } catch (DeviceException expected) {
                // the oscilloscope has no such channel: what it does is its own affair
            }
            assertEquals(":WAVEFORM:SOURCE CHAN" + channel, Visa.commands().get(0));
            assertTrue(Visa.commands().contains("DIGITIZE CHAN" + channel));
        }
    }

    @Test
    void aReplyThatNeverComesTimesOut() throws DeviceException {
        for (String query : new String[] {":WAVEFORM:PREAMBLE?", ":WAVEFORM:DATA?"}) {
            configured();
            VisaSim.neverReply(query);
            Visa.assertStatusText(VisaSim.VI_ERROR_TMO, assertThrows(DeviceException.class, () -> scope.getData(1)));
            scope.configure();  // a device clear ends the stalled dialogue
            assertEquals(1000, scope.getData(1).length, "the next transfer works after " + query);
        }
    }

}
