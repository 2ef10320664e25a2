package bridgetest;

import static bridgetest.Visa.bytes;
import static bridgetest.Visa.concat;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.VisaSim;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIf;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The tds2012bridge in a JVM of its own, asserted on the VISA calls and on the dialogue with the instrument. What
 * every VISA call's failure and warning does to each entry point is FaultMatrixTest's.
 */
@Tag("behaviour")
@EnabledIf("bridgetest.Bridge#speaksTektronix")
class TektronixTDS2012Test {
    final ScopeModel model = ScopeModel.underTest();
    Scope scope;
    String resource;

    @BeforeEach
    void onlyATds2012Attached() {
        resource = Visa.onlyAttached(model, 100);
        scope = model.newScope();
    }

    void opened() throws DeviceException {
        assertTrue(scope.initialize());
        scope.configure();
        VisaSim.clearLogs();
    }


    @Test
    void initializeFindsOpensAndIdentifiesTheOscilloscope() {
        assertTrue(scope.initialize());
        assertEquals(List.of("viOpenDefaultRM", "viFindRsrc rm=R expr=\"USB?*INSTR\"",
                "viOpen rm=R name=\"" + resource + "\" mode=0 timeout=0",
                "viQueryf vi=V writeFormat=\"*IDN?\\n\" readFormat=\"%t\""), Visa.calls());
        String identification = Visa.text(Visa.replyTo("*IDN?"));
        assertTrue(identification.startsWith("TEKTRONIX,TDS 2012"), identification);
        assertEquals(List.of("setDescription:" + identification, "setChannels:2"), scope.recorder().callbacks());
    }

    @Test
    void noInstrumentOnTheBusReturnsFalseAndClosesNothing() {
        VisaSim.detachAll();
        assertFalse(scope.initialize());
        assertEquals(List.of("viOpenDefaultRM", "viFindRsrc"), Visa.names());
        assertEquals(VisaSim.VI_ERROR_RSRC_NFOUND, VisaSim.callStatuses()[1]);
        assertEquals(List.of(), scope.recorder().callbacks());
    }

    @Test
    void anInstrumentThatDoesNotAnswerLeavesItsSessionOpenUntilClose() {
        VisaSim.neverReply("*IDN?");
        assertFalse(scope.initialize());
        assertEquals(VisaSim.VI_ERROR_TMO, VisaSim.callStatuses()[3]);
        assertFalse(Visa.names().contains("viClose"));
        assertEquals(List.of(), scope.recorder().callbacks());
        VisaSim.clearLogs();
        scope.close();
        assertEquals(List.of("viClose vi=V", "viClose vi=V"), Visa.calls());
        assertEquals(List.of(VisaSim.VI_SUCCESS, VisaSim.VI_SUCCESS), List.of(VisaSim.callStatuses()[0], VisaSim.callStatuses()[1]));
    }

    @Test
    void theFirstListedInstrumentIsOpenedWhateverItIs() {
        VisaSim.detachAll();
        String mso = VisaSim.attach("MSO7104", "MY47000001");
        VisaSim.attach("TDS2012", "C010001");
        assertTrue(scope.initialize());
        assertTrue(Visa.calls().get(2).contains(mso), Visa.calls().get(2));
        assertEquals("setDescription:" + Visa.text(Visa.replyTo("*IDN?")), scope.recorder().callbacks().get(0));
        assertTrue(scope.recorder().callbacks().get(0).contains("MSO7104"));
        assertEquals("setChannels:2", scope.recorder().callbacks().get(1));
    }

    @Test
    void anIdentificationLongerThanTheBufferIsCutWithinIt() {
        VisaSim.overrideReply("*IDN?", bytes("T".repeat(300) + "\n"));
        assertTrue(scope.initialize());
        String description = scope.device().getDescription();
        assertTrue(description.length() <= 255, "length " + description.length());
        assertTrue(description.chars().allMatch(c -> c == 'T'), description);
    }

    @Test
    void aCallbackThatThrowsEndsInitializeWithItsException() {
        IllegalStateException failure = new IllegalStateException("refused");
        scope.recorder().failDescription(failure);
        assertSame(failure, assertThrows(IllegalStateException.class, scope::initialize));
        assertEquals(1, scope.recorder().callbacks().size());
    }

