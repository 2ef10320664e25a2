package bridgetest;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.junit.jupiter.api.Test;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The bridge under test with the recording driver in front of its simulated driver (the JVM's loader path
 * finds the recorder first; INSTRUMENT_RECORD names the recording): every call that the simulated driver
 * received is in the recording, in order, with its inputs, the status it returned, the status texts that went
 * into the bridge's exceptions, the raw samples of a digitizer read and the bytes that an oscilloscope
 * dialogue sent and received. Every entry point runs clean, and with its calls failing and warning in turn.
 */
class RecordingTest {
    /** A run of one call longer than this (an oscilloscope's curve read byte by byte) gets faults at its ends only. */
    private static final int LONGEST_RUN = 4;

    private final FaultMatrixTest.Subject subject = Bridge.isDigitizer() ? new DigitizerMatrix(DigitizerModel.underTest())
            : new ScopeMatrix(ScopeModel.underTest());
    private final SimulatedDriver driver = subject.driver();
    private final Recording recording = new Recording();
    private final String messageOutput = Bridge.isDigitizer() ? "message" : "desc";

    /**
     * Runs the entry point on a fresh driver, the nth call of function returning status (none when function is
     * null), and adds to problems what its recording does not show as the driver saw it.
     */
    private Object run(FaultMatrixTest.EntryPoint entry, String function, int status, int nth, String label,
            List<String> problems) throws Throwable {
        subject.reset();
        entry.prepare().execute();
        driver.clearLog().run();
        recording.next();
        if (function != null) driver.fail().set(function, status, nth);
        Object outcome;
        try {
            outcome = entry.action().get();
        } catch (DeviceException e) {
            outcome = e;
        }
        driver.clearFaults().run();
        List<Recording.Call> recorded = recording.next();
        for (String problem : Recording.differencesFromDriverLog(recorded)) problems.add(label + ": " + problem);
        if (outcome instanceof DeviceException e) {
            String text = lastOutput(recorded, driver.messageCall(), messageOutput);
            if (!e.getMessage().equals(text))
                problems.add(label + ": raised \"" + e.getMessage() + "\", recorded \"" + text + "\"");
        }
        return outcome;
    }

    /** Every position of the sequence, but of a run of one call longer than LONGEST_RUN only its first and last two. */
    static List<Integer> faultPositions(List<String> sequence) {
        List<Integer> positions = new ArrayList<>();
        for (int i = 0; i < sequence.size(); ) {
            int end = i;
            while (end < sequence.size() && sequence.get(end).equals(sequence.get(i))) end++;
            for (int k = i; k < end; k++)
                if (end - i <= LONGEST_RUN || k < i + 2 || k >= end - 2) positions.add(k);
            i = end;
        }
        return positions;
    }

    @Test
    void theRecordingHoldsEveryCallInOrderWithItsInputsStatusAndText() throws Throwable {
        List<String> problems = new ArrayList<>();
        int cases = 0;
        for (FaultMatrixTest.EntryPoint entry : subject.entryPoints()) {
            Object clean = run(entry, null, 0, 0, entry.name() + " clean", problems);
            assertFalse(clean instanceof DeviceException, entry.name() + " fails without a fault: " + clean);
            List<String> sequence = driver.callNames().get();
            assertFalse(sequence.isEmpty(), entry.name() + " makes no driver call");
            for (int i : faultPositions(sequence)) {
                String call = sequence.get(i);
                int nth = Collections.frequency(sequence.subList(0, i + 1), call);
                String label = entry.name() + ": " + call + " #" + nth;
                cases += 2;
                run(entry, call, driver.failure(), nth, label + " failing", problems);
                int[] statuses = Bridge.isDigitizer() ? AcqirisSim.logStatuses() : VisaSim.callStatuses();
                if (statuses[i] != driver.failure()) problems.add(label + " failing: the driver did not fail it");
                run(entry, call, driver.warning(), nth, label + " warning", problems);
            }
        }
        assertTrue(cases > 0);
        assertTrue(problems.isEmpty(), problems.size() + " problems in " + cases + " cases:\n" + String.join("\n", problems));
    }

