import bridgesim.AcqirisSim;
import bridgesim.VisaSim;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.Properties;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Drives one bridge of an installed tree against its simulated driver, as an application would, and checks
 * that the bridge, its driver and the control library the JVM loaded all come from that tree. Written for
 * Java 8 and compiled for it against the installed jars alone.
 *
 * usage: InstalledSmoke BRIDGE INSTALLED_ROOT TABLE   (one JVM per bridge; TABLE: the bridges' rows, as
 *                                                     tests/install/CMakeLists.txt writes them)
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
            Properties table = new Properties();
            try (InputStream in = new FileInputStream(args[2])) {
                table.load(in);
            }
            String family = row(table, bridge, "driver");
            String model = row(table, bridge, "model");
            String[] classes = row(table, bridge, "classes").split(",");
            Object device = Class.forName(classes[0]).getConstructor().newInstance();
            if (family.equals("AqDrv4")) {
                AcqirisSim.reset();
                check((Boolean) call(device, "nativeInitialize"), model + " opens");
                String description = (String) call(device, "getDescription");
                check(model.equals(description), model + " describes itself: " + description);
                call(device, "nativeConfigure", 100, 2, 1e-9, 0.0);
                call(Class.forName(classes[1]).getConstructor().newInstance(), "nativeSetVertical", 1, 1.0, 0.0, 3, 0);
                call(Class.forName(classes[2]).getConstructor().newInstance(), "nativeSetTrigger", 0, 0, 10.0);
                digitizerData((double[]) call(device, "nativeGetData", 1, 100, 2, 1000));
            } else {
                String serial = row(table, bridge, "serial");
                VisaSim.reset();
                VisaSim.detachAll();
                VisaSim.attach(model, serial);
                check((Boolean) call(device, "nativeInitialize"), model + " opens");
                String description = (String) call(device, "getDescription");
                check(description.contains(serial), model + " identifies itself with its serial: " + description);
                call(device, "nativeConfigure");
                scopeData((double[]) call(device, "nativeGetData", 1), Integer.parseInt(row(table, bridge, "points")),
                        row(table, bridge, "waveform"));
            }
            call(device, "nativeClose");
            loadedFrom(bridge, family, root);
        }
        if (failures > 0) {
            System.out.println(failures + " checks failed");
            System.exit(1);
        }
        System.out.println("OK " + args[0]);
    }

    /** A column of the bridge's row, BRIDGE.COLUMN in the table. */
    private static String row(Properties table, String bridge, String column) {
        String value = table.getProperty(bridge + "." + column);
        if (value == null) throw new IllegalArgumentException("the table has no " + column + " of " + bridge);
        return value;
    }

    /**
     * A public method of the object called by its name, as an application that knows its class only by name
     * would: the argument types are the primitive ones of the boxed arguments. What it raises is rethrown.
     */
    private static Object call(Object object, String name, Object... arguments) throws Exception {
        Class<?>[] types = new Class<?>[arguments.length];
        for (int i = 0; i < arguments.length; i++) {
            types[i] = arguments[i] instanceof Integer ? int.class : arguments[i] instanceof Double ? double.class
                    : arguments[i].getClass();
        }
        try {
            return object.getClass().getMethod(name, types).invoke(object, arguments);
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof Exception) throw (Exception) cause;
            throw (Error) cause;
        }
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
    private static void loadedFrom(String bridge, String family, String root) throws IOException {
        String driver = "lib" + family + ".so";
        String control = family.equals("AqDrv4") ? "libaqsimcontrol.so" : "libvisasimcontrol.so";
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
