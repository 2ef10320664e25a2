package bridgetest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import bridgesim.VisaSim;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/** What the simulated VISA and its instruments received and sent, for the oscilloscope tests. */
final class Visa {
    static final int FAILURE = 0xBFFF0F01;  // a status VISA does not know: its text names it
    static final int WARNING = 0x3FFF0F02;

    static final SimulatedDriver DRIVER = new SimulatedDriver(Visa::names, VisaSim::clearLogs, VisaSim::failCall, VisaSim::clearFaults,
            VisaSim::statusText, "viStatusDesc", FAILURE, WARNING);

    private Visa() {}

    /** Only this instrument on the bus, the sessions' timeout short: the start of every oscilloscope test. */
    static String onlyAttached(ScopeModel model, int timeoutMs) {
        VisaSim.reset();
        VisaSim.detachAll();
        String resource = VisaSim.attach(model.model(), model.serial());
        VisaSim.setTimeout(timeoutMs);
        return resource;
    }

    /** The VISA calls made, open sessions shown as vi=V and rm=R (the zero handle stays 0). */
    static List<String> calls() {
        List<String> lines = new ArrayList<>();
        for (String line : VisaSim.calls()) lines.add(line.replaceAll("\\bvi=[1-9]\\d*", "vi=V").replaceAll("\\brm=[1-9]\\d*", "rm=R"));
        return lines;
    }

    /** The VISA calls made without the one-byte reads of a curve, which are counted instead. */
    static List<String> callsFoldingByteReads() {
        List<String> folded = new ArrayList<>();
        int reads = 0;
        for (String line : calls()) {
            if (line.equals("viScanf vi=V readFormat=\"%c\"")) {
                reads++;
                continue;
            }
            if (reads > 0) folded.add(reads + " x viScanf %c");
            reads = 0;
            folded.add(line);
        }
        if (reads > 0) folded.add(reads + " x viScanf %c");
        return folded;
    }

    static List<String> names() {
        List<String> names = new ArrayList<>();
        for (String line : VisaSim.calls()) names.add(line.split(" ", 2)[0]);
        return names;
    }

    static List<String> commands() {
        return List.of(VisaSim.commands());
    }

    /** The reply the instrument sent for the last command with this text. */
    static byte[] replyTo(String command) {
        String[] commands = VisaSim.commands();
        for (int i = commands.length - 1; i >= 0; i--) if (commands[i].equals(command)) return VisaSim.reply(i);
        throw new AssertionError("no command " + command + " in " + List.of(commands));
    }

    static String text(byte[] bytes) {
        return new String(bytes, StandardCharsets.ISO_8859_1);
    }

    static byte[] bytes(String text) {
        return text.getBytes(StandardCharsets.ISO_8859_1);
    }

    static byte[] concat(byte[]... parts) {
        int n = 0;
        for (byte[] p : parts) n += p.length;
        byte[] all = new byte[n];
        int at = 0;
        for (byte[] p : parts) {
            System.arraycopy(p, 0, all, at, p.length);
            at += p.length;
        }
        return all;
    }

    static void assertStatusText(int status, Throwable e) {
        assertEquals(VisaSim.statusText(status), e.getMessage());
    }
}