    @Test
    void closeTwiceRaisesNothing() {
        assertTrue(scope.initialize());
        scope.close();
        scope.close();
        assertEquals(4, Visa.names().stream().filter("viClose"::equals).count());
    }

    @Test
    @Tag("fresh")
    void beforeInitializeEveryCallFailsOnTheZeroHandle() {
        scope.close();
        assertEquals(List.of("viClose vi=0", "viClose vi=0"), List.of(VisaSim.calls()));
        DeviceException e = assertThrows(DeviceException.class, scope::configure);
        Visa.assertStatusText(VisaSim.VI_ERROR_INV_OBJECT, e);
        e = assertThrows(DeviceException.class, () -> scope.getData(1));
        Visa.assertStatusText(VisaSim.VI_ERROR_INV_OBJECT, e);
    }

    @Test
    void configureSwitchesReplyHeadersOff() throws DeviceException {
        assertTrue(scope.initialize());
        assertEquals("1", VisaSim.query(resource, "HEADER?").trim().replaceAll(".* ", ""));
        VisaSim.clearLogs();
        scope.configure();
        assertEquals(List.of("viPrintf vi=V format=\"HEADER OFF\\n\""), Visa.calls());
        assertEquals("0", VisaSim.query(resource, "HEADER?").trim());
    }

    @Test
    void aFailingConfigureRaisesVisasText() {
        assertTrue(scope.initialize());
        VisaSim.failCall("viPrintf", Visa.FAILURE, 1);
        Visa.assertStatusText(Visa.FAILURE, assertThrows(DeviceException.class, scope::configure));
    }


    @Test
    void theTransferFollowsTheDialogueExactly() throws DeviceException {
        opened();
        double[] curve = scope.getData(1);
        assertEquals(2500, curve.length);
        assertEquals(List.of(
                "viSetAttribute vi=V attr=0x3FFF002D value=3",
                "viSetAttribute vi=V attr=0x3FFF002A value=3",
                "viQueryf vi=V writeFormat=\"HORIZONTAL:RECORDLENGTH?\\n\" readFormat=\"%ld\"",
                "viPrintf vi=V format=\"SELECT:CH1 ON\\n\"",
                "viPrintf vi=V format=\"DATA:SOURCE CH1\\n\"",
                "viFlush vi=V mask=6",
                "viPrintf vi=V format=\"DATA:ENCDG RIBINARY;WIDTH 1\\n\"",
                "viPrintf vi=V format=\"DATA:START 1;DATA:STOP 2500\\n\"",
                "viQueryf vi=V writeFormat=\"WFMPRE:YOFF?\\n\" readFormat=\"%f\"",
                "viQueryf vi=V writeFormat=\"WFMPRE:YMULT?\\n\" readFormat=\"%f\"",
                "viPrintf vi=V format=\"CURVE?\\n\"",
                "viFlush vi=V mask=6",
                "viSetAttribute vi=V attr=0x3FFF002A value=3",
                (2 + 4 + 2500) + " x viScanf %c",
                "viFlush vi=V mask=6"), Visa.callsFoldingByteReads());
        assertEquals(VisaSim.VI_ERROR_NSUP_ATTR_STATE, VisaSim.callStatuses()[0], "VISA has no such write mode");
        assertEquals(List.of("HORIZONTAL:RECORDLENGTH?", "SELECT:CH1 ON", "DATA:SOURCE CH1",
                "DATA:ENCDG RIBINARY;WIDTH 1", "DATA:START 1;DATA:STOP 2500", "WFMPRE:YOFF?", "WFMPRE:YMULT?", "CURVE?"),
                Visa.commands());
    }

