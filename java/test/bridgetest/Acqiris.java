package bridgetest;

import static org.junit.jupiter.api.Assertions.assertTrue;

import bridgesim.AcqirisSim;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** What the simulated Acqiris driver received, for the digitizer tests. */
final class Acqiris {
    /** Statuses that the simulated driver does not know: their texts name them, so each has its own. */
    static final int FAILURE = 0xBFFA4F01;
    static final int WARNING = 0x3FFA4F02;
    static final int ACQ_TIMEOUT = 0xBFFA4900;

    static final SimulatedDriver DRIVER = new SimulatedDriver(Acqiris::calls, AcqirisSim::clearLog, AcqirisSim::failCall,
            AcqirisSim::clearFaults, AcqirisSim::errorText, "AcqrsD1_errorMessage", FAILURE, WARNING);

    private static final Pattern HANDLE = Pattern.compile("instrument=\\d+");
    private static final Pattern POINTER = Pattern.compile("rawData=(0x[0-9a-fA-F]+|null)");

    private Acqiris() {}

    /** The driver's call log, handles shown as "instrument=H" and buffer addresses as "rawData=P". */
    static List<String> log() {
        List<String> lines = new ArrayList<>();
        for (String line : AcqirisSim.log()) {
            lines.add(POINTER.matcher(HANDLE.matcher(line).replaceAll("instrument=H")).replaceAll("rawData=P"));
        }
        return lines;
    }

    /** The names of the driver calls made, in order. */
    static List<String> calls() {
        List<String> names = new ArrayList<>();
        for (String line : AcqirisSim.log()) names.add(line.split(" ", 2)[0]);
        return names;
    }

    static List<String> readDataLines() {
        List<String> lines = new ArrayList<>();
        for (String line : AcqirisSim.log()) if (line.startsWith("AcqrsD1_readData ")) lines.add(line);
        return lines;
    }

    static String field(String line, String name) {
        Matcher m = Pattern.compile("\\b" + name + "=(\\S+)").matcher(line);
        assertTrue(m.find(), name + " in " + line);
        return m.group(1);
    }

    /** The status that the driver returned for the last call of that name. */
    static int statusOf(String call) {
        String[] lines = AcqirisSim.log();
        int[] statuses = AcqirisSim.logStatuses();
        for (int i = lines.length - 1; i >= 0; i--) if (lines[i].startsWith(call + " ")) return statuses[i];
        throw new AssertionError("no call of " + call);
    }
}
