package instrumentcheck;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.io.UnsupportedEncodingException;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.text.SimpleDateFormat;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Date;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.regex.Pattern;

/**
 * instrument-check: checks every bridge of a lab PC against its instrument, each in a JVM of its own, and prints
 * one line per bridge: {@code <bridge> PASS|FAIL|SKIP <what was found or why>}. Exit status 0 when every bridge
 * checked passed, 1 when one failed, 2 when the check itself could not run. See docs/checking-a-lab-pc.md.
 */
public final class Main {
    /** What HotSpot's -Xcheck:jni prints, in whatever case it spells it (as tests/run_jvm.sh reads it). */
    static final Pattern JNI_WARNING = Pattern.compile(
            "^(warning in native method|warning: jni|warning: calling other jni functions|warning: sig[a-z0-9]+ handler modified|fatal error in native method)",
            Pattern.CASE_INSENSITIVE);
    static final Pattern CRASH = Pattern.compile("^# A fatal error has been detected|ERROR: AddressSanitizer|runtime error:");
    /** The most lines, and the longest line, kept of one child JVM's output; the rest is read and dropped. */
    static final int MAX_OUTPUT_LINES = 2000;
    static final int MAX_LINE = 4096;

    private Main() {}

    public static void main(String[] args) throws UnsupportedEncodingException {
        PrintStream out = new PrintStream(System.out, true, "UTF-8");
        PrintStream err = new PrintStream(System.err, true, "UTF-8");
        System.exit(run(args, out, err));
    }

    /** The folders of the package that the check's jar lies in, and the Java that runs it. */
    static final class Layout {
        final boolean windows = System.getProperty("os.name", "").startsWith("Windows");
        final File jars;
        final File bridges;
        final File simulated;
        final File recorders;
        final File java;

        Layout(File jar) {
            jars = jar.getParentFile();
            // share/instrument-bridges/java/instrument-check.jar
            File root = jars.getParentFile().getParentFile().getParentFile();
            bridges = windows ? new File(root, "bin") : new File(new File(root, "lib"), "instrument-bridges");
            simulated = new File(bridges, "simulated");
            recorders = new File(bridges, "record");
            java = new File(new File(System.getProperty("java.home"), "bin"), windows ? "java.exe" : "java");
        }
    }

