package instrumentcheck;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.text.SimpleDateFormat;
import java.util.List;
import java.util.Locale;
import java.util.TimeZone;

/** The check's report: its lines as Markdown, and beside it the same as JSON, for bringing home. */
final class Report {
    private Report() {}

    /** The JSON file beside a Markdown report: its name with .json in place of .md (or added). */
    static File jsonBeside(File markdown) {
        String name = markdown.getName();
        String base = name.toLowerCase(Locale.ROOT).endsWith(".md") ? name.substring(0, name.length() - 3) : name;
        return new File(markdown.getAbsoluteFile().getParentFile(), base + ".json");
    }

    static void write(File markdown, List<Result> results, Main.Check check) throws IOException {
        File parent = markdown.getAbsoluteFile().getParentFile();
        if (parent != null) Files.createDirectories(parent.toPath());
        Files.write(markdown.toPath(), markdown(results, check).getBytes(StandardCharsets.UTF_8));
        Files.write(jsonBeside(markdown).toPath(), json(results, check).getBytes(StandardCharsets.UTF_8));
    }

    private static String when(Main.Check check) {
        SimpleDateFormat f = new SimpleDateFormat("yyyy-MM-dd'T'HH:mm:ssXXX", Locale.ROOT);
        f.setTimeZone(TimeZone.getDefault());
        return f.format(check.started);
    }

    private static String java() {
        return System.getProperty("java.version") + " (" + System.getProperty("java.vendor") + ", "
                + System.getProperty("os.arch") + ", " + System.getProperty("java.home") + ")";
    }

    private static String system() {
        return System.getProperty("os.name") + " " + System.getProperty("os.version") + " (" + System.getProperty("os.arch") + ")";
    }

    /** A text in a Markdown table cell: no line break, no bar. */
    private static String cell(String s) {
        return Text.escape(s == null ? "" : s).replace("|", "\\|");
    }

    static String markdown(List<Result> results, Main.Check check) {
        StringBuilder s = new StringBuilder("# instrument-check report\n\n");
        s.append("- Checked: ").append(when(check)).append('\n');
        s.append("- Java: ").append(cell(java())).append('\n');
        s.append("- System: ").append(cell(system())).append('\n');
        s.append("- Bridges: ").append(cell(check.bridges.getPath())).append('\n');
        s.append("- Drivers: ").append(check.replay != null ? "simulated, replaying " + cell(check.replay.getPath())
                : check.simulated() ? "simulated" + (check.bench != null ? ", bench file " + cell(check.bench.getPath()) : "")
                : "installed").append('\n');
        if (check.record != null) s.append("- Recordings: ").append(cell(check.record.getPath())).append('\n');
        s.append("\n| Bridge | Verdict | What was found |\n|---|---|---|\n");
        for (Result r : results) {
            s.append("| ").append(r.bridge.name()).append(" | ").append(r.verdict).append(" | ").append(cell(r.reason)).append(" |\n");
        }
        for (Result r : results) {
            if (r.calls.isEmpty() && r.output.isEmpty()) continue;
            s.append("\n## ").append(r.bridge.name()).append(": ").append(r.verdict).append("\n\n");
            if (r.description != null) s.append("- Description: `").append(cell(r.description)).append("`\n");
            if (r.channels >= 0) s.append("- Channels: ").append(r.channels).append('\n');
            if (r.recording != null) s.append("- Recording: `").append(cell(r.recording)).append("`\n");
            for (String f : r.failures) s.append("- Failure: ").append(cell(f)).append('\n');
            for (String n : r.notes) s.append("- Note: ").append(cell(n)).append('\n');
            if (!r.reads.isEmpty()) {
                s.append("\n| Channel | Values | Min | Max | Mean | RMS | Std dev | Read |\n|---|---|---|---|---|---|---|---|\n");
                for (Result.Channel c : r.reads) {
                    s.append("| ").append(c.channel).append(" | ").append(c.length).append(" | ").append(Text.volts(c.min))
                            .append(" | ").append(Text.volts(c.max)).append(" | ").append(Text.volts(c.mean)).append(" | ")
                            .append(Text.volts(c.rms)).append(" | ").append(Text.volts(c.deviation)).append(" | ")
                            .append(Text.millis(c.nanos)).append(" |\n");
                }
            }
            if (!r.calls.isEmpty()) {
                s.append("\n| Call | Time |\n|---|---|\n");
                for (Result.Call c : r.calls) s.append("| `").append(cell(c.name)).append("` | ").append(Text.millis(c.nanos)).append(" |\n");
            }
            if (!r.output.isEmpty() && !r.verdict.equals(Result.PASS)) {
                s.append("\nWhat its JVM printed:\n\n```\n");
                for (String line : r.output) s.append(Text.escape(line)).append('\n');
                s.append("```\n");
            }
        }
        return s.toString();
    }

