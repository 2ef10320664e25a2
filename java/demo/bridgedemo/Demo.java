package bridgedemo;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Acquires a waveform from every instrument, each in a JVM of its own (see Acquire), and shows the results as a
 * table, one row per channel, with the path of each instrument's plot.
 *
 * usage: Demo [--bench FILE] <output folder> [instrument...]
 *
 * <p>--bench FILE: the simulated drivers of every instrument's JVM build their bench from that bench file, as
 * INSTRUMENT_BENCH tells them (which the JVMs otherwise inherit as it is). An instrument that the bench leaves
 * out, or puts where its bridge cannot reach it, is skipped on a line that says why; what the bench shows on the
 * way (a forced trigger, a failed read that worked when taken again) is told on a line of its own.
 *
 * <p>Exits with 1 when an instrument that its bridge reaches fails, or when no instrument was acquired.
 */
public final class Demo {
    static final String[] INSTRUMENTS = Instruments.models();

    private Demo() {}

    public static void main(String[] args) throws Exception {
        String bench = null;
        if (args.length > 0 && args[0].equals("--bench")) {
            if (args.length < 2) throw new IllegalArgumentException("--bench needs a bench file");
            bench = Paths.get(args[1]).toAbsolutePath().toString();
            args = java.util.Arrays.copyOfRange(args, 2, args.length);
        }
        Path folder = Paths.get(args.length > 0 ? args[0] : "demo-output");
        Files.createDirectories(folder);
        String[] instruments = args.length > 1 ? java.util.Arrays.copyOfRange(args, 1, args.length) : INSTRUMENTS;
        String java = Paths.get(System.getProperty("java.home"), "bin", "java").toString();

        Table table = new Table();
        boolean failed = false;
        for (String instrument : instruments) {
            ProcessBuilder child = new ProcessBuilder(java, "-Djava.awt.headless=true", "-Djava.library.path=" + System.getProperty("java.library.path"),
                    "-cp", System.getProperty("java.class.path"), Acquire.class.getName(), instrument, folder.toString());
            child.redirectErrorStream(true);
            if (bench != null) child.environment().put("INSTRUMENT_BENCH", bench);
            Process process = child.start();
            List<Table.Row> rows = new ArrayList<>();
            List<String> failures = new ArrayList<>();
            String skipped = null;
            try (BufferedReader out = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                for (String line; (line = out.readLine()) != null; ) {
                    Table.Row row = Table.Row.parse(line);
                    String[] f = line.split("\t", 3);
                    if (row != null) rows.add(row);
                    else if (f.length == 3 && f[0].equals("FAILED")) failures.add(f[2]);
                    else if (f.length == 3 && f[0].equals("SKIPPED")) skipped = f[2];
                    else if (f.length == 3 && f[0].equals("NOTE")) System.out.println(instrument + ": " + f[2]);
                    else System.out.println("  " + instrument + ": " + line);
                }
            }
            int exit = process.waitFor();
            for (Table.Row row : rows) table.add(row);
            if (exit == 0 && failures.isEmpty() && skipped != null && rows.isEmpty()) {
                System.out.println(instrument + ": skipped: " + skipped);
            } else if (exit != 0 || !failures.isEmpty() || rows.isEmpty()) {
                failed = true;
                for (String failure : failures) System.out.println(instrument + ": failed: " + failure);
                if (failures.isEmpty()) System.out.println(instrument + ": failed: no result (exit " + exit + ")");
            }
        }
        if (table.isEmpty()) {
            failed = true;
            System.out.println("no instrument was acquired");
        }
        table.print(System.out);
        if (failed) System.exit(1);
    }
}
