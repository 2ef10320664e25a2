package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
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
 * The waveform a client other than the bridge reads, the way a lab script with PyVISA does (the whole
 * preamble, a binary block in the format it chose, its own conversion), is the one the bridge has just
 * returned for the same acquisition. The client asks the instrument the bridge used, straight after the
 * transfer, so that both see one acquisition.
 */
@Tag("behaviour")
@EnabledIf("bridgetest.Bridge#isScope")
class ClientReadbackTest {
    final ScopeModel model = ScopeModel.underTest();
    Scope scope;
    String resource;

    /** A client's settings before it reads, and how close its volts must come to the bridge's. */
    record Read(List<String> setup, double tolerance) {}

    @BeforeEach
    void onlyTheBridgesInstrumentAttached() throws DeviceException {
        resource = Visa.onlyAttached(model, 100);
        scope = model.newScope();
        assertTrue(scope.initialize());
        scope.configure();
    }

    @Test
    @EnabledIf("bridgetest.Bridge#speaksTektronix")
    void aClientReadsTheBridgesCurveInEveryEncoding() throws DeviceException {
        // Levels are exact at either width: only the bridge's single-precision offset and multiplier differ.
        List<Read> reads = List.of(
                new Read(List.of("DATA:ENCDG RIBINARY", "DATA:WIDTH 1"), 1e-6),
                new Read(List.of("DATA:ENCDG RPBINARY", "DATA:WIDTH 1"), 1e-6),
                new Read(List.of("DATA:ENCDG RIBINARY", "DATA:WIDTH 2"), 1e-6),
                new Read(List.of("DATA:ENCDG RPBINARY", "DATA:WIDTH 2"), 1e-6),
                new Read(List.of("DATA:ENCDG ASCII", "DATA:WIDTH 2"), 1e-6));
        for (int channel = 1; channel <= model.channels(); channel++) {
            double[] bridge = scope.getData(channel);
            for (Read read : reads) {
                double[] client = tdsClient(read.setup());
                assertClose(bridge, client, read.tolerance(), "channel " + channel + " " + read.setup());
            }
        }
    }

    @Test
    @EnabledIf("bridgetest.Bridge#speaksAgilent")
    void aClientReadsTheBridgesWaveformInEveryFormat() throws DeviceException {
        for (int channel = 1; channel <= model.channels(); channel++) {
            double[] bridge = scope.getData(channel);
            double[] byPreamble = preamble();
            double step = byPreamble[7];
            // The bridge's bytes are the levels rounded to a byte step: finer data lies within half a step.
            List<Read> reads = List.of(
                    new Read(List.of(":WAVEFORM:FORMAT BYTE", ":WAVEFORM:UNSIGNED ON"), 1e-12),
                    new Read(List.of(":WAVEFORM:FORMAT BYTE", ":WAVEFORM:UNSIGNED OFF"), 1e-12),
                    new Read(List.of(":WAVEFORM:FORMAT WORD", ":WAVEFORM:UNSIGNED OFF", ":WAVEFORM:BYTEORDER MSBFIRST"),
                            step / 2 + step / 256),
                    new Read(List.of(":WAVEFORM:FORMAT WORD", ":WAVEFORM:UNSIGNED ON", ":WAVEFORM:BYTEORDER LSBFIRST"),
                            step / 2 + step / 256),
                    new Read(List.of(":WAVEFORM:FORMAT ASCII"), step / 2 + 1e-9));
            for (Read read : reads) {
                double[] client = msoClient(read.setup());
                assertClose(bridge, client, read.tolerance(), "channel " + channel + " " + read.setup());
            }
        }
    }