    /**
     * Memory that this process had used for a secret, freed and then given to the bridge for a read's raw
     * samples, never reaches the recording: of a read that fills part of its buffer, only what the driver
     * wrote; of a read that fails, nothing. The secret goes through the native heap as the JDK reads a file
     * into a large array (through a buffer of that size, allocated and freed on this thread), just before
     * each read.
     */
    @Test
    void theRecordingHoldsNothingOfTheProcessMemoryThatTheDriverDidNotWrite() throws Throwable {
        if (!Bridge.isDigitizer()) return;
        byte[] secret = "SECRET-PATTERN".repeat(6000).getBytes(StandardCharsets.US_ASCII);
        Path file = Files.createTempFile("recording-test", ".secret");
        try {
            Files.write(file, secret);
            subject.reset();
            Digitizer digitizer = DigitizerModel.underTest().newDigitizer();
            assertTrue(digitizer.initialize(), "initialize");
            digitizer.configure(20000, 1, 1e-9, 0.0);
            digitizer.setVertical(1, 1.0, 0.0, 3, 0);
            digitizer.setTrigger(0, 0, 10.0);
            recording.next();
            for (boolean failing : new boolean[] {false, true}) {
                if (failing) driver.fail().set("AcqrsD1_readData", driver.failure(), 1);
                byte[] read = new byte[secret.length];
                for (int i = 0; i < 8; i++) {
                    try (InputStream in = new FileInputStream(file.toFile())) {
                        assertEquals(secret.length, in.readNBytes(read, 0, read.length));
                    }
                }
                try {
                    assertEquals(20000, digitizer.getData(1, 20000, 1, 100).length);
                    assertFalse(failing, "the read did not fail");
                } catch (DeviceException e) {
                    assertTrue(failing, "the read failed: " + e.getMessage());
                }
            }
            driver.clearFaults().run();
            digitizer.close();
            List<Recording.Call> reads = new ArrayList<>();
            for (Recording.Call call : recording.next()) if (call.function().equals("AcqrsD1_readData")) reads.add(call);
            assertEquals(2, reads.size(), "the reads recorded");
            String text = new String(Files.readAllBytes(recording.file()), StandardCharsets.ISO_8859_1);
            StringBuilder hex = new StringBuilder();
            for (byte b : "SECRET".getBytes(StandardCharsets.US_ASCII)) hex.append(String.format("%02x", b));
            assertFalse(text.contains(hex.toString()) || text.contains("SECRET"), "the secret is in the recording");
            int width = DigitizerModel.underTest().bytesPerRaw();
            assertEquals(20000 * width, reads.get(0).bytes("rawData").length, "the samples that the read returned");
            assertEquals("unread", reads.get(1).outputs().get("rawData"), "a failed read's samples");
        } finally {
            Files.delete(file);
        }
    }

    private static String lastOutput(List<Recording.Call> calls, String function, String output) {
        for (int i = calls.size() - 1; i >= 0; i--)
            if (calls.get(i).function().equals(function)) return calls.get(i).outputs().get(output);
        return null;
    }

    @Test
    void theRecordingStartsWithItsFormatAndTheRecordedDriver() throws Throwable {
        subject.reset();
        subject.cleanSession();
        String driverFile = Bridge.isDigitizer() ? "libAqDrv4.so" : "libvisa.so";
        assertEquals("instrument-recording 1 driver=\"" + driverFile + "\"", recording.header());
    }

    @Test
    void theRecordingHoldsTheDataThatCrossedTheDriver() throws Throwable {
        subject.reset();
        recording.next();
        if (Bridge.isDigitizer()) {
            int[] raw = {5, -3, 100, -128, 127, 0, 1, -1};
            AcqirisSim.setRaw(raw);
            subject.cleanSession();
            List<Recording.Call> reads = new ArrayList<>();
            for (Recording.Call call : recording.next()) if (call.function().equals("AcqrsD1_readData")) reads.add(call);
            assertFalse(reads.isEmpty(), "no read recorded");
            Recording.Call read = reads.get(reads.size() - 1);
            byte[] bytes = read.bytes("rawData");
            int width = read.inputs().get("dataType").equals("0") ? 1 : 2;
            int returned = Integer.parseInt(read.outputs().get("returnedSamplesPerSeg"))
                    * Integer.parseInt(read.outputs().get("returnedSegments"));
            assertEquals(returned * width, bytes.length, "the samples that the read returned, no more of the buffer");
            assertTrue(bytes.length < Integer.parseInt(read.inputs().get("dataArraySize")), "a raw buffer with more room");
            for (int k = 0; k < raw.length; k++) {
                int value = width == 1 ? bytes[k] : (short) ((bytes[2 * k] & 0xFF) | (bytes[2 * k + 1] << 8));
                assertEquals(width == 1 ? (byte) raw[k] : (short) raw[k], value, "raw value " + k);
            }
            return;
        }
        subject.cleanSession();
        List<Recording.Call> calls = recording.next();
        List<String> sent = new ArrayList<>();
        for (Recording.Call call : calls) {
            String text = call.inputs().get("sent");
            if (text == null) continue;
            assertTrue(text.endsWith("\n"), "a command ends its line: " + text);
            sent.add(text.substring(0, text.length() - 1));
        }
        assertEquals(Visa.commands(), sent, "the commands sent, byte for byte");
        // What came in: the curve block's bytes one per read, or the counted block at once.
        String block = Bridge.row().waveform() + "\n";
        ByteArrayOutputStream received = new ByteArrayOutputStream();
        boolean after = false;
        for (Recording.Call call : calls) {
            if (block.equals(call.inputs().get("sent"))) after = true;
            if (!after || !call.function().equals("viScanf")) continue;
            byte[] bytes = call.bytes("t0");
            received.write(bytes, 0, bytes.length);
        }
        byte[] reply = Visa.replyTo(block.substring(0, block.length() - 1));
        byte[] got = received.toByteArray();
        assertTrue(got.length > 10, "bytes recorded: " + got.length);
        // The counted read's bytes are the block's data, after its header "#N" and N digits.
        int offset = Bridge.speaksTektronix() ? 0 : 2 + (reply[1] - '0');
        byte[] expected = new byte[got.length];
        System.arraycopy(reply, offset, expected, 0, got.length);
        assertArrayEquals(expected, got, "the bytes read, as the instrument sent them");
    }
}