    static int run(String[] args, PrintStream out, PrintStream err) {
        Options o;
        try {
            o = Options.parse(args);
        } catch (Options.Refused e) {
            if (!e.getMessage().isEmpty()) err.println("instrument-check: " + e.getMessage());
            err.println(Options.USAGE);
            return 2;
        }
        File jar;
        try {
            jar = new File(Main.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        } catch (URISyntaxException | SecurityException e) {
            err.println("instrument-check: cannot tell where instrument-check.jar lies: " + e);
            return 2;
        }
        Layout layout = new Layout(jar);
        Check check;
        try {
            check = new Check(o, layout);
        } catch (Options.Refused e) {
            err.println("instrument-check: " + e.getMessage());
            return 2;
        }
        List<Result> results = new ArrayList<>();
        for (Bridge b : BridgeTable.BRIDGES) {
            Result r = check.bridge(b);
            results.add(r);
            out.println(r.line());
        }
        if (o.report != null) {
            try {
                Report.write(new File(o.report), results, check);
            } catch (IOException e) {
                err.println("instrument-check: the report could not be written: " + Text.escape(e.toString()));
                return 2;
            }
        }
        for (Result r : results) if (r.verdict.equals(Result.FAIL)) return 1;
        return 0;
    }

    /** One run of the check: its options, the package's folders, and how each bridge's JVM is started. */
    static final class Check {
        final Options options;
        final Layout layout;
        final File bridges;
        final File bench;
        final File record;
        final File replay;
        final Bridge replayed;
        final Date started = new Date();

        Check(Options o, Layout layout) throws Options.Refused {
            this.options = o;
            this.layout = layout;
            bridges = o.libraryPath != null ? new File(o.libraryPath).getAbsoluteFile() : layout.bridges;
            if (!bridges.isDirectory()) throw new Options.Refused("no bridge folder " + Text.escape(bridges.getPath()));
            boolean any = false;
            for (Bridge b : BridgeTable.BRIDGES) any |= new File(bridges, b.fileName(layout.windows)).isFile();
            if (!any) {
                throw new Options.Refused("no bridges in " + Text.escape(bridges.getPath()) + " (no "
                        + BridgeTable.BRIDGES[0].fileName(layout.windows) + " nor any other bridge): give their folder with --library-path");
            }
            boolean simulated = o.simulated || o.replay != null;
            if (simulated && !layout.simulated.isDirectory()) {
                throw new Options.Refused("no simulated drivers in " + Text.escape(layout.simulated.getPath()));
            }
            bench = o.bench == null ? null : new File(o.bench).getAbsoluteFile();
            if (bench != null && !bench.isFile()) throw new Options.Refused("no bench file " + Text.escape(o.bench));
            record = o.record == null ? null : new File(o.record).getAbsoluteFile();
            if (record != null) {
                record.mkdirs();
                if (!record.isDirectory() || !record.canWrite()) {
                    throw new Options.Refused("--record: cannot write into the folder " + Text.escape(o.record));
                }
            }
            replay = o.replay == null ? null : new File(o.replay).getAbsoluteFile();
            if (replay != null) {
                if (!replay.isFile()) throw new Options.Refused("no recording " + Text.escape(o.replay));
                String name = replay.getName();
                int end = name.indexOf('-');
                replayed = Bridge.named(end > 0 ? name.substring(0, end) : name.replaceFirst("\\.rec$", ""));
                if (replayed == null) {
                    throw new Options.Refused("--replay: the recording's name does not begin with its bridge (" + Bridge.names()
                            + "), as those of --record do: " + Text.escape(name));
                }
                if (o.only != null && !(o.only.size() == 1 && o.only.contains(replayed))) {
                    throw new Options.Refused("--replay: the recording " + Text.escape(name) + " is of " + replayed.name()
                            + " alone, which --only must name or leave out");
                }
            } else {
                replayed = null;
            }
        }

        boolean simulated() {
            return options.simulated || replay != null;
        }

        Result bridge(Bridge b) {
            if (options.only != null && !options.only.contains(b)) return Result.skipped(b, "not named (--only)");
            if (replayed != null && b != replayed) return Result.skipped(b, "not in the replay of " + replay.getName());
            File file = new File(bridges, b.fileName(layout.windows));
            if (!file.isFile()) {
                String why = "not in " + bridges + ": no " + b.fileName(layout.windows);
                if (layout.windows) why += " (it is in the " + b.windowsArch + " package, for a " + b.windowsBits() + "-bit Java)";
                return Result.skipped(b, why);
            }
            try {
                return new BridgeRun(this, b).run();
            } catch (IOException e) {
                Result r = new Result(b);
                r.verdict = Result.FAIL;
                r.reason = "its JVM could not be started: " + e.getMessage();
                return r;
            }
        }
    }

    /** One bridge's JVM: started, read, bounded in time, and its output made into the bridge's result. */
    static final class BridgeRun {
        final Check check;
        final Bridge bridge;
        final Result result;
        final Set<String> notes = new LinkedHashSet<>();
        File recording;

        BridgeRun(Check check, Bridge bridge) {
            this.check = check;
            this.bridge = bridge;
            this.result = new Result(bridge);
        }

        Result run() throws IOException {
            Layout l = check.layout;
            String sep = File.pathSeparator;
            List<String> classPath = new ArrayList<>(Arrays.asList(new File(l.jars, "instrument-check.jar").getPath(),
                    new File(l.jars, "contract.jar").getPath()));
            List<String> command = new ArrayList<>(Arrays.asList(l.java.getPath(), "-Xcheck:jni"));
            ProcessBuilder pb = new ProcessBuilder();
            Map<String, String> env = pb.environment();
            String loaderVariable = l.windows ? "PATH" : "LD_LIBRARY_PATH";
            List<String> front = new ArrayList<>();
            if (check.record != null) recordInto(env, front);
            if (check.simulated() && !l.windows) front.add(l.simulated.getPath());
            if (check.simulated() && l.windows) front.add(l.simulated.getPath());
            String loaderPath = env.get(loaderVariable);
            if (!front.isEmpty()) {
                String joined = String.join(sep, front);
                loaderPath = loaderPath == null || loaderPath.isEmpty() ? joined : joined + sep + loaderPath;
                env.put(loaderVariable, loaderPath);
            }
            if (check.bench != null) env.put("INSTRUMENT_BENCH", check.bench.getPath());
            if (check.replay != null) env.put("INSTRUMENT_REPLAY", check.replay.getPath());
            boolean simControl = check.simulated() && check.replay == null && recording == null
                    && new File(l.jars, "simcontrol.jar").isFile();
            if (check.simulated() && check.replay == null && !bridge.digitizer()) {
                String benchFile = env.get("INSTRUMENT_BENCH");
                if ((benchFile == null || benchFile.isEmpty()) && env.get("VISASIM_INSTRUMENTS") == null) {
                    // The guide's way to connect only the oscilloscope of the bridge, on the simulated USB.
                    env.put("VISASIM_INSTRUMENTS", bridge.model);
                }
            }
            String libraryPath = check.bridges.getPath();
            if (simControl) {
                classPath.add(new File(l.jars, "simcontrol.jar").getPath());
                libraryPath += sep + l.simulated.getPath();
            }
            String cp = String.join(sep, classPath);
            command.addAll(Arrays.asList("-Djava.library.path=" + libraryPath, "-cp", cp, Child.class.getName(), bridge.library));
            if (check.options.only != null) command.add("named");
            if (simControl) command.add("sim-control");
            pb.command(command).redirectErrorStream(true);
            Explain.Context context = new Explain.Context(l.windows, javaBits(), System.getProperty("java.home"),
                    check.bridges.getPath(), cp, loaderPath, check.simulated());

            Process process = pb.start();
            process.getOutputStream().close();
            List<String> lines = new ArrayList<>();
            Thread reader = new Thread(() -> read(process, lines), "output of " + bridge.library);
            reader.setDaemon(true);
            reader.start();
            boolean finished;
            try {
                finished = process.waitFor(check.options.timeout, TimeUnit.SECONDS);
                if (!finished) {
                    process.destroyForcibly();
                    process.waitFor(10, TimeUnit.SECONDS);
                }
                reader.join(10_000);
            } catch (InterruptedException e) {
                process.destroyForcibly();
                Thread.currentThread().interrupt();
                finished = false;
            }
            List<String> copy;
            synchronized (lines) {
                copy = new ArrayList<>(lines);
            }
            judge(copy, finished, finished ? process.exitValue() : -1, context);
            return result;
        }

        private static int javaBits() {
            String model = System.getProperty("sun.arch.data.model", "");
            if (model.equals("32") || model.equals("64")) return Integer.parseInt(model);
            String arch = System.getProperty("os.arch", "");
            return arch.contains("64") ? 64 : 32;
        }

        private static void read(Process process, List<String> lines) {
            try (BufferedReader in = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                int kept = 0;
                for (String line; (line = in.readLine()) != null; ) {
                    if (kept >= MAX_OUTPUT_LINES) continue;
                    kept++;
                    synchronized (lines) {
                        lines.add(line.length() > MAX_LINE ? line.substring(0, MAX_LINE) : line);
                    }
                }
            } catch (IOException e) {
                synchronized (lines) {
                    lines.add("instrument-check: the JVM's output could not be read: " + e);
                }
            }
        }

        /**
         * Where the bridge's session is recorded, with the recording drivers set up as the recording pages say: on
         * Linux their folder first on the loader path and the real driver named by its full path; on Windows the
         * recording DLL already in the Java runtime's folder.
         */
        private void recordInto(Map<String, String> env, List<String> front) {
            Layout l = check.layout;
            String driver = bridge.driverFile(l.windows);
            String real;
            if (l.windows) {
                File inJava = new File(l.java.getParentFile(), driver);
                if (!inJava.isFile()) {
                    notes.add("not recorded: the recording " + driver + " is not in the Java runtime's folder "
                            + l.java.getParent() + " (docs/recording-windows.md)");
                    return;
                }
                real = check.simulated() ? new File(l.simulated, driver).getPath() : env.get("INSTRUMENT_RECORD_DRIVER");
            } else {
                if (!new File(l.recorders, driver).isFile()) {
                    notes.add("not recorded: the package has no recording " + driver + " in " + l.recorders);
                    return;
                }
                real = check.simulated() ? new File(l.simulated, driver).getPath() : Drivers.find(driver, env.get("LD_LIBRARY_PATH"), l.recorders);
                if (real == null) {
                    notes.add("not recorded: no " + driver + " to record from in LD_LIBRARY_PATH, the ldconfig cache, /lib or /usr/lib");
                    return;
                }
                front.add(l.recorders.getPath());
            }
            recording = uniqueRecording(check.record, bridge.name(), check.started);
            env.put("INSTRUMENT_RECORD", recording.getPath());
            if (real != null) env.put("INSTRUMENT_RECORD_DRIVER", real);
        }

        static File uniqueRecording(File folder, String name, Date when) {
            String stamp = new SimpleDateFormat("yyyyMMdd-HHmmss", Locale.ROOT).format(when);
            File f = new File(folder, name + "-" + stamp + ".rec");
            for (int i = 2; f.exists(); i++) f = new File(folder, name + "-" + stamp + "-" + i + ".rec");
            return f;
        }

        private void judge(List<String> lines, boolean finished, int exit, Explain.Context context) {
            Result r = result;
            String loadError = null;
            String refusal = null;
            String fatal = null;
            String crash = null;
            List<String> jni = new ArrayList<>();
            boolean done = false;
            String lastRaw = null;
            String benchPrefix = check.bench != null ? check.bench.getPath() + ":" : null;
            for (String line : lines) {
                String[] p = Protocol.parse(line);
                if (p == null) {
                    r.output.add(line);
                    lastRaw = line;
                    if (JNI_WARNING.matcher(line).find()) jni.add(line);
                    if (crash == null && CRASH.matcher(line).find()) crash = line;
                    if (refusal == null && benchPrefix != null && line.startsWith(benchPrefix)) refusal = line;
                    if (fatal == null) fatal = Explain.fatalLine(bridge, context, line);
                    if (line.startsWith("instrument recorder:")) notes.add("the recorder said: " + line.substring("instrument recorder:".length()).trim());
                    continue;
                }
                String[] f = Arrays.copyOf(p, Math.max(p.length, 9));
                switch (p[0]) {
                    case Protocol.LOAD_ERROR: loadError = Explain.load(bridge, context, f[1], f[2], f[3]); break;
                    case Protocol.DESCRIPTION: r.description = f[1]; break;
                    case Protocol.CHANNELS: r.channels = parseInt(f[1]); break;
                    case Protocol.CALL: r.calls.add(new Result.Call(f[1], parseLong(f[2]))); break;
                    case Protocol.CHANNEL:
                        r.reads.add(new Result.Channel(parseInt(f[1]), parseInt(f[2]), parseDouble(f[3]), parseDouble(f[4]),
                                parseDouble(f[5]), parseDouble(f[6]), parseDouble(f[7]), parseLong(f[8])));
                        break;
                    case Protocol.NOTE: notes.add(f[1]); break;
                    case Protocol.FAILURE: r.failures.add(f[1]); break;
                    case Protocol.SKIP: r.skip = f[1]; break;
                    case Protocol.DONE: done = true; break;
                    default: break;
                }
            }
            if (recording != null) {
                if (recording.isFile()) {
                    r.recording = recording.getPath();
                    for (int c : Recordings.forcedChannels(recording)) forced(c);
                } else {
                    notes.add("no recording was made in " + recording.getParent());
                }
            }
            if (check.replay != null) for (int c : Recordings.forcedChannels(check.replay)) forced(c);

            String reason;
            if (!finished) {
                reason = "its JVM did not finish within " + check.options.timeout + " s and was ended"
                        + (r.calls.isEmpty() ? "" : " (the last call that returned: " + r.calls.get(r.calls.size() - 1).name + ")");
            } else if (loadError != null) {
                reason = loadError;
            } else if (refusal != null) {
                reason = "the simulated drivers refused the bench file: " + refusal;
            } else if (fatal != null) {
                reason = fatal;
            } else if (crash != null) {
                reason = "the JVM reported a crash in native code: " + crash;
            } else if (!done) {
                reason = "its JVM ended with status " + exit + " before the check was done"
                        + (lastRaw == null ? "" : ": " + lastRaw);
            } else if (!r.failures.isEmpty()) {
                reason = String.join("; ", r.failures);
            } else if (r.skip != null) {
                r.verdict = Result.SKIP;
                reason = r.skip;
            } else {
                r.verdict = Result.PASS;
                reason = summary();
            }
            if (r.verdict == null) r.verdict = Result.FAIL;
            if (!jni.isEmpty()) {
                r.verdict = Result.FAIL;
                reason = "-Xcheck:jni reported: " + jni.get(0) + (jni.size() > 1 ? " (and " + (jni.size() - 1) + " more)" : "")
                        + "; " + reason;
            }
            r.notes.addAll(notes);
            StringBuilder s = new StringBuilder(reason);
            for (String n : notes) s.append("; ").append(n);
            if (r.recording != null) s.append("; recorded in ").append(new File(r.recording).getName());
            r.reason = s.toString();
        }

        private void forced(int channel) {
            notes.add("channel " + channel + ": no trigger came within " + Child.TRIGGER_WAIT_MS + " ms, the bridge forced one");
        }

        /** What a PASS line says: the instrument, its channels and their values, and how long the reads took. */
        private String summary() {
            Result r = result;
            StringBuilder s = new StringBuilder();
            s.append(r.description == null || r.description.isEmpty() ? bridge.model : r.description).append(": ");
            int length = r.reads.isEmpty() ? 0 : r.reads.get(0).length;
            s.append(r.channels).append(r.channels == 1 ? " channel" : " channels").append(" of ").append(length)
                    .append(" values");
            if (bridge.digitizer()) {
                s.append(" within the ").append(Text.volts(Child.FULL_SCALE)).append(" full scale");
            } else {
                s.append(" within the instrument's 256 codes");
            }
            s.append(" (");
            long slowest = 0;
            for (int i = 0; i < r.reads.size(); i++) {
                Result.Channel c = r.reads.get(i);
                s.append(i == 0 ? "" : ", ").append(c.channel).append(": ").append(Text.volts(c.min)).append(" to ")
                        .append(Text.volts(c.max));
                slowest = Math.max(slowest, c.nanos);
            }
            s.append("), each read in ").append(Text.millis(slowest)).append(" or less");
            return s.toString();
        }

        private static int parseInt(String s) {
            try {
                return Integer.parseInt(s);
            } catch (NumberFormatException | NullPointerException e) {
                return -1;
            }
        }

        private static long parseLong(String s) {
            try {
                return Long.parseLong(s);
            } catch (NumberFormatException | NullPointerException e) {
                return -1;
            }
        }

        private static double parseDouble(String s) {
            try {
                return Double.parseDouble(s);
            } catch (NumberFormatException | NullPointerException e) {
                return Double.NaN;
            }
        }
    }

}