    @Test
    void theCurveIsTheInstrumentsBytesScaledWithItsOwnOffsetAndMultiplier() throws DeviceException {
        opened();
        for (int channel : new int[] {1, 2}) {
            double[] curve = scope.getData(channel);
            float yoff = Float.parseFloat(Visa.text(Visa.replyTo("WFMPRE:YOFF?")).trim());
            float ymult = Float.parseFloat(Visa.text(Visa.replyTo("WFMPRE:YMULT?")).trim());
            byte[] block = Visa.replyTo("CURVE?");
            assertEquals("#42500", Visa.text(block).substring(0, 6));
            assertEquals('\n', block[6 + 2500]);
            double[] expected = new double[2500];
            for (int i = 0; i < 2500; i++) expected[i] = (block[6 + i] - (double) yoff) * (double) ymult;
            assertArrayEquals(expected, curve, "channel " + channel);
            double min = Double.MAX_VALUE, max = -Double.MAX_VALUE;
            for (double v : curve) {
                min = Math.min(min, v);
                max = Math.max(max, v);
            }
            assertTrue(max - min > 0.1, "a real signal on channel " + channel + ": " + min + " to " + max);
        }
    }

    /** Curves given byte by byte: what each block yields with the record length, offset and multiplier given. */
    @Test
    void blocksAreParsedByteByByteWithTheRecordLengthDecidingThePoints() throws DeviceException {
        record Curve(String recordLength, String yoff, String ymult, byte[] reply, double[] points) {}
        List<Curve> curves = List.of(
                new Curve("5", "0", "0.5", concat(bytes("#15"), new byte[] {0x00, 0x01, 0x7F, (byte) 0x80, (byte) 0xFF},
                        bytes("\n")), new double[] {0, 0.5, 63.5, -64, -0.5}),
                new Curve("2", "10", "2", concat(bytes("#12"), new byte[] {0x0A, (byte) 0xF6}, bytes("\n")),
                        new double[] {0, -40}),
                new Curve("3", "0", "1", concat(bytes("#0"), new byte[] {1, 2, 3}, bytes("\n")), new double[] {1, 2, 3}),
                new Curve("2", "0", "1", concat(bytes("#42500"), new byte[] {7, 8, 9, 10}, bytes("\n")),
                        new double[] {7, 8}),
                new Curve("3", "0", "1", concat(bytes("#13"), new byte[] {'\n', 5, '\n'}, bytes("\n")),
                        new double[] {10, 5, 10}),
                new Curve("0", "0", "1", bytes("#10\n"), new double[] {}),
                new Curve("0", "0", "1", bytes("#0\n"), new double[] {}),
                // the longest length the header can give, far beyond the record: the record length decides
                new Curve("3", "0", "1", concat(bytes("#9999999999"), new byte[] {1, 2, 3, 4}, bytes("\n")),
                        new double[] {1, 2, 3}));
        for (Curve c : curves) {
            opened();
            VisaSim.overrideReply("HORIZONTAL:RECORDLENGTH?", bytes(c.recordLength() + "\n"));
            VisaSim.overrideReply("WFMPRE:YOFF?", bytes(c.yoff() + "\n"));
            VisaSim.overrideReply("WFMPRE:YMULT?", bytes(c.ymult() + "\n"));
            VisaSim.overrideReply("CURVE?", c.reply());
            assertArrayEquals(c.points(), scope.getData(1), Visa.text(c.reply()));
            assertEquals("viFlush vi=V mask=6", Visa.calls().get(Visa.calls().size() - 1), "the rest is flushed");
            // nothing is left over for the next transfer
            assertEquals(2500, scope.getData(1).length);
        }
    }

    @Test
    void aBlockShorterThanTheRecordTimesOutWithoutAnArray() throws DeviceException {
        opened();
        VisaSim.overrideReply("HORIZONTAL:RECORDLENGTH?", bytes("5\n"));
        VisaSim.overrideReply("CURVE?", concat(bytes("#13"), new byte[] {1, 2, 3}, bytes("\n")));
        DeviceException e = assertThrows(DeviceException.class, () -> scope.getData(1));
        Visa.assertStatusText(VisaSim.VI_ERROR_TMO, e);
        assertEquals(2 + 1 + 5, Visa.names().stream().filter("viScanf"::equals).count(),
                "the line feed is read as a point; the fifth point never comes");
        assertEquals(2500, scope.getData(1).length, "the next transfer works");
    }

