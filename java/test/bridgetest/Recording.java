package bridgetest;

import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/** The recording that the recording driver in front of the simulated one writes, read back by the tests. */
final class Recording {
    /** One recorded call: its function, status, inputs and outputs (values as written, strings unquoted). */
    record Call(long number, String function, int status, long nanoseconds, Map<String, String> inputs,
            Map<String, String> outputs) {
        /** The bytes of a "hex:" value. */
        byte[] bytes(String output) {
            String value = outputs.get(output);
            if (value == null || !value.startsWith("hex:")) throw new AssertionError(output + " is no byte value in " + this);
            String hex = value.substring(4);
            byte[] bytes = new byte[hex.length() / 2];
            for (int i = 0; i < bytes.length; i++) bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
            return bytes;
        }
    }

    /** Inputs that the recorder adds to what the driver logs: the text a write format sends, an undecoded call. */
    private static final Set<String> RECORDER_ONLY = Set.of("sent", "args");
    /** Arguments that the driver logs and the recorder writes as outputs (a buffer's address). */
    private static final Set<String> DRIVER_ONLY = Set.of("rawData");

    private final Path file;
    private long read;      // bytes of the file taken so far
    private boolean header;  // the first line taken

    Recording() {
        this(System.getenv("INSTRUMENT_RECORD"));
    }

    Recording(String name) {
        if (name == null) throw new IllegalStateException("INSTRUMENT_RECORD names no recording");
        file = Path.of(name);
    }

    Path file() {
        return file;
    }

