import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Drives one bridge of an installed tree against its simulated driver, as an application would, and checks
 * that the bridge, its driver and the control library the JVM loaded all come from that tree. Written for
 * Java 8 and compiled for it against the installed jars alone.
 *
 * usage: InstalledSmoke BRIDGE INSTALLED_ROOT     (one JVM per bridge)
 *        InstalledSmoke jars VERSION JAR...       (the installed jars: Java 8 classes, the version in the manifest)
 */
public final class InstalledSmoke {
    private static int failures = 0;

    private InstalledSmoke() {}

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAIL " + what);
        }
    }

    public static void main(String[] args) throws Exception {
        if (args[0].equals("jars")) {
            for (String jar : Arrays.copyOfRange(args, 2, args.length)) checkJar(new File(jar), args[1]);
        } else {
            String bridge = args[0];
            String root = new File(args[1]).getCanonicalPath() + File.separator;
            switch (bridge) {
                case "dc440bridge": {
                    tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440 d = new tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440();
                    AcqirisSim.reset();
                    check(d.nativeInitialize(), "DC440 opens");
                    check("DC440".equals(d.getDescription()), "DC440 describes itself: " + d.getDescription());
                    d.nativeConfigure(100, 2, 1e-9, 0);
                    new tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel().nativeSetVertical(1, 1.0, 0, 3, 0);
                    new tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
                    digitizerData(d.nativeGetData(1, 100, 2, 1000));
                    d.nativeClose();
                    break;
                }
                case "dc222bridge": {
                    tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222 d = new tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222();
                    AcqirisSim.reset();
                    check(d.nativeInitialize(), "DC222 opens");
                    check("DC222".equals(d.getDescription()), "DC222 describes itself: " + d.getDescription());
                    d.nativeConfigure(100, 2, 1e-9, 0);
                    new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel().nativeSetVertical(1, 1.0, 0, 3, 0);
                    new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
                    digitizerData(d.nativeGetData(1, 100, 2, 1000));
                    d.nativeClose();
                    break;
                }
                case "dp210bridge": {
                    tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210 d = new tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210();
                    AcqirisSim.reset();
                    check(d.nativeInitialize(), "DP210 opens");
                    check("DP210".equals(d.getDescription()), "DP210 describes itself: " + d.getDescription());
                    d.nativeConfigure(100, 2, 1e-9, 0);
                    new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerChannel().nativeSetVertical(1, 1.0, 0, 3, 0);
                    new tovid.tarsk.olem.k417.serbaun.acqiris.DigitizerTrigger().nativeSetTrigger(0, 0, 10.0);
                    digitizerData(d.nativeGetData(1, 100, 2, 1000));
                    d.nativeClose();
                    break;
                }
                case "tds2012bridge": {
                    tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012 s = new tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012();
                    VisaSim.reset();
                    check(s.nativeInitialize(), "TDS2012 opens");
                    check(s.getDescription().contains("TDS 2012"), "TDS2012 identifies itself: " + s.getDescription());
                    s.nativeConfigure();
                    scopeData(s.nativeGetData(1), 2500, "CURVE?");
                    s.nativeClose();
                    break;
                }
                case "mso7104bridge": {
                    tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104 s = new tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104();
                    VisaSim.reset();
                    VisaSim.detachAll();
                    VisaSim.attach("MSO7104", "MY47000001");
                    check(s.nativeInitialize(), "MSO7104 opens");
                    check(s.getDescription().contains("MSO7104"), "MSO7104 identifies itself: " + s.getDescription());
                    s.nativeConfigure();
                    scopeData(s.nativeGetData(1), 1000, ":WAVEFORM:DATA?");
                    s.nativeClose();
                    break;
                }
                default:
                    throw new IllegalArgumentException("no bridge " + bridge);
            }
            loadedFrom(bridge, root);
        }
        if (failures > 0) {
            System.out.println(failures + " checks failed");
            System.exit(1);
        }
        System.out.println("OK " + args[0]);
    }

    /** 2 segments of 100 samples of the simulated sine (40 % of 1 V full scale), and the driver read them. */
    private static void digitizerData(double[] data) {
        check(data != null && data.length == 200, "200 values");
        double max = 0;
        for (double v : data) max = Math.max(max, Math.abs(v));
        check(max > 0.3 && max < 0.45, "the sine's amplitude, 0.4 V: " + max);
        List<String> calls = new ArrayList<>();
        for (String line : AcqirisSim.log()) calls.add(line.split(" ", 2)[0]);
        for (String call : new String[] {"AcqrsD1_InitWithOptions", "AcqrsD1_configHorizontal", "AcqrsD1_configVertical",
                "AcqrsD1_acquire", "AcqrsD1_readData"}) {
            check(calls.contains(call), "the driver received " + call + ": " + calls);
        }
    }

    private static void scopeData(double[] data, int points, String query) {
        check(data != null && data.length == points, points + " points: " + (data == null ? "null" : data.length));
        double max = 0;
        for (double v : data) max = Math.max(max, Math.abs(v));
        check(max > 0.9 && max < 1.1, "channel 1's sine of 1 V: " + max);
        boolean asked = false;
        for (String command : VisaSim.commands()) asked |= command.toUpperCase().contains(query);
        check(asked, "the instrument received " + query + ": " + Arrays.asList(VisaSim.commands()));
    }

    /** Every library of ours that the process mapped lies in the installed tree. */
    private static void loadedFrom(String bridge, String root) throws IOException {
        String driver = bridge.startsWith("d") ? "libAqDrv4.so" : "libvisa.so";
        String control = bridge.startsWith("d") ? "libaqsimcontrol.so" : "libvisasimcontrol.so";
        List<String> ours = Arrays.asList("lib" + bridge + ".so", driver, control);
        List<String> found = new ArrayList<>();
        for (String line : Files.readAllLines(Paths.get("/proc/self/maps"), StandardCharsets.UTF_8)) {
            int slash = line.indexOf('/');
            if (slash < 0) continue;
            String path = line.substring(slash);
            String name = path.substring(path.lastIndexOf('/') + 1);
            if (name.contains("bridge.so") || name.equals("libAqDrv4.so") || name.equals("libvisa.so")
                    || name.contains("simcontrol.so")) {
                check(path.startsWith(root), name + " comes from the installed tree, not from " + path);
                if (!found.contains(name)) found.add(name);
            }
        }
        for (String name : ours) check(found.contains(name), name + " is loaded: " + found);
    }

    /** Every class of the jar is for Java 8 or older, and its manifest carries the version. */
    private static void checkJar(File file, String version) throws IOException {
        try (JarFile jar = new JarFile(file)) {
            String implementation = jar.getManifest().getMainAttributes().getValue("Implementation-Version");
            check(version.equals(implementation), file.getName() + " manifest version " + implementation);
            int classes = 0;
            for (Enumeration<JarEntry> e = jar.entries(); e.hasMoreElements(); ) {
                JarEntry entry = e.nextElement();
                if (!entry.getName().endsWith(".class")) continue;
                classes++;
                byte[] head = new byte[8];
                try (InputStream in = jar.getInputStream(entry)) {
                    int n = 0;
                    while (n < 8) {
                        int r = in.read(head, n, 8 - n);
                        if (r < 0) break;
                        n += r;
                    }
                }
                int major = ((head[6] & 0xff) << 8) | (head[7] & 0xff);
                check(major <= 52, entry.getName() + " in " + file.getName() + " is class version " + major);
            }
            check(classes > 0, file.getName() + " holds classes");
        }
    }
}