    @Test
    void aMalformedBlockHeaderIsRefusedWithoutAnArray() throws DeviceException {
        String noHash = "malformed curve block: it does not begin with '#'";
        String noCount = "malformed curve block: its digit count is not a digit";
        String noLength = "malformed curve block: its length is not a number";
        record Header(String reply, String message) {}
        // ':' and '-' are the characters beside the digits: taken for a count, they would be 10 and -3
        List<Header> headers = List.of(new Header("X15abcde\n", noHash), new Header(":CURVE #15abcde\n", noHash),
                new Header("#A5abcde\n", noCount), new Header("#-15abcde\n", noCount),
                new Header("#:12345678905abcde\n", noCount), new Header("#2x5abcde\n", noLength),
                new Header("#25-abcde\n", noLength), new Header("#2-5abcde\n", noLength));
        for (Header h : headers) {
            opened();
            VisaSim.overrideReply("CURVE?", bytes(h.reply()));
            DeviceException e = assertThrows(DeviceException.class, () -> scope.getData(1), h.reply());
            assertEquals(h.message(), e.getMessage(), h.reply());
            assertFalse(Visa.names().contains("viStatusDesc"), "the message is the bridge's own");
            assertEquals(2500, scope.getData(1).length, "the next transfer works");
        }
    }

    @Test
    void aRecordLengthThatCannotSizeAnArrayIsRefusedBeforeAnythingElse() throws DeviceException {
        for (String length : new String[] {"-5", "-1", "-2147483648", "1048577", "2000000000", "2147483647"}) {
            opened();
            VisaSim.overrideReply("HORIZONTAL:RECORDLENGTH?", bytes(length + "\n"));
            DeviceException e = assertThrows(DeviceException.class, () -> scope.getData(1));
            assertTrue(e.getMessage().contains("invalid record length " + length), e.getMessage());
            assertEquals(List.of("HORIZONTAL:RECORDLENGTH?"), Visa.commands(), "nothing is sent after it");
        }
        // beyond 32 bits: VISA itself cannot convert it
        opened();
        VisaSim.overrideReply("HORIZONTAL:RECORDLENGTH?", bytes("99999999999\n"));
        Visa.assertStatusText(VisaSim.VI_ERROR_INV_FMT, assertThrows(DeviceException.class, () -> scope.getData(1)));
        assertEquals(List.of("HORIZONTAL:RECORDLENGTH?"), Visa.commands(), "nothing is sent after it");
    }

    /** A reply that ends before its number: VISA reports success and stores nothing; no array is made from it. */
    @Test
    void aReplyWithoutANumberIsRefused() throws DeviceException {
        for (String query : new String[] {"HORIZONTAL:RECORDLENGTH?", "WFMPRE:YOFF?", "WFMPRE:YMULT?"}) {
            opened();
            VisaSim.overrideReply(query, bytes(" \n"));
            assertThrows(DeviceException.class, () -> scope.getData(1), query);
        }
    }

    @Test
    void withHeadersOnTheRecordLengthCannotBeRead() {
        assertTrue(scope.initialize());  // not configured: headers are on
        assertThrows(DeviceException.class, () -> scope.getData(1));
        assertTrue(Visa.text(Visa.replyTo("HORIZONTAL:RECORDLENGTH?")).startsWith(":HOR"));
    }

    @Test
    void aChannelNumberIsPassedUnchanged() throws DeviceException {
        opened();
        try {
            scope.getData(3);
        } catch (DeviceException expected) {
            // the oscilloscope has no third channel: what it does is its own affair
        }
        assertTrue(Visa.commands().contains("SELECT:CH3 ON"));
        assertTrue(Visa.commands().contains("DATA:SOURCE CH3"));
    }

    /**
     * The attribute settings' statuses are not looked at. A library that refuses them all keeps flushing its
     * read buffer after every read, so the curve cannot be taken apart: the transfer goes on regardless and
     * fails only where a byte does not come.
     */
    @Test
    void refusedAttributeSettingsDoNotStopTheTransfer() throws DeviceException {
        opened();
        VisaSim.failCall("viSetAttribute", Visa.WARNING, 0);
        assertEquals(2500, scope.getData(2).length);

        onlyATds2012Attached();
        opened();
        VisaSim.failCall("viSetAttribute", Visa.FAILURE, 0);
        Visa.assertStatusText(VisaSim.VI_ERROR_TMO, assertThrows(DeviceException.class, () -> scope.getData(2)));
        assertTrue(Visa.commands().contains("CURVE?"), "the dialogue went on to the curve");
    }

}