    static String json(List<Result> results, Main.Check check) {
        StringBuilder s = new StringBuilder("{\n");
        s.append("  \"checked\": ").append(quote(when(check))).append(",\n");
        s.append("  \"java\": {\"version\": ").append(quote(System.getProperty("java.version")))
                .append(", \"vendor\": ").append(quote(System.getProperty("java.vendor")))
                .append(", \"home\": ").append(quote(System.getProperty("java.home")))
                .append(", \"bits\": ").append(quote(System.getProperty("sun.arch.data.model", ""))).append("},\n");
        s.append("  \"system\": {\"name\": ").append(quote(System.getProperty("os.name")))
                .append(", \"version\": ").append(quote(System.getProperty("os.version")))
                .append(", \"arch\": ").append(quote(System.getProperty("os.arch"))).append("},\n");
        s.append("  \"bridges\": ").append(quote(check.bridges.getPath())).append(",\n");
        s.append("  \"simulated\": ").append(check.simulated()).append(",\n");
        s.append("  \"bench\": ").append(check.bench == null ? "null" : quote(check.bench.getPath())).append(",\n");
        s.append("  \"replay\": ").append(check.replay == null ? "null" : quote(check.replay.getPath())).append(",\n");
        s.append("  \"results\": [");
        for (int i = 0; i < results.size(); i++) {
            Result r = results.get(i);
            s.append(i == 0 ? "\n" : ",\n").append("    {\"bridge\": ").append(quote(r.bridge.name()))
                    .append(", \"library\": ").append(quote(r.bridge.library))
                    .append(", \"verdict\": ").append(quote(r.verdict))
                    .append(", \"reason\": ").append(quote(r.reason))
                    .append(", \"description\": ").append(r.description == null ? "null" : quote(r.description))
                    .append(", \"channels\": ").append(r.channels < 0 ? "null" : Integer.toString(r.channels))
                    .append(", \"recording\": ").append(r.recording == null ? "null" : quote(r.recording));
            s.append(",\n      \"notes\": [");
            for (int j = 0; j < r.notes.size(); j++) s.append(j == 0 ? "" : ", ").append(quote(r.notes.get(j)));
            s.append("], \"failures\": [");
            for (int j = 0; j < r.failures.size(); j++) s.append(j == 0 ? "" : ", ").append(quote(r.failures.get(j)));
            s.append("],\n      \"reads\": [");
            for (int j = 0; j < r.reads.size(); j++) {
                Result.Channel c = r.reads.get(j);
                s.append(j == 0 ? "" : ", ").append("{\"channel\": ").append(c.channel).append(", \"values\": ").append(c.length)
                        .append(", \"min\": ").append(number(c.min)).append(", \"max\": ").append(number(c.max))
                        .append(", \"mean\": ").append(number(c.mean)).append(", \"rms\": ").append(number(c.rms))
                        .append(", \"deviation\": ").append(number(c.deviation)).append(", \"ns\": ").append(c.nanos).append('}');
            }
            s.append("],\n      \"calls\": [");
            for (int j = 0; j < r.calls.size(); j++) {
                Result.Call c = r.calls.get(j);
                s.append(j == 0 ? "" : ", ").append("{\"call\": ").append(quote(c.name)).append(", \"ns\": ").append(c.nanos).append('}');
            }
            s.append("]}");
        }
        s.append("\n  ]\n}\n");
        return s.toString();
    }

    static String number(double v) {
        return Double.isNaN(v) || Double.isInfinite(v) ? "null" : Double.toString(v);
    }

    static String quote(String text) {
        StringBuilder s = new StringBuilder("\"");
        String t = text == null ? "" : text;
        for (int i = 0; i < t.length(); i++) {
            char c = t.charAt(i);
            if (c == '"' || c == '\\') s.append('\\').append(c);
            else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) s.append(String.format("\\u%04x", (int) c));
            else s.append(c);
        }
        return s.append('"').toString();
    }
}
