package bridgedemo;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Acquires a waveform from every instrument, each in a JVM of its own (see Acquire), and shows the results as a
 * table, with the path of each instrument's plot.
 *
 * usage: Demo [--bench FILE] <output folder> [instrument...]
 *
 * <p>--bench FILE: the simulated drivers of every instrument's JVM build their bench from that bench file, as
 * INSTRUMENT_BENCH tells them (which the JVMs otherwise inherit as it is).
 */
public final class Demo {
    static final String[] INSTRUMENTS = {"DC440", "DC222", "DP210", "TDS2012", "MSO7104"};

    private Demo() {}

    public static void main(String[] args) throws Exception {
        String bench = null;
        if (args.length > 0 && args[0].equals("--bench")) {
            if (args.length < 2) throw new IllegalArgumentException("--bench needs a bench file");
            bench = Path.of(args[1]).toAbsolutePath().toString();
            args = java.util.Arrays.copyOfRange(args, 2, args.length);
        }
        Path folder = Path.of(args.length > 0 ? args[0] : "demo-output");
        Files.createDirectories(folder);
        String[] instruments = args.length > 1 ? java.util.Arrays.copyOfRange(args, 1, args.length) : INSTRUMENTS;
        String java = ProcessHandle.current().info().command().orElse("java");

        List<String[]> rows = new ArrayList<>();
        List<String> plots = new ArrayList<>();
        boolean failed = false;
        for (String instrument : instruments) {
            ProcessBuilder child = new ProcessBuilder(java, "-Djava.library.path=" + System.getProperty("java.library.path"),
                    "-cp", System.getProperty("java.class.path"), Acquire.class.getName(), instrument, folder.toString());
            child.redirectErrorStream(true);
            if (bench != null) child.environment().put("INSTRUMENT_BENCH", bench);
            Process process = child.start();
            String result = null;
            try (BufferedReader out = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                for (String line; (line = out.readLine()) != null; ) {
                    if (line.startsWith("RESULT\t") || line.startsWith("FAILED\t")) result = line;
                    else System.out.println("  " + instrument + ": " + line);
                }
            }
            int exit = process.waitFor();
            if (result != null && result.startsWith("RESULT\t") && exit == 0) {
                String[] f = result.split("\t");
                rows.add(new String[] {f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
                plots.add(f[9]);
            } else {
                failed = true;
                System.out.println(instrument + ": " + (result == null ? "no result (exit " + exit + ")" : result.split("\t", 3)[2]));
            }
        }

        String[] header = {"model", "description", "channels", "samples x segments|channels", "min (V)", "max (V)", "mean (V)", "time (ms)"};
        int[] widths = new int[header.length];
        for (int i = 0; i < header.length; i++) widths[i] = header[i].length();
        for (String[] row : rows) for (int i = 0; i < row.length; i++) widths[i] = Math.max(widths[i], row[i].length());
        System.out.println();
        printRow(header, widths);
        StringBuilder rule = new StringBuilder();
        for (int w : widths) rule.append("-".repeat(w)).append("  ");
        System.out.println(rule.toString().trim());
        for (String[] row : rows) printRow(row, widths);
        System.out.println();
        for (String plot : plots) System.out.println("plot: " + plot);
        if (failed) System.exit(1);
    }

    private static void printRow(String[] cells, int[] widths) {
        StringBuilder line = new StringBuilder();
        for (int i = 0; i < cells.length; i++) {
            boolean numeric = i >= 2;
            String cell = cells[i];
            String pad = " ".repeat(widths[i] - cell.length());
            line.append(numeric ? pad + cell : cell + pad).append("  ");
        }
        System.out.println(line.toString().replaceAll("\\s+$", ""));
    }
}
