package bridgedemo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The demo on bench files, run as demo.sh runs it: a JVM of its own on the build's bridges and simulated drivers,
 * each instrument in a further JVM, all under -Xcheck:jni. Asserts what it printed: the channels acquired, the
 * instruments skipped with their reasons, what a bench showed on the way, and its exit status.
 *
 * <p>System properties: "demo.classpath", the demo's class path as demo.sh gives it; "benches", the folder of
 * the example bench files. The demo's java.library.path is this JVM's own.
 */
class DemoBenchTest {
    static final String TDS2012 = "USB0::0x0699::0x0368::C010001::INSTR";
    static final String MSO7104 = "USB0::0x0957::0x175D::MY47000001::INSTR";
    static final String FIRST_LISTED = " on this bench's USB, and its bridge opens the first instrument listed";
    /**
     * What -Xcheck:jni prints, anywhere in a line (the demo puts the instrument first); the sanitizers' reports and
     * the JVM's crash report.
     */
    static final Pattern JNI_CHECK = Pattern.compile("(?i)warning in native method|warning: jni|"
            + "warning: calling other jni functions|warning: sig[a-z0-9]+ handler modified|fatal error in native method");
    static final Pattern CRASH = Pattern.compile("ERROR: AddressSanitizer|runtime error:|# A fatal error has been detected");
    /**
     * The frame under a warning of -Xcheck:jni when the native method is the JDK's own: its font scaler, which the
     * charts' text draws through, warns of an unchecked exception in the JDK 17 of Debian. Only those are let pass.
     */
    static final Pattern JDK_NATIVE = Pattern.compile("\\tat (java|javax|sun|jdk|com\\.sun)\\.[\\w.$]+\\([\\w.]+@[^/]*/Native Method\\)$");
    /** A row of the demo's table: its model and channel. */
    static final Pattern ROW = Pattern.compile("^(DC440|DC222|DP210|TDS2012|MSO7104)\\s.*\\s(\\d)\\s+(\\d+ x \\d+|\\d+ points)\\s");

    @TempDir
    Path folder;

    /** What one run of the demo printed, and its exit status. */
    record Run(int exit, List<String> lines) {
        /** "MODEL channel" of every row of the table. */
        TreeSet<String> acquired() {
            TreeSet<String> rows = new TreeSet<>();
            for (String line : lines) {
                Matcher m = ROW.matcher(line);
                if (m.find()) rows.add(m.group(1) + " " + m.group(2));
            }
            return rows;
        }

        /** The reason of every instrument skipped, by instrument. */
        Map<String, String> skipped() {
            Map<String, String> reasons = new TreeMap<>();
            for (String line : lines) {
                int at = line.indexOf(": skipped: ");
                if (at > 0) reasons.put(line.substring(0, at), line.substring(at + ": skipped: ".length()));
            }
            return reasons;
        }

        /** The lines of the form "MODEL: ..." that are neither rows nor skips: notes and failures. */
        List<String> told() {
            List<String> told = new ArrayList<>();
            for (String line : lines) {
                if (line.matches("^(DC440|DC222|DP210|TDS2012|MSO7104): .*") && !line.contains(": skipped: ")) told.add(line);
            }
            return told;
        }

        String output() {
            return String.join("\n", lines);
        }
    }

    Run demo(Path bench, String... instruments) throws IOException, InterruptedException {
        List<String> command = new ArrayList<>(List.of(Paths.get(System.getProperty("java.home"), "bin", "java").toString(),
                "-Djava.awt.headless=true", "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("demo.classpath"), "bridgedemo.Demo", "--bench", bench.toString(),
                folder.toString()));
        command.addAll(List.of(instruments));
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        // The demo's JVMs and every instrument's JVM under -Xcheck:jni, on top of what the test run was given.
        String options = System.getenv("JAVA_TOOL_OPTIONS");
        builder.environment().put("JAVA_TOOL_OPTIONS", (options == null ? "" : options + " ") + "-Xcheck:jni");
        builder.environment().remove("INSTRUMENT_BENCH");
        Process process = builder.start();
        String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        Run run = new Run(process.waitFor(), List.of(out.split("\n")));
        System.out.println(run.output());
        List<String> lines = run.lines();
        for (int i = 0; i < lines.size(); i++) {
            String line = lines.get(i);
            assertTrue(!CRASH.matcher(line).find(), "native code reported: " + line);
            if (!JNI_CHECK.matcher(line).find()) continue;
            boolean jdk = i + 1 < lines.size() && JDK_NATIVE.matcher(lines.get(i + 1)).find();
            assertTrue(jdk, "-Xcheck:jni reported: " + line + (i + 1 < lines.size() ? "\n" + lines.get(i + 1) : ""));
        }
        return run;
    }