    /** The first line; null before the recorder's first call has made the file. */
    String header() {
        if (!Files.exists(file)) return null;
        try (RandomAccessFile in = new RandomAccessFile(file.toFile(), "r")) {
            return in.readLine();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The calls recorded since the last call of this method (each record is a whole line). */
    List<Call> next() {
        List<Call> calls = new ArrayList<>();
        if (!Files.exists(file)) return calls;
        ByteArrayOutputStream tail = new ByteArrayOutputStream();
        try (RandomAccessFile in = new RandomAccessFile(file.toFile(), "r")) {
            in.seek(read);
            byte[] buffer = new byte[1 << 16];
            for (int n; (n = in.read(buffer)) > 0; ) tail.write(buffer, 0, n);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        String text = tail.toString(StandardCharsets.ISO_8859_1);
        int start = 0;
        for (int end; (end = text.indexOf('\n', start)) >= 0; start = end + 1) {
            String line = text.substring(start, end);
            if (!header) {
                header = true;
                if (!line.startsWith("instrument-recording 1 ")) throw new AssertionError("no recording header: " + line);
            } else {
                calls.add(parse(line));
            }
        }
        read += start;
        return calls;
    }

    static List<String> functions(List<Call> calls) {
        List<String> names = new ArrayList<>();
        for (Call call : calls) names.add(call.function());
        return names;
    }

    /**
     * What differs between the recorded calls and the simulated driver's log of the same calls (its lines
     * "function name=value..." and statuses): the function, the status, and every input the driver logged, in
     * order, compared as numbers where both are numbers and as texts otherwise. Empty when they agree.
     */
    static List<String> differences(List<Call> recorded, List<String> logged, int[] statuses) {
        List<String> problems = new ArrayList<>();
        if (recorded.size() != logged.size()) {
            problems.add(recorded.size() + " calls recorded, " + logged.size() + " made");
        }
        for (int i = 0; i < Math.min(recorded.size(), logged.size()); i++) {
            Call call = recorded.get(i);
            List<String> tokens = tokens(logged.get(i));
            if (!call.function().equals(tokens.get(0))) {
                problems.add("call " + i + ": recorded " + call.function() + ", made " + logged.get(i));
                return problems;
            }
            if (call.status() != statuses[i])
                problems.add("call " + i + " " + call.function() + ": recorded status " + call.status() + ", returned " + statuses[i]);
            List<String> made = new ArrayList<>();
            for (String token : tokens.subList(1, tokens.size())) {
                int equals = token.indexOf('=');
                if (!DRIVER_ONLY.contains(token.substring(0, equals))) made.add(unquote(token.substring(equals + 1)));
            }
            List<String> written = new ArrayList<>();
            for (Map.Entry<String, String> input : call.inputs().entrySet())
                if (!RECORDER_ONLY.contains(input.getKey())) written.add(input.getValue());
            if (made.size() != written.size() || !sameValues(made, written))
                problems.add("call " + i + ": recorded inputs " + call.inputs() + ", made " + logged.get(i));
        }
        return problems;
    }

    /** The differences between the recorded calls and the log of the simulated driver of the bridge under test. */
    static List<String> differencesFromDriverLog(List<Call> recorded) {
        if (Bridge.isDigitizer()) return differences(recorded, List.of(AcqirisSim.log()), AcqirisSim.logStatuses());
        return differences(recorded, List.of(VisaSim.calls()), VisaSim.callStatuses());
    }

    private static boolean sameValues(List<String> a, List<String> b) {
        for (int i = 0; i < a.size(); i++) {
            Double x = number(a.get(i));
            Double y = number(b.get(i));
            if (x != null && y != null ? x.doubleValue() != y.doubleValue() : !a.get(i).equals(b.get(i))) return false;
        }
        return true;
    }

    private static Double number(String value) {
        try {
            if (value.startsWith("0x")) return (double) Long.parseUnsignedLong(value.substring(2), 16);
            return Double.valueOf(Double.parseDouble(value));
        } catch (NumberFormatException e) {
            return null;
        }
    }

    /** A line "N function status=S ns=T in name=value... out name=value...". */
    static Call parse(String line) {
        List<String> tokens = tokens(line);
        if (tokens.size() < 5 || !tokens.get(2).startsWith("status=") || !tokens.get(3).startsWith("ns=")
                || !tokens.get(4).equals("in"))
            throw new AssertionError("malformed record: " + line);
        Map<String, String> inputs = new LinkedHashMap<>();
        Map<String, String> outputs = new LinkedHashMap<>();
        Map<String, String> into = inputs;
        for (String token : tokens.subList(5, tokens.size())) {
            if (token.equals("out") && into == inputs) {
                into = outputs;
                continue;
            }
            int equals = token.indexOf('=');
            if (equals < 0) throw new AssertionError("malformed field " + token + " in " + line);
            into.put(token.substring(0, equals), unquote(token.substring(equals + 1)));
        }
        if (into != outputs) throw new AssertionError("no outputs in " + line);
        return new Call(Long.parseLong(tokens.get(0)), tokens.get(1), Integer.parseInt(tokens.get(2).substring(7)),
                Long.parseLong(tokens.get(3).substring(3)), inputs, outputs);
    }

    private static List<String> tokens(String line) {
        List<String> tokens = new ArrayList<>();
        StringBuilder token = new StringBuilder();
        boolean quoted = false;
        for (int i = 0; i < line.length(); i++) {
            char c = line.charAt(i);
            if (c == ' ' && !quoted) {
                tokens.add(token.toString());
                token.setLength(0);
                continue;
            }
            if (c == '\\' && quoted && i + 1 < line.length()) {
                token.append(c).append(line.charAt(++i));  // an escaped quote ends nothing
                continue;
            }
            if (c == '"') quoted = !quoted;
            token.append(c);
        }
        tokens.add(token.toString());
        return tokens;
    }

    /** A quoted value with its escapes undone (the recorder's \xNN, and the driver log's \n, \r, \t too). */
    static String unquote(String value) {
        if (!value.startsWith("\"")) return value;
        StringBuilder text = new StringBuilder();
        for (int i = 1; i < value.length() - 1; i++) {
            char c = value.charAt(i);
            if (c != '\\') {
                text.append(c);
                continue;
            }
            char escaped = value.charAt(++i);
            switch (escaped) {
                case 'x' -> {
                    text.append((char) Integer.parseInt(value.substring(i + 1, i + 3), 16));
                    i += 2;
                }
                case 'n' -> text.append('\n');
                case 'r' -> text.append('\r');
                case 't' -> text.append('\t');
                default -> text.append(escaped);
            }
        }
        return text.toString();
    }
}