    /** TDS2012: the whole preamble, then the curve in the encoding and width set; volts by the preamble's fields. */
    double[] tdsClient(List<String> setup) {
        send("HEADER OFF");
        setup.forEach(this::send);
        String[] pre = ask("WFMPRE?").split(";");
        int width = Integer.parseInt(pre[0]);
        int points = Integer.parseInt(pre[5]);
        double ymult = Double.parseDouble(pre[12]);
        double yzero = Double.parseDouble(pre[13]);
        double yoff = Double.parseDouble(pre[14]);
        boolean ascii = pre[2].equals("ASC");
        boolean signed = pre[3].equals("RI");
        String curve = ask("CURVE?");
        double[] levels = ascii ? Arrays.stream(curve.split(",")).mapToDouble(Double::parseDouble).toArray()
                : levels(block(curve), width, signed, true);
        assertEquals(points, levels.length, "the points the preamble announces");
        double[] volts = new double[levels.length];
        for (int i = 0; i < levels.length; i++) volts[i] = (levels[i] - yoff) * ymult + yzero;
        return volts;
    }

    /** MSO7104: the preamble, then the data in the format set; volts by the preamble, or as written in ASCII. */
    double[] msoClient(List<String> setup) {
        setup.forEach(this::send);
        double[] pre = preamble();
        String format = ask(":WAVEFORM:FORMAT?");
        boolean signed = ask(":WAVEFORM:UNSIGNED?").equals("0");
        boolean msbFirst = ask(":WAVEFORM:BYTEORDER?").equals("MSBF");
        String data = block(ask(":WAVEFORM:DATA?"));
        double[] volts;
        if (format.equals("ASC")) {
            volts = Arrays.stream(data.split(",")).mapToDouble(Double::parseDouble).toArray();
        } else {
            volts = levels(data, format.equals("WORD") ? 2 : 1, signed, msbFirst);
            for (int i = 0; i < volts.length; i++) volts[i] = (volts[i] - pre[9]) * pre[7] + pre[8];
        }
        assertEquals((int) pre[2], volts.length, "the points the preamble announces");
        return volts;
    }

    double[] preamble() {
        return Arrays.stream(ask(":WAVEFORM:PREAMBLE?").split(",")).mapToDouble(Double::parseDouble).toArray();
    }

    void send(String command) {
        assertEquals(null, VisaSim.query(resource, command), command + " is no query");
    }

    String ask(String query) {
        String reply = VisaSim.query(resource, query);
        assertNotNull(reply, query);
        return reply;
    }

    /** The data of a definite-length block, its header checked against its length. */
    static String block(String reply) {
        assertEquals('#', reply.charAt(0), reply.substring(0, Math.min(12, reply.length())));
        int digits = reply.charAt(1) - '0';
        int length = Integer.parseInt(reply.substring(2, 2 + digits));
        assertEquals(2 + digits + length, reply.length(), "the block's length");
        return reply.substring(2 + digits);
    }

    /** Integers of width bytes from a block's data (each char one byte), in the byte order and sign given. */
    static double[] levels(String data, int width, boolean signed, boolean msbFirst) {
        double[] levels = new double[data.length() / width];
        for (int i = 0; i < levels.length; i++) {
            int value = 0;
            for (int k = 0; k < width; k++) {
                int b = data.charAt(i * width + (msbFirst ? k : width - 1 - k)) & 0xFF;
                value = value << 8 | b;
            }
            if (signed && value >= 1 << (8 * width - 1)) value -= 1 << (8 * width);
            levels[i] = value;
        }
        return levels;
    }

    static void assertClose(double[] bridge, double[] client, double tolerance, String what) {
        assertEquals(bridge.length, client.length, what + ": points");
        double worst = 0;
        int at = -1;
        for (int i = 0; i < bridge.length; i++) {
            double d = Math.abs(bridge[i] - client[i]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        double low = Arrays.stream(bridge).min().orElse(0), high = Arrays.stream(bridge).max().orElse(0);
        assertTrue(high - low > 0.1, what + ": a real signal, " + low + " to " + high);
        int point = at;
        double largest = worst;
        assertTrue(largest <= tolerance,
                () -> what + ": point " + point + " differs by " + largest + " (bridge " + bridge[point] + ", client "
                        + client[point] + "), more than " + tolerance);
    }
}