    static Path example(String name) {
        return Paths.get(System.getProperty("benches"), name);
    }

    /** Each model's plot, as a PNG and as an SVG, in the output folder. */
    void assertPlots(Run run, TreeSet<String> models) {
        TreeSet<String> plots = new TreeSet<>();
        for (String line : run.lines()) {
            if (!line.startsWith("plot: ")) continue;
            Path plot = Paths.get(line.substring("plot: ".length()));
            assertTrue(Files.isRegularFile(plot), line);
            assertEquals(folder.toAbsolutePath(), plot.getParent());
            plots.add(plot.getFileName().toString());
        }
        TreeSet<String> expected = new TreeSet<>();
        for (String model : models) expected.addAll(List.of(model + ".png", model + ".svg"));
        assertEquals(expected, plots, run.output());
    }

    /** The text of a model's SVG plot: its title, axis labels and legend. */
    String svg(String model) throws IOException {
        return Files.readString(folder.resolve(model + ".svg"));
    }

    static TreeSet<String> set(String... items) {
        return new TreeSet<>(List.of(items));
    }

    @Test
    void onTheDefaultBenchEveryInstrumentButTheMso7104ListedSecondIsAcquired() throws Exception {
        Run run = demo(example("default.toml"));
        assertEquals(0, run.exit(), run.output());
        assertEquals(set("DC440 1", "DC440 2", "DC222 1", "DC222 2", "DP210 1", "DP210 2", "TDS2012 1", "TDS2012 2"),
                run.acquired());
        assertEquals(Map.of("MSO7104", "listed after the TDS2012 at " + TDS2012 + FIRST_LISTED), run.skipped());
        assertEquals(List.of(), run.told());
        assertPlots(run, set("DC440", "DC222", "DP210", "TDS2012"));
        // Every segment of a digitizer in a panel; nothing clipped on the default bench.
        String dc440 = svg("DC440");
        assertTrue(dc440.contains(">DC440, simulated: 4 segments of 500 samples<"), dc440);
        for (int s = 1; s <= 4; s++) assertTrue(dc440.contains(">segment " + s + " (V)<"), "segment " + s);
        assertTrue(!dc440.contains(">segment 5 (V)<"));
        assertTrue(svg("TDS2012").contains(">TDS2012 (TEKTRONIX, serial C010001, firmware "), svg("TDS2012"));
        for (String model : List.of("DC440", "DC222", "DP210", "TDS2012")) {
            assertTrue(!svg(model).contains(Chart.CLIPPED) && !svg(model).contains(Chart.NO_DATA), model);
        }
    }

    /**
     * The example benches that clip: each instrument's plot tells its clipped points, and the MSO7104's its holes,
     * from the ends of the code range that the instrument gave for the channel.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource({"clipping-input.toml, DC440, false", "clipping-tds2012.toml, TDS2012, false",
        "clipping-mso7104.toml, MSO7104, true"})
    void clippedPointsAndHolesAreToldInThePlot(String bench, String model, boolean holes) throws Exception {
        Run run = demo(example(bench), model);
        assertEquals(0, run.exit(), run.output());
        assertPlots(run, set(model));
        assertTrue(svg(model).contains(">" + Chart.CLIPPED + "<"), model);
        assertEquals(holes, svg(model).contains(">" + Chart.NO_DATA + "<"), model);
    }

    @Test
    void onOneScopeAloneTheOthersAreNotOnTheBench() throws Exception {
        Run run = demo(example("one-scope.toml"));
        assertEquals(0, run.exit(), run.output());
        assertEquals(set("TDS2012 1", "TDS2012 2"), run.acquired());
        // The file's own serial number: the bench reached the simulated VISA.
        assertTrue(run.output().contains("TEKTRONIX,TDS 2012,C012345,"), run.output());
        assertEquals(Map.of("DC440", "not on this bench: its crate holds no digitizer",
                "DC222", "not on this bench: its crate holds no digitizer",
                "DP210", "not on this bench: its crate holds no digitizer",
                "MSO7104", "not on this bench: its USB lists only the TDS2012 at USB0::0x0699::0x0368::C012345::INSTR"),
                run.skipped());
        assertEquals(List.of(), run.told());
        assertPlots(run, set("TDS2012"));
    }

    @Test
    void withTheMso7104ListedFirstTheTds2012IsSkipped() throws Exception {
        Run run = demo(example("mso7104-first.toml"));
        assertEquals(0, run.exit(), run.output());
        assertEquals(set("DC440 1", "DC440 2", "DC222 1", "DC222 2", "DP210 1", "DP210 2",
                "MSO7104 1", "MSO7104 2", "MSO7104 3", "MSO7104 4"), run.acquired());
        assertEquals(Map.of("TDS2012", "listed after the MSO7104 at " + MSO7104 + FIRST_LISTED), run.skipped());
        assertEquals(List.of(), run.told());
        assertPlots(run, set("DC440", "DC222", "DP210", "MSO7104"));
    }

    @Test
    void aDigitizerMissingFromTheCrateIsSkippedAtItsResource() throws Exception {
        Run run = demo(example("little-memory.toml"), "DC440", "DC222");
        assertEquals(0, run.exit(), run.output());
        assertEquals(set("DC222 1", "DC222 2"), run.acquired());
        assertEquals(Map.of("DC440", "not on this bench: its crate holds no DC440 at PCI::BUS29::SLOT14"), run.skipped());
    }

    @Test
    void aForcedTriggerIsANormalAcquisitionAndIsTold() throws Exception {
        Run run = demo(example("trigger-never.toml"), "DC440");
        assertEquals(0, run.exit(), run.output());
        assertEquals(set("DC440 1", "DC440 2"), run.acquired());
        assertEquals(List.of("DC440: channel 1: no trigger came within 1000 ms: the bridge forced one",
                "DC440: channel 2: no trigger came within 1000 ms: the bridge forced one"), run.told());
    }

    @Test
    void aFlakyReadIsToldOnItsLineAndTheNextReadTaken() throws Exception {
        Run run = demo(example("flaky-usb.toml"), "MSO7104");
        assertEquals(0, run.exit(), run.output());
        assertEquals(set("MSO7104 1", "MSO7104 2", "MSO7104 3", "MSO7104 4"), run.acquired());
        assertEquals(1, run.told().size(), run.output());
        assertTrue(run.told().get(0).matches("MSO7104: channel [1-4]: a read failed \\(VI_ERROR_IO: .*\\); the next one worked"),
                run.told().get(0));
    }

    /** A read that fails every time is no flaky link: each channel fails on its line, and the demo with them. */
    @Test
    void aReadThatFailsAgainFailsTheDemo() throws Exception {
        Path bench = folder.resolve("dead-link.toml");
        Files.writeString(bench, "[[usb]]\nmodel = \"MSO7104\"\n\n[[visa.fault]]\nfunction = \"viScanf\"\n"
                + "status = \"0xBFFF003E\"\n");
        Run run = demo(bench, "MSO7104", "DC440");
        assertEquals(1, run.exit(), run.output());
        assertEquals(set("DC440 1", "DC440 2"), run.acquired());
        List<String> told = run.told();
        assertEquals(4, told.size(), run.output());
        for (int i = 0; i < told.size(); i++) {
            assertTrue(told.get(i).matches("MSO7104: failed: channel " + (i + 1) + ": a read failed \\(VI_ERROR_IO: .*\\), "
                    + "and the next one too \\(VI_ERROR_IO: .*\\)"), told.get(i));
        }
        assertPlots(run, set("DC440"));
    }
}
